#pragma once
// The catalogue builder ("カタログ作成中...."): the thumbnails of a list of pictures, from
// the catalogue's cache or made on every core, handed to the window that shows them in the
// list's order. With "show the progress of registration work" it shows the file at hand,
// the last thumbnail and two gauges, and can be cancelled; without it no window appears.
// The windows go on working meanwhile.
#include "buffer/DataInf.h"
#include "compose/Bitmaps.h"

#include <QDialog>
#include <QImage>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Ui {
class TCatalogProg;
}

namespace muralto {

// One picture of the list, as its thumbnail came back.
struct TCatalogEntry {
    std::string file;
    TDataInf* data = nullptr; // the catalogue's record; none for a texture
    TLoadResult result = lrMissing;
    QImage image;              // the thumbnail, in a box of the image list's size
    int width = 0, height = 0; // the picture's own size
    std::string why;
    bool cached = false; // taken from the cache's own file
};

class TCatalogProg : public QDialog {
    Q_OBJECT
public:
    explicit TCatalogProg(QWidget* parent = nullptr);
    // Stops the work, waits for the pictures the workers hold and saves the index.
    ~TCatalogProg() override;
    TCatalogProg(const TCatalogProg&) = delete;
    TCatalogProg& operator=(const TCatalogProg&) = delete;

    // The catalogue's entry: files with their records.
    void MakeCatalogue(const std::vector<std::pair<std::string, TDataInf*>>& files);
    // The texture preview's entry.
    void MakeTextures(const std::vector<std::string>& files);
    // Stops the work: no picture is begun after it.
    void Cancel();
    bool Running() const { return running_; }
    bool Cancelled() const { return stop_; }

    // Each picture that could be read, in the list's order, on the window's thread.
    std::function<void(TCatalogEntry&)> OnItem;
    // The work ended (all done, or cancelled) and the index is saved.
    std::function<void()> OnDone;
    // The pictures left out: missing or unreadable.
    const std::vector<TCatalogEntry>& Skipped() const { return skipped_; }

    // What the window shows, for tests.
    QString LabelText() const;
    int GaugePosition(int gauge) const;
    int GaugeMaximum(int gauge) const;

protected:
    // Esc and the close box cancel, as the button does.
    void reject() override;

private:
    void Start(std::vector<std::string> files, std::vector<TDataInf*> records, bool textures);
    void Arrived(size_t index, TCatalogEntry entry);
    void Finished();
    void SaveIndex();

    std::unique_ptr<Ui::TCatalogProg> ui_;
    std::string indexPath_;
    std::vector<std::string> files_; // not changed while the workers run
    std::vector<TDataInf*> records_;
    std::map<size_t, TCatalogEntry> arrived_; // waiting for those before them
    size_t next_ = 0, done_ = 0;
    std::vector<TCatalogEntry> skipped_;
    std::atomic<bool> stop_{false};
    bool running_ = false, saved_ = true;
    std::thread worker_;
};

} // namespace muralto
