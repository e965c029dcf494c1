/*
 * A window showing a thumbnail list model as icons, with the status bar naming the current item.
 * Its bounds are restored from the settings at construction and written back when it is hidden, or
 * when it is destroyed while still visible.
 */
#include "TexPrev.h"

#include "settings/Options.h"
#include "ui_TexPrev.h"

#include <QFontMetrics>
#include <QStatusBar>

#include <algorithm>

namespace muralto {

TTextuerPreview::TTextuerPreview(QWidget* parent)
    : QMainWindow(parent, Qt::Window), ui_(std::make_unique<Ui::TTextuerPreview>()) {
    ui_->setupUi(this);
    QListView* list = ui_->ListView1;
    ShowAsIcons(list, model_);
    // An invalid current index, with no item under it, leaves the status bar as it was.
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    statusBar()->showMessage(model_.StatusText(current.row()));
            });
    const TSetting& s = Setting();
    // Applied only when both stored sizes exceed 50, so unset or zero settings keep the layout's
    // own size.
    if (s.TextuerCatalogWidth > 50 && s.TextuerCatalogHeight > 50)
        setGeometry(s.TextuerCatalogLeft, s.TextuerCatalogTop, s.TextuerCatalogWidth,
                    s.TextuerCatalogHeight);
}

TTextuerPreview::~TTextuerPreview() {
    // A hidden window already stored its bounds in hideEvent.
    if (isVisible())
        StoreBounds();
    // The list reads the model while it goes: it goes first.
    delete centralWidget();
}

QListView* TTextuerPreview::List() const {
    return ui_->ListView1;
}

bool TTextuerPreview::AddItem(const TCatalogEntry& entry) {
    TThumbItem item;
    item.FileName = entry.file;
    // Clamped to the 16-bit fields: a negative size becomes 0 and 70000 becomes 65535.
    item.Width = uint16_t(std::clamp(entry.width, 0, 0xFFFF));
    item.Height = uint16_t(std::clamp(entry.height, 0, 0xFFFF));
    return model_.Add(std::move(item), entry.image);
}

void TTextuerPreview::hideEvent(QHideEvent* event) {
    StoreBounds();
    QMainWindow::hideEvent(event);
}

void TTextuerPreview::StoreBounds() {
    TSetting& s = Setting();
    const QRect r = geometry();
    s.TextuerCatalogLeft = r.left();
    s.TextuerCatalogTop = r.top();
    s.TextuerCatalogWidth = r.width();
    s.TextuerCatalogHeight = r.height();
}

} // namespace muralto

#include "moc_TexPrev.cpp"
