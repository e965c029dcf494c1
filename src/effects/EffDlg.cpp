/*
 * Edits effect patterns, each an ordered list of effect names that a change runs in turn over the
 * wallpaper. The left list shows the library's effects with icons made from the sample; the run
 * list shows the chosen pattern's names. Buttons, context actions, drags within the run list
 * (RowMoved) and drops of available effects (eventFilter) all edit pattern->Effects directly, then
 * rebuild the run list with ShowRuns and redraw the live preview with PatternChanged. DrawLive
 * remakes the icons when the sample file changes, then runs the pattern's effects.
 */
#include "EffDlg.h"

#include "EffectList.h"
#include "decor/LivePreview.h"
#include "decor/PatternListBox.h"
#include "ui_EffDlg.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace muralto {

namespace {

// What a drag of the available effects carries (the item view's own data); the run list's
// own rows travel in another format.
const char* const kAvailableType = "application/x-qabstractitemmodeldatalist";
// The effects' icons: the sample fitted into this box.
const QSize kIconBox(64, 48);

} // namespace

TEffectDlg::TEffectDlg(const TPatternEditorServices& services, QWidget* parent)
    : TPatternEditor(pkEffect, EffectList(), services, parent),
      ui_(std::make_unique<Ui::TEffectDlg>()) {
    // The effect controls go into the fields panel; Start, called last, needs them to exist, since
    // LoadFields fills the run list.
    ui_->setupUi(AddFields(new QWidget));
    Pages()->setTabText(1, "パターン作成"); // both pages bear the title
    resize(1000, height());                 // room for the two lists beside the preview
    // The sample shows the pattern here: what a file's own effects are is the record's.
    for (const char* button : {"PreviewButton", "RedrawButton", "PositionButton"})
        findChild<QPushButton*>(button)->hide();
    TEffectLibrary& library = EffectList().Library();
    for (int i = 0; i < library.EffectCount(); ++i) {
        auto* row =
            new QListWidgetItem(QString::fromStdString(library.EffectName(i)), ui_->AvailableList);
        row->setToolTip(QString::fromStdString(library.EffectLibraryPath(i)));
    }
    // One icon image per library effect, indexed like the available list's rows.
    samples_.resize(size_t(library.EffectCount()));
    ui_->RunList->addActions({ui_->UpAction, ui_->DownAction, ui_->DeleteAction, ui_->ClearAction});
    // Drag events reach the list's viewport, not the list, so the filter sits there.
    ui_->RunList->viewport()->installEventFilter(this);

    // With no current row both give from -1, which MoveRun ignores; a move past either end is
    // clamped there.
    auto up = [this] { MoveRun(ui_->RunList->currentRow(), ui_->RunList->currentRow() - 1); };
    auto down = [this] { MoveRun(ui_->RunList->currentRow(), ui_->RunList->currentRow() + 1); };
    connect(ui_->AddEffectButton, &QPushButton::clicked, this, &TEffectDlg::AddSelected);
    connect(ui_->RunUpButton, &QPushButton::clicked, this, up);
    connect(ui_->RunDownButton, &QPushButton::clicked, this, down);
    connect(ui_->RunDeleteButton, &QPushButton::clicked, this, &TEffectDlg::DeleteRun);
    connect(ui_->UpAction, &QAction::triggered, this, up);
    connect(ui_->DownAction, &QAction::triggered, this, down);
    connect(ui_->DeleteAction, &QAction::triggered, this, &TEffectDlg::DeleteRun);
    connect(ui_->ClearAction, &QAction::triggered, this, &TEffectDlg::ClearRuns);
    connect(ui_->RunList, &TPatternListBox::RowMoved, this, &TEffectDlg::MoveRun);
    connect(ui_->RunList, &QListWidget::currentRowChanged, this, &TEffectDlg::UpdateRunButtons);
    connect(ui_->AvailableList, &QListWidget::itemSelectionChanged, this,
            &TEffectDlg::UpdateRunButtons);
    Start();
}

TEffectDlg::~TEffectDlg() = default;

TEffectItem* TEffectDlg::Pattern() const {
    return static_cast<TEffectItem*>(Current());
}

void TEffectDlg::LoadFields(TOptionItem*) {
    ShowRuns(-1);
}

void TEffectDlg::ShowRuns(int selected) {
    TEffectLibrary& library = EffectList().Library();
    ui_->RunList->clear();
    if (const TEffectItem* pattern = Pattern())
        for (const std::string& name : pattern->Effects) {
            auto* row = new QListWidgetItem(QString::fromStdString(name), ui_->RunList);
            // An effect of a library that is not loaded is skipped when the pattern runs.
            if (library.IndexOfEffect(name) < 0)
                row->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
        }
    // -1 leaves no row current; the buttons are then refreshed for the new rows.
    ui_->RunList->setCurrentRow(selected);
    UpdateRunButtons();
}

void TEffectDlg::UpdateRunButtons() {
    const int row = ui_->RunList->currentRow(), last = ui_->RunList->count() - 1;
    const bool selected = row >= 0 && row <= last;
    // Adding needs a pattern to add to and at least one available effect selected.
    ui_->AddEffectButton->setEnabled(Pattern() && !ui_->AvailableList->selectedItems().isEmpty());
    ui_->RunUpButton->setEnabled(selected && row > 0);
    ui_->UpAction->setEnabled(selected && row > 0);
    ui_->RunDownButton->setEnabled(selected && row < last);
    ui_->DownAction->setEnabled(selected && row < last);
    ui_->RunDeleteButton->setEnabled(selected);
    ui_->DeleteAction->setEnabled(selected);
    ui_->ClearAction->setEnabled(last >= 0);
}

void TEffectDlg::AddSelected() {
    InsertSelected(-1);
}

void TEffectDlg::InsertSelected(int row) {
    TEffectItem* pattern = Pattern();
    if (!pattern)
        return;
    std::vector<int> rows;
    for (const QListWidgetItem* item : ui_->AvailableList->selectedItems())
        rows.push_back(ui_->AvailableList->row(item));
    if (rows.empty())
        return;
    // Sorted so the effects go in in the available list's order, whatever order they were selected
    // in; a name already in the run may be added again.
    std::sort(rows.begin(), rows.end());
    std::vector<std::string>& runs = pattern->Effects;
    // A row of -1 or past the end appends.
    const int at = row < 0 || row > int(runs.size()) ? int(runs.size()) : row;
    std::vector<std::string> names;
    for (const int r : rows)
        names.push_back(ui_->AvailableList->item(r)->text().toStdString());
    runs.insert(runs.begin() + at, names.begin(), names.end());
    // The last inserted name becomes current: inserting X and Y into [A, B] at 1 gives [A, X, Y,
    // B] with row 2 current.
    ShowRuns(at + int(names.size()) - 1);
    PatternChanged();
}

void TEffectDlg::MoveRun(int from, int to) {
    TEffectItem* pattern = Pattern();
    if (!pattern || from < 0 || from >= int(pattern->Effects.size()))
        return;
    std::vector<std::string>& runs = pattern->Effects;
    // The test on from above ensures at least one name, so the clamp range is never empty.
    to = std::clamp(to, 0, int(runs.size()) - 1);
    if (from < to)
        std::rotate(runs.begin() + from, runs.begin() + from + 1, runs.begin() + to + 1);
    else
        std::rotate(runs.begin() + to, runs.begin() + from, runs.begin() + from + 1);
    ShowRuns(to);
    PatternChanged();
}

void TEffectDlg::DeleteRun() {
    TEffectItem* pattern = Pattern();
    const int row = ui_->RunList->currentRow();
    if (!pattern || row < 0 || row >= int(pattern->Effects.size()))
        return;
    pattern->Effects.erase(pattern->Effects.begin() + row);
    // The same row stays current, or the new last one; deleting the only name leaves -1.
    ShowRuns(std::min(row, int(pattern->Effects.size()) - 1));
    PatternChanged();
}

void TEffectDlg::ClearRuns() {
    if (TEffectItem* pattern = Pattern()) {
        pattern->Effects.clear();
        ShowRuns(-1);
        PatternChanged();
    }
}

QImage TEffectDlg::EffectSample(int index) const {
    // Out of range, a null image.
    return index >= 0 && index < int(samples_.size()) ? samples_[size_t(index)] : QImage();
}

void TEffectDlg::MakeEffectIcons(const MTBitmap* sample) {
    // Scaled once; each effect then runs on its own copy, so the effects never build on one
    // another's output.
    const QImage small =
        ToImage(sample).scaled(kIconBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    TEffectLibrary& library = EffectList().Library();
    for (int i = 0; i < library.EffectCount() && i < int(samples_.size()); ++i) {
        BitmapPtr bitmap = BitmapFromImage(small);
        try {
            library.RunEffect(i, bitmap);
        } catch (const std::exception&) {
            // The sample as it was: the effect fails on it.
        }
        samples_[size_t(i)] = ToImage(bitmap.get());
        ui_->AvailableList->item(i)->setIcon(QPixmap::fromImage(samples_[size_t(i)]));
    }
}

// The pattern as a change runs it: each effect in turn; one that fails ends the run there.
void TEffectDlg::DrawLive(BitmapPtr& bitmap, TOptionItem& item, const TChangeContext&) {
    if (SampleFile() != iconSample_) {
        iconSample_ = SampleFile();
        // The icons are made from the bitmap before this pattern's effects run on it.
        MakeEffectIcons(bitmap.get());
    }
    const std::vector<std::string> names = static_cast<TEffectItem&>(item).Effects;
    try {
        for (const std::string& name : names)
            EffectList().RunEffectByName(name, bitmap);
    } catch (const std::exception&) {
    }
}

// Selected available effects dropped on the run list go in before the row under the drop
// point, or at the end below the last row; the list's own rows move as it handles them.
bool TEffectDlg::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == ui_->RunList->viewport() &&
        (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        // Only the available list's item data is taken here; the run list's own rows carry another
        // format and go on to the list's handling, as does any drag while no pattern is chosen.
        if (!drop->mimeData()->hasFormat(kAvailableType) || !Pattern())
            return TPatternEditor::eventFilter(watched, event);
        // A copy, so the available list keeps its rows.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (type == QEvent::Drop) {
            const QModelIndex under = ui_->RunList->indexAt(drop->position().toPoint());
            // The drop inserts the available list's current selection, not what the data carries.
            InsertSelected(under.isValid() ? under.row() : -1);
        }
        // Returning true keeps the viewport from handling the event as well.
        return true;
    }
    return TPatternEditor::eventFilter(watched, event);
}

} // namespace muralto

#include "moc_EffDlg.cpp"
