#pragma once
// The catalogue windows of one registration window: the catalogue and its previews, the
// texture preview, and the builders that fill them, one for each request, each stopped
// when its window is emptied.
#include "buffer/BufServices.h"

#include <QPointer>

#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace muralto {

class TCatalogProg;
class TOtherView;
class TTextuerPreview;

class TCatalogues : public TCatalogueRequests {
public:
    // The windows belong to the owner; they are made when first shown.
    explicit TCatalogues(QWidget* owner);
    // Stops the builders (each after the pictures in hand) and closes the windows.
    ~TCatalogues() override;
    TCatalogues(const TCatalogues&) = delete;
    TCatalogues& operator=(const TCatalogues&) = delete;

    void ShowCatalogue(const std::vector<std::pair<std::string, TDataInf*>>& files) override;
    void ShowTextures(const std::vector<std::string>& files) override;
    void ShowPreview(const std::string& file, TDataInf* data) override;
    void RemovingRecord(const TDataInf* data) override;
    void Revalidate() override;

    TOtherView* Catalogue();
    TTextuerPreview* Textures();
    // The builders still at work.
    std::vector<TCatalogProg*> Builders() const;

private:
    TCatalogProg* NewBuilder();

    QWidget* owner_;
    QPointer<TOtherView> catalogue_;
    QPointer<TTextuerPreview> textures_;
    std::vector<QPointer<TCatalogProg>> builders_, catalogueBuilders_;
};

} // namespace muralto
