/*
 * Makes the catalogue and texture preview windows when first asked for, as children of the owner,
 * and starts a catalogue builder for each request that brings pictures the window lacks. Each
 * builder passes its thumbnails to its window through OnItem and deletes itself later through
 * OnDone; QPointer lists let the code drop builders and windows that are already gone. Catalogue
 * builders are also listed apart, so emptying the catalogue can detach and cancel them. The
 * destructor deletes the builders first, then the windows.
 */
#include "Catalogues.h"

#include "CatProg.h"
#include "OthView.h"
#include "TexPrev.h"

#include <QListView>
#include <QMainWindow>
#include <QStatusBar>

namespace muralto {

TCatalogues::TCatalogues(QWidget* owner) : owner_(owner) {}

// QPointer::data() is null for a builder that already deleted itself, and deleting null does
// nothing.
TCatalogues::~TCatalogues() {
    for (const QPointer<TCatalogProg>& builder : builders_)
        delete builder.data();
    delete catalogue_.data();
    delete textures_.data();
}

TOtherView* TCatalogues::Catalogue() {
    if (!catalogue_) {
        catalogue_ = new TOtherView(owner_);
        // The view is the connection's context, so each of these connections ends when the view is
        // destroyed.
        QObject::connect(catalogue_, &TOtherView::Released, catalogue_, [this] {
            // An emptied catalogue takes nothing more from the work for it.
            for (const QPointer<TCatalogProg>& builder : catalogueBuilders_)
                if (builder) {
                    // Cancel only stops new pictures from being begun, so OnItem is cleared first:
                    // pictures already in the workers' hands then land nowhere instead of
                    // refilling the emptied view.
                    builder->OnItem = nullptr;
                    builder->Cancel();
                }
        });
        QObject::connect(catalogue_, &TOtherView::WallpaperRequested, catalogue_,
                         [this](const std::string& file) {
                             if (SetWallpaper)
                                 SetWallpaper(file);
                         });
        QObject::connect(catalogue_, &TOtherView::PreviewFailed, catalogue_,
                         [this](const QString& why) {
                             // A preview asked for from the owner is answered there.
                             auto* main = qobject_cast<QMainWindow*>(owner_);
                             // The message stays for 10000 ms, and only while the catalogue window
                             // is hidden.
                             if (main && !catalogue_->isVisible())
                                 main->statusBar()->showMessage(why, 10000);
                         });
        QObject::connect(catalogue_, &TOtherView::PropertiesRequested, catalogue_,
                         [this](const std::vector<std::string>& files) {
                             if (ShowProperties)
                                 ShowProperties(files);
                         });
    }
    return catalogue_;
}

TTextuerPreview* TCatalogues::Textures() {
    if (!textures_)
        textures_ = new TTextuerPreview(owner_);
    return textures_;
}

// A finished builder can stay listed until its deleteLater runs, so Running() is checked as well
// as the pointer.
std::vector<TCatalogProg*> TCatalogues::Builders() const {
    std::vector<TCatalogProg*> running;
    for (const QPointer<TCatalogProg>& builder : builders_)
        if (builder && builder->Running())
            running.push_back(builder);
    return running;
}

TCatalogProg* TCatalogues::NewBuilder() {
    // These null entries are builders that deleted themselves through OnDone.
    std::erase_if(builders_, [](const QPointer<TCatalogProg>& b) { return b.isNull(); });
    std::erase_if(catalogueBuilders_, [](const QPointer<TCatalogProg>& b) { return b.isNull(); });
    auto* builder = new TCatalogProg(owner_);
    builders_.push_back(builder);
    // deleteLater defers the deletion to the event loop, because OnDone is called from inside the
    // builder itself.
    builder->OnDone = [builder] { builder->deleteLater(); };
    return builder;
}

void TCatalogues::ShowCatalogue(const std::vector<std::pair<std::string, TDataInf*>>& files) {
    TOtherView* view = Catalogue();
    std::vector<std::pair<std::string, TDataInf*>> wanted;
    // Files the view already holds are left out, so asking twice adds nothing; if none are left,
    // the window is only raised.
    for (const auto& file : files)
        if (!view->Model().Contains(file.first))
            wanted.push_back(file);
    view->show();
    view->raise();
    view->activateWindow();
    if (wanted.empty())
        return;
    TCatalogProg* builder = NewBuilder();
    catalogueBuilders_.push_back(builder);
    // The view can be deleted while the builder still runs; the QPointer turns such items into
    // no-ops.
    builder->OnItem = [view = QPointer<TOtherView>(view)](TCatalogEntry& entry) {
        if (view)
            view->AddItem(entry);
    };
    builder->MakeCatalogue(wanted);
}

void TCatalogues::ShowTextures(const std::vector<std::string>& files) {
    TTextuerPreview* preview = Textures();
    std::vector<std::string> wanted;
    for (const std::string& file : files)
        if (!preview->Contains(file))
            wanted.push_back(file);
    preview->show();
    preview->raise();
    preview->activateWindow();
    if (wanted.empty())
        return;
    TCatalogProg* builder = NewBuilder();
    // Texture builders are not added to catalogueBuilders_, so emptying the catalogue does not
    // cancel them.
    builder->OnItem = [preview = QPointer<TTextuerPreview>(preview)](TCatalogEntry& entry) {
        if (preview)
            preview->AddItem(entry);
    };
    builder->MakeTextures(wanted);
}

void TCatalogues::ShowPreview(const std::string& file, TDataInf* data) {
    Catalogue()->OpenPreview(file, data);
}

void TCatalogues::RemovingRecord(const TDataInf* data) {
    if (catalogue_)
        catalogue_->RemoveRecord(data);
}

void TCatalogues::Revalidate() {
    if (catalogue_)
        catalogue_->Revalidate();
}

} // namespace muralto
