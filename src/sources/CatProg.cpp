#include "CatProg.h"

#include "ImgCache.h"
#include "compose/PictureReader.h"
#include "controls/ShownNames.h"
#include "settings/Options.h"
#include "ui_CatProg.h"

#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace muralto {

TCatalogProg::TCatalogProg(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TCatalogProg>()) {
    ui_->setupUi(this);
    connect(ui_->CancelButton, &QPushButton::clicked, this, &TCatalogProg::Cancel);
}

TCatalogProg::~TCatalogProg() {
    stop_ = true;
    // Each worker ends after the picture in its hands: a bounded wait.
    if (worker_.joinable())
        worker_.join();
    SaveIndex();
}

void TCatalogProg::MakeCatalogue(const std::vector<std::pair<std::string, TDataInf*>>& files) {
    std::vector<std::string> names;
    std::vector<TDataInf*> records;
    for (const auto& [name, data] : files) {
        names.push_back(name);
        records.push_back(data);
    }
    Start(std::move(names), std::move(records), false);
}

void TCatalogProg::MakeTextures(const std::vector<std::string>& files) {
    Start(files, std::vector<TDataInf*>(files.size(), nullptr), true);
}

void TCatalogProg::Start(std::vector<std::string> files, std::vector<TDataInf*> records,
                         bool textures) {
    if (running_ || worker_.joinable())
        return; // one list per builder
    files_ = std::move(files);
    records_ = std::move(records);
    running_ = true;
    saved_ = false;
    const int count = int(files_.size());
    ui_->Gauge1->setRange(0, std::max(1, count));
    ui_->Gauge1->setValue(0);
    // The second gauge runs down from full: after each file its position counted from 1.
    ui_->Gauge2->setRange(0, std::max(1, textures ? count - 1 : count));
    ui_->Gauge2->setValue(ui_->Gauge2->maximum());
    const QSize box(std::max(1, int(Setting().IconWidth)), std::max(1, int(Setting().IconHeight)));
    ui_->Image1->setFixedSize(box + QSize(4, 4));

    // The settings are read here, on the window's thread; the cache is set up on the worker.
    indexPath_ = CatalogueIndexPath();
    const int lifetime = Setting().VCache;
    const bool store = Setting().SystemBool(sbCacheThumbnails);
    // Plug-ins are loaded on this thread, never on a worker.
    PictureFormats().LoadPending();
    if (Setting().FileWindowBool(fwShowProgress)) {
        setWindowModality(Qt::ApplicationModal);
        show();
    }
    worker_ = std::thread([this, box, lifetime, store] {
        {
            TImageCacheHandle cache = LockImageCache(indexPath_);
            cache->SetEnabledDate(lifetime);
            cache->SetStores(store);
            // A new size empties the cache: its thumbnails are of another size.
            cache->SetWidth(box.width());
            cache->SetHeight(box.height());
            cache->Purge();
        }
        MakeThumbnails(
            indexPath_, files_, TThumbnailKind::Catalogue,
            [this](size_t i, TThumbnail& made) {
                TCatalogEntry entry;
                entry.result = made.result;
                if (made.result == lrLoaded)
                    entry.image = ToImage(made.bitmap.get());
                entry.width = made.width;
                entry.height = made.height;
                entry.why = std::move(made.why);
                entry.cached = made.cached;
                // Queued to this object: it outlives the workers, which it joins.
                QMetaObject::invokeMethod(
                    this,
                    [this, i, entry = std::move(entry)]() mutable { Arrived(i, std::move(entry)); },
                    Qt::QueuedConnection);
            },
            [this] { return stop_.load(); });
        QMetaObject::invokeMethod(
            this, [this] { Finished(); }, Qt::QueuedConnection);
    });
}

void TCatalogProg::Arrived(size_t index, TCatalogEntry entry) {
    entry.file = files_[index];
    entry.data = records_[index];
    ++done_;
    const QString text = entry.result == lrMissing
                             ? QString("No File [ %1 ]").arg(ShownName(entry.file))
                             : ShownName(entry.file);
    // A long path is shortened in its middle rather than widening the window.
    ui_->Label1->setText(ui_->Label1->fontMetrics().elidedText(
        text, Qt::ElideMiddle, std::max(ui_->Label1->width(), ui_->Label1->minimumWidth())));
    ui_->Label1->setToolTip(text);
    if (entry.result == lrLoaded)
        ui_->Image1->setPixmap(QPixmap::fromImage(entry.image));
    ui_->Gauge1->setValue(int(std::min<size_t>(done_, size_t(ui_->Gauge1->maximum()))));
    ui_->Gauge2->setValue(
        std::clamp(int(files_.size() - done_) + 1, 1, std::max(1, ui_->Gauge2->maximum())));
    arrived_.emplace(index, std::move(entry));
    // The window gets them in the list's order, whichever worker finished first.
    for (auto it = arrived_.find(next_); it != arrived_.end(); it = arrived_.find(++next_)) {
        TCatalogEntry ready = std::move(it->second);
        arrived_.erase(it);
        if (ready.result != lrLoaded)
            skipped_.push_back(std::move(ready));
        else if (OnItem)
            OnItem(ready);
    }
}

void TCatalogProg::Finished() {
    if (worker_.joinable())
        worker_.join();
    // After a cancel some pictures were never begun: those that were come in order.
    for (auto& [index, entry] : arrived_) {
        if (entry.result != lrLoaded)
            skipped_.push_back(std::move(entry));
        else if (OnItem)
            OnItem(entry);
    }
    arrived_.clear();
    SaveIndex();
    running_ = false;
    hide();
    if (OnDone)
        OnDone();
}

void TCatalogProg::SaveIndex() {
    if (saved_)
        return;
    saved_ = true;
    try {
        TImageCacheHandle cache = LockImageCache(indexPath_);
        if (cache->Count() > 0)
            cache->SaveIndex();
    } catch (const std::exception&) {
        // Thumbnails not indexed are made again next time.
    }
}

void TCatalogProg::Cancel() {
    stop_ = true;
    ui_->CancelButton->setEnabled(false);
}

void TCatalogProg::reject() {
    if (running_)
        Cancel();
    else
        QDialog::reject();
}

QString TCatalogProg::LabelText() const {
    return ui_->Label1->toolTip();
}

int TCatalogProg::GaugePosition(int gauge) const {
    return (gauge == 1 ? ui_->Gauge1 : ui_->Gauge2)->value();
}

int TCatalogProg::GaugeMaximum(int gauge) const {
    return (gauge == 1 ? ui_->Gauge1 : ui_->Gauge2)->maximum();
}

} // namespace muralto

#include "moc_CatProg.cpp"
