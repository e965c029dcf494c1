/*
 * Runs the catalogue window: an icon list over model_, whose rows point at records of the
 * wallpaper buffer, and the TPreviewForm windows tracked in previews_. Rows and previews are
 * matched to a record by its TDataInf pointer when they have one, and by file name otherwise.
 * Revalidate and RemoveRecord bring them back in line after the buffer changes. Closing the window
 * releases every preview and empties the list, and its bounds and stay-on-top choice go to the
 * settings.
 */
#include "OthView.h"

#include "PrevUnit.h"
#include "buffer/MWBuf.h"
#include "settings/Options.h"
#include "ui_OthView.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHideEvent>
#include <QStatusBar>

#include <algorithm>

namespace muralto {

namespace {

// A registered file's record now: in the list or in the stock (which moves records).
struct Registered {
    bool found = false;
    TDataInf* data = nullptr;
};
// The list is searched before the stock, so a file found in both takes its list record. A miss
// returns found as false.
Registered RegisteredRecord(const std::string& file) {
    TFileBuffer& buffer = WallpaperBuffer();
    if (const int index = buffer.IndexOf(file); index >= 0)
        return {true, buffer.Data(index)};
    if (const int index = buffer.Stock.IndexOf(file); index >= 0)
        return {true, buffer.StockData(index)};
    return {};
}

} // namespace

TOtherView::TOtherView(QWidget* parent)
    : QMainWindow(parent, Qt::Window), ui_(std::make_unique<Ui::TOtherView>()) {
    ui_->setupUi(this);
    QListView* list = ui_->ListView1;
    ShowAsIcons(list, model_);

    // The first three only while pictures are selected.
    QAction* separator1 = new QAction(this);
    separator1->setSeparator(true);
    QAction* separator2 = new QAction(this);
    separator2->setSeparator(true);
    list->addActions({ui_->OpenAction, ui_->CloseSelectedAction, ui_->PropertyAction, separator1,
                      ui_->StayOnTopAction, separator2, ui_->CloseCatalogAction,
                      ui_->CloseAllPreviewsAction});
    connect(ui_->OpenAction, &QAction::triggered, this, &TOtherView::OpenSelected);
    connect(ui_->CloseSelectedAction, &QAction::triggered, this, &TOtherView::CloseSelected);
    connect(ui_->PropertyAction, &QAction::triggered, this, &TOtherView::SelectedProperties);
    connect(ui_->StayOnTopAction, &QAction::toggled, this, &TOtherView::SetStayOnTop);
    connect(ui_->CloseCatalogAction, &QAction::triggered, this, &QWidget::close);
    // Its caption promises the previews alone: the catalogue stays as it is.
    connect(ui_->CloseAllPreviewsAction, &QAction::triggered, this, &TOtherView::CloseAllPreviews);
    connect(list, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            OpenPreview(model_.Item(index.row()).FileName, model_.Item(index.row()).Data);
    });
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    statusBar()->showMessage(model_.StatusText(current.row()));
            });
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TOtherView::SelectionChanged);
    // Rows removed or the list emptied change the selection without that signal.
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, &TOtherView::SelectionChanged);
    connect(&model_, &QAbstractItemModel::modelReset, this, &TOtherView::SelectionChanged);
    SelectionChanged();

    const TRect32& r = Setting().CatalogSize;
    // The stored bounds are used only when both sides exceed 50 pixels: Left 100 with Right 140 is
    // rejected, and the default geometry stays.
    if (r.Right > r.Left + 50 && r.Bottom > r.Top + 50)
        setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    ui_->StayOnTopAction->setChecked(Setting().StayOnTop);
    setWindowFlag(Qt::WindowStaysOnTopHint, Setting().StayOnTop);
}

TOtherView::~TOtherView() {
    // Saved only while visible, since hideEvent has already stored the bounds of a hidden window.
    if (isVisible())
        StoreBounds();
    // Forms already deleted show as null QPointers, and deleting null does nothing.
    for (const QPointer<TPreviewForm>& form : previews_)
        delete form.data();
    // The list reads the model while it goes: it goes first.
    delete centralWidget();
}

QListView* TOtherView::List() const {
    return ui_->ListView1;
}

bool TOtherView::AddItem(const TCatalogEntry& entry) {
    // Made while the registration window went on: the file may have gone or moved since.
    const Registered now = RegisteredRecord(entry.file);
    if (!now.found)
        return false;
    TThumbItem item;
    item.FileName = entry.file;
    item.Data = now.data;
    // Clamped to 0..65535 for the 16-bit fields: a width of 70000 is kept as 65535, and a negative
    // one as 0.
    item.Width = uint16_t(std::clamp(entry.width, 0, 0xFFFF));
    item.Height = uint16_t(std::clamp(entry.height, 0, 0xFFFF));
    return model_.Add(std::move(item), entry.image);
}

TPreviewForm* TOtherView::OpenPreview(const std::string& file, TDataInf* data) {
    for (const QPointer<TPreviewForm>& open : previews_)
        if (open && (data ? open->Data() == data : open->FileName() == file)) {
            // A form still loading is returned as it is, without being brought forward.
            if (open->Loaded()) {
                open->showNormal();
                open->raise();
                open->activateWindow();
            }
            return open;
        }
    auto* form = new TPreviewForm(file, data, this);
    previews_.push_back(form);
    connect(form, &TPreviewForm::Closed, this, &TOtherView::PreviewClosed);
    // Queued, so a form asking to close all is released only after its own signal has returned.
    connect(form, &TPreviewForm::CloseAllRequested, this, &TOtherView::CloseAllPreviews,
            Qt::QueuedConnection);
    connect(form, &TPreviewForm::WallpaperRequested, this, &TOtherView::WallpaperRequested);
    connect(form, &TPreviewForm::PropertiesRequested, this,
            [this](const std::string& file) { emit PropertiesRequested({file}); });
    connect(form, &TPreviewForm::LoadFailed, this,
            [this](TPreviewForm* failed, const QString& why) {
                const QString text = QString(why).replace('\r', ' ');
                statusBar()->showMessage(text);
                // The failed form is dropped from previews_ and discarded before the failure is
                // passed on.
                Release(failed);
                emit PreviewFailed(text);
            });
    return form;
}

std::vector<TPreviewForm*> TOtherView::Previews() const {
    std::vector<TPreviewForm*> forms;
    for (const QPointer<TPreviewForm>& form : previews_)
        if (form)
            forms.push_back(form);
    return forms;
}

void TOtherView::Release(TPreviewForm* form) {
    std::erase_if(previews_, [form](const QPointer<TPreviewForm>& p) { return !p || p == form; });
    if (!form)
        return;
    // Disconnected first, so nothing the form emits from here on reaches this window.
    disconnect(form, nullptr, this, nullptr);
    form->Discard();
}

void TOtherView::PreviewClosed(TPreviewForm* form) {
    std::erase_if(previews_, [form](const QPointer<TPreviewForm>& p) { return !p || p == form; });
}

void TOtherView::CloseAllPreviews() {
    // Walks a snapshot taken from Previews, since Release erases entries from previews_.
    for (TPreviewForm* form : Previews())
        Release(form);
}

void TOtherView::ReleaseAll() {
    CloseAllPreviews();
    model_.Clear();
    statusBar()->clearMessage();
    hide();
    emit Released();
}

void TOtherView::closeEvent(QCloseEvent* event) {
    ReleaseAll();
    event->accept();
}

void TOtherView::RemoveRow(int row) {
    TDataInf* data = model_.Item(row).Data;
    const std::string file = model_.Item(row).FileName;
    // Previews of the row's record, or of its file when it has no record, are released before the
    // row is removed.
    for (TPreviewForm* form : Previews())
        if (data ? form->Data() == data : form->FileName() == file)
            Release(form);
    model_.Remove(row);
}

void TOtherView::RemoveRecord(const TDataInf* data) {
    if (!data)
        return;
    // Rows are walked from the end, so removing one does not shift the rows still to be visited.
    for (int row = model_.Count() - 1; row >= 0; --row)
        if (model_.Item(row).Data == data)
            RemoveRow(row);
    // Previews of the record that have no row in the catalogue are released too.
    for (TPreviewForm* form : Previews())
        if (form->Data() == data)
            Release(form);
}

void TOtherView::Revalidate() {
    for (int row = model_.Count() - 1; row >= 0; --row) {
        const TThumbItem& item = model_.Item(row);
        const Registered now = RegisteredRecord(item.FileName);
        if (!now.found) {
            RemoveRow(row);
        } else if (now.data != item.Data) {
            for (TPreviewForm* form : Previews())
                if (form->Data() == item.Data)
                    form->SetData(now.data);
            model_.SetData(row, now.data);
        }
    }
    // Every preview, with a row or without one, is checked against the buffer by its file name.
    for (TPreviewForm* form : Previews()) {
        const Registered now = RegisteredRecord(form->FileName());
        if (!now.found)
            Release(form);
        else
            form->SetData(now.data);
    }
}

std::vector<int> TOtherView::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : ui_->ListView1->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    // selectedIndexes has no set order. Sorted, the rows open in list order, and CloseSelected can
    // remove them from the bottom up.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TOtherView::SelectionChanged() {
    const bool selected = ui_->ListView1->selectionModel()->hasSelection();
    for (QAction* action : {ui_->OpenAction, ui_->CloseSelectedAction, ui_->PropertyAction})
        action->setVisible(selected);
}

void TOtherView::OpenSelected() {
    for (int row : SelectedRows())
        OpenPreview(model_.Item(row).FileName, model_.Item(row).Data);
}

void TOtherView::CloseSelected() {
    const std::vector<int> rows = SelectedRows();
    // From the highest row down, so earlier removals leave the remaining row numbers valid: rows
    // 2, 5 and 7 are removed as 7, 5, 2.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        RemoveRow(*row);
}

void TOtherView::SelectedProperties() {
    std::vector<std::string> files;
    for (int row : SelectedRows())
        files.push_back(model_.Item(row).FileName);
    if (!files.empty())
        emit PropertiesRequested(files);
}

void TOtherView::SetStayOnTop(bool on) {
    Setting().StayOnTop = on;
    // The setting is stored even when the flag already matches.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        show(); // a changed flag hides the window
}

void TOtherView::hideEvent(QHideEvent* event) {
    // Also when the registration window takes it along.
    StoreBounds();
    QMainWindow::hideEvent(event);
}

void TOtherView::StoreBounds() {
    const QRect r = geometry();
    // Stored as left, top, right, bottom, the form the constructor reads back: a 400 x 300 window
    // at (10, 20) is saved as 10, 20, 410, 320.
    Setting().CatalogSize = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace muralto

#include "moc_OthView.cpp"
