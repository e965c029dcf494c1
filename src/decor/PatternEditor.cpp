/*
 * A dialog that edits one kind's option list. The list box and combo mirror the list's names, and
 * selecting a row loads the key bindings and the fields for that item and refreshes the live pane.
 * Nothing is filled or selected until Start runs. Add, move and delete change the list, refill
 * both widgets and reselect; filling_ keeps the widgets' own change signals from re-entering
 * SelectPattern meanwhile. A sample wallpaper from the buffer is rendered behind the live pattern,
 * and the preview, redraw and draw-position buttons call optional services.
 */
#include "PatternEditor.h"

#include "DecorKinds.h"
#include "KeyBindings.h"
#include "LivePreview.h"
#include "PatternDrawing.h"
#include "PatternListBox.h"
#include "base/Errors.h"
#include "buffer/BufDialog.h"
#include "buffer/MWBuf.h"
#include "controls/ShownNames.h"
#include "platform/Prompt.h"
#include "platform/Services.h"
#include "settings/Options.h"
#include "ui_PatternEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace muralto {

namespace {

// SampleForPreview throws this when the sample file is not in the wallpaper buffer.
const char* const kNotRegistered = "バッファにはこのファイルは登録されていません。";
// SampleForPreview asks this yes/no question when the sample field is empty; a yes opens the
// buffer picker.
const char* const kNoSample = "プレビューする画像が設定されていません。\r\n今すぐ選択しますか？";

// The wait cursor is restored when the scope ends, on every path out of RedrawClick.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

void ShowError(const std::exception& e) {
    Platform().prompt->ShowError(e.what());
}

// An empty name counts as unregistered without a lookup. A file not in the buffer also yields
// null.
TDataInf* Registered(const std::string& file) {
    TFileBuffer& buffer = WallpaperBuffer();
    const int index = file.empty() ? -1 : buffer.IndexOf(file);
    return index >= 0 ? buffer.Data(index) : nullptr;
}

} // namespace

// Each kind's own preview part bit; anything else, such as effect, gets 1. PreviewParts ORs the
// checked boxes' parts onto it: for date with a part-2 box checked, the result is 4|2 = 6.
int PreviewPartOf(TPatternKind kind) {
    switch (kind) {
    case pkCalendar:
        return 2;
    case pkDate:
        return 4;
    case pkFileName:
        return 8;
    default:
        return 1;
    }
}

TPatternEditor::TPatternEditor(TPatternKind kind, TOptionList& list,
                               const TPatternEditorServices& services, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TPatternEditor>()), kind_(kind), list_(list),
      services_(services) {
    ui_->setupUi(this);
    // pkEffect is handled apart throughout this class: title, bare data, stored name, sample
    // setting and live drawing. Other kinds go through DecorKindOf.
    setWindowTitle(kind == pkEffect ? "エフェクトパターン" : DecorKindOf(kind).caption);
    live_ = ui_->LivePane;
    // The bindings read the current item through a callback each time, and they report edits
    // through PatternChanged, which redraws the live pane.
    bindings_ = new TKeyBindings(
        kind, [this] { return Current(); }, [this] { PatternChanged(); }, this);
    // The layouts are created here on the panels, so AddFields and AddPreviewParts can append to
    // layout() directly.
    new QHBoxLayout(ui_->FieldsPanel);
    ui_->FieldsPanel->layout()->setContentsMargins(0, 0, 0, 0);
    new QHBoxLayout(ui_->PartsPanel);
    ui_->PartsPanel->layout()->setContentsMargins(0, 0, 0, 0);
    ui_->PartsPanel->hide(); // until an editor adds its boxes
    // The filter lets rows dragged from the pattern list be dropped on the delete button; see
    // eventFilter.
    ui_->DeleteButton->installEventFilter(this);
    Connect();
}

TPatternEditor::~TPatternEditor() = default;

QTabWidget* TPatternEditor::Pages() const {
    return ui_->PageControl1;
}
QWidget* TPatternEditor::FieldsPanel() const {
    return ui_->FieldsPanel;
}
QWidget* TPatternEditor::PartsPanel() const {
    return ui_->PartsPanel;
}
QGroupBox* TPatternEditor::SampleGroup() const {
    return ui_->SampleGroup;
}
TPatternListBox* TPatternEditor::PatternList() const {
    return ui_->PatternList;
}

TOptionItem* TPatternEditor::Current() const {
    return list_.IsValidIndex(current_) ? &list_.Items(current_) : nullptr;
}

void TPatternEditor::Connect() {
    // filling_ is set while Refill and SelectPattern change the widgets themselves, so the signals
    // those changes raise are ignored instead of recursing.
    connect(ui_->PatternList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_)
            SelectPattern(row);
    });
    connect(ui_->PatternCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_)
            SelectPattern(index);
    });
    // The dragged row is selected first, so MoveTo moves that item to the drop row.
    connect(ui_->PatternList, &TPatternListBox::RowMoved, this, [this](int from, int to) {
        SelectPattern(from);
        MoveTo(to);
    });
    connect(ui_->AddButton, &QPushButton::clicked, this, &TPatternEditor::AddClick);
    connect(ui_->TopButton, &QPushButton::clicked, this, [this] { MoveTo(0); });
    // Up, Down and Bottom pass rows without checking them; MoveTo clamps the row and does nothing
    // when there is no current item.
    connect(ui_->UpButton, &QPushButton::clicked, this, [this] { MoveTo(current_ - 1); });
    connect(ui_->DownButton, &QPushButton::clicked, this, [this] { MoveTo(current_ + 1); });
    connect(ui_->BottomButton, &QPushButton::clicked, this, [this] { MoveTo(list_.Count() - 1); });
    connect(ui_->DeleteButton, &QPushButton::clicked, this, &TPatternEditor::DeleteClick);
    connect(ui_->NameEdit, &QLineEdit::editingFinished, this, &TPatternEditor::ApplyName);
    // Enter applies the name and moves on, as leaving the field does.
    connect(ui_->NameEdit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    connect(ui_->SampleEdit, &QLineEdit::editingFinished, this, &TPatternEditor::ResolveSample);
    connect(ui_->SampleBrowse, &QToolButton::clicked, this, &TPatternEditor::ChooseSample);
    connect(ui_->PreviewButton, &QPushButton::clicked, this, &TPatternEditor::PreviewClick);
    connect(ui_->RedrawButton, &QPushButton::clicked, this, &TPatternEditor::RedrawClick);
    connect(ui_->PositionButton, &QPushButton::clicked, this, &TPatternEditor::DrawPositionClick);
    connect(ui_->CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Must run before the dialog is used: the constructor neither fills the lists nor selects a
// pattern.
void TPatternEditor::Start() {
    // Enter in a field never presses a button of the editor.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // The live pane calls back with its bitmap and context. With no current item nothing is drawn,
    // and effect patterns are never drawn (see DrawLive).
    live_->SetDrawing([this](BitmapPtr& bitmap, const TChangeContext& context) {
        if (TOptionItem* item = Current())
            DrawLive(bitmap, *item, context);
    });
    // Restores the sample saved in settings for this kind; done writes the field back.
    if (const std::string* sample = SampleSetting())
        ShowName(ui_->SampleEdit, *sample);
    Refill();
    SelectPattern(list_.Count() > 0 ? 0 : -1);
    RenderSample();
}

// Rebuilds both widgets in list order, so row i in each is list item i. current_ is left alone, so
// callers reselect afterwards.
void TPatternEditor::Refill() {
    filling_ = true;
    ui_->PatternList->clear();
    ui_->PatternCombo->clear();
    for (int i = 0; i < list_.Count(); ++i) {
        const QString name = ShownName(list_.Items(i).Name());
        ui_->PatternList->addItem(name);
        ui_->PatternCombo->addItem(name);
    }
    filling_ = false;
}

void TPatternEditor::SelectPattern(int index) {
    // Any out-of-range index, including -1 for an empty list, becomes -1: the widgets are
    // deselected and the editors are loaded with null.
    current_ = list_.IsValidIndex(index) ? index : -1;
    filling_ = true;
    ui_->PatternList->setCurrentRow(current_);
    ui_->PatternCombo->setCurrentIndex(current_);
    filling_ = false;
    TOptionItem* item = Current();
    // Everything below reloads from the item, so calling this after a list change also refreshes
    // fields left over from the old selection.
    ShowName(ui_->NameEdit, item ? item->Name() : std::string());
    bindings_->Load(item);
    LoadFields(item);
    UpdateControls();
    live_->Changed();
}

void TPatternEditor::UpdateControls() {
    const bool valid = Current() != nullptr;
    // With an empty list, last is -1, but valid is false then anyway. Example: with 3 items and
    // current 2, Top and Up are on while Down and Bottom are off.
    const int last = list_.Count() - 1;
    ui_->TopButton->setEnabled(valid && current_ > 0);
    ui_->UpButton->setEnabled(valid && current_ > 0);
    ui_->DownButton->setEnabled(valid && current_ < last);
    ui_->BottomButton->setEnabled(valid && current_ < last);
    ui_->DeleteButton->setEnabled(valid);
    for (QWidget* control :
         {static_cast<QWidget*>(ui_->PatternCombo), static_cast<QWidget*>(ui_->NameEdit),
          ui_->FieldsPanel, static_cast<QWidget*>(ui_->LiveGroup),
          static_cast<QWidget*>(ui_->SampleGroup)})
        control->setEnabled(valid);
    // These buttons depend only on whether the caller supplied each service; the click handlers
    // check the item themselves.
    ui_->PreviewButton->setEnabled(bool(services_.Preview));
    ui_->RedrawButton->setEnabled(bool(services_.RedrawWallpaper));
    ui_->PositionButton->setEnabled(bool(services_.OpenDrawPositions));
}

void TPatternEditor::AddClick() {
    list_.Add();
    Refill();
    SelectPattern(list_.Count() - 1);
}

void TPatternEditor::MoveTo(int row) {
    if (!Current() || list_.Count() == 0)
        return;
    // Example: with 4 items and current 0, Up passes -1, which clamps to 0. That equals current_,
    // so nothing moves and the row is only reselected.
    row = std::clamp(row, 0, list_.Count() - 1);
    if (row != current_) {
        list_.Move(current_, row);
        Refill();
    }
    SelectPattern(row);
}

void TPatternEditor::DeleteClick() {
    if (!Current())
        return;
    const int row = current_;
    list_.Delete(row);
    Refill();
    // Keeps the same row, or the new last row when the last one was deleted. Deleting the only
    // item gives min(0, -1) = -1, so nothing is selected.
    SelectPattern(std::min(row, list_.Count() - 1));
}

// Returns false only when there is no item or SetName throws. On a throw, the field is reset to
// the old name and the error is shown. A rename only updates the current row's texts; there is no
// Refill.
bool TPatternEditor::ApplyName() {
    TOptionItem* item = Current();
    if (!item)
        return false;
    const std::string name = NameIn(ui_->NameEdit);
    if (name == item->Name())
        return true;
    try {
        item->SetName(name);
    } catch (const std::exception& e) {
        ShowName(ui_->NameEdit, item->Name());
        ShowError(e);
        return false;
    }
    const QString shown = ShownName(item->Name());
    ui_->PatternList->item(current_)->setText(shown);
    ui_->PatternCombo->setItemText(current_, shown);
    return true;
}

std::string TPatternEditor::SampleFile() const {
    return NameIn(ui_->SampleEdit);
}

void TPatternEditor::SetSampleFile(const std::string& file) {
    ShowName(ui_->SampleEdit, file);
    RenderSample();
}

// A name that is not registered as typed is replaced by whatever FindName leaves in found, which
// starts empty.
void TPatternEditor::ResolveSample() {
    const std::string text = SampleFile();
    if (!text.empty() && !Registered(text)) {
        std::string found;
        WallpaperBuffer().FindName(text, true, found);
        ShowName(ui_->SampleEdit, found);
    }
    RenderSample();
}

// Returns true only when a buffer entry was picked and the buffer still has an index for it; that
// entry's file name becomes the sample.
bool TPatternEditor::ChooseSample() {
    TBufferDialog picker(services_.registration, this);
    if (!picker.Execute() || !picker.Data)
        return false;
    const int index = WallpaperBuffer().IndexOfData(picker.Data);
    if (index < 0)
        return false;
    SetSampleFile(std::string(WallpaperBuffer().Files.Name(index)));
    return true;
}

void TPatternEditor::RenderSample() {
    const std::string file = SampleFile();
    // Skips the reload when the field names the file already rendered, so repeated editingFinished
    // signals cost nothing.
    if (file == renderedSample_)
        return;
    renderedSample_ = file;
    QImage wallpaper;
    // The registered data is copied and this kind's own setting is zeroed (MakeBare), so the
    // buffer's data is untouched and the background shows the wallpaper without this kind's
    // drawing. With no registration or no preview service, the background is an empty image.
    if (const TDataInf* data = Registered(file); data && services_.registration.PreviewWallpaper) {
        TDataInf bare;
        bare.Assign(*data);
        MakeBare(bare);
        wallpaper = services_.registration.PreviewWallpaper(file, bare).wallpaper;
    }
    live_->SetBackground(wallpaper, CurrentChangeContext(file));
}

void TPatternEditor::PatternChanged() {
    live_->Changed();
}

std::string TPatternEditor::SampleForPreview() {
    // An empty field prompts first. Declining, or leaving the picker without a choice, returns an
    // empty name, which PreviewClick treats as a quiet cancel.
    if (SampleFile().empty()) {
        if (!Platform().prompt->AskYesNo(kNoSample) || !ChooseSample())
            return {};
    }
    ResolveSample();
    const std::string file = SampleFile();
    // Only a file held in the buffer can carry the pattern name, so an unresolved name throws and
    // PreviewClick shows the message.
    if (!Registered(file))
        throw Exception(kNotRegistered);
    return file;
}

void TPatternEditor::PreviewClick() {
    TOptionItem* item = Current();
    if (!item || !services_.Preview)
        return;
    try {
        const std::string file = SampleForPreview();
        if (file.empty())
            return;
        // SampleForPreview has already checked the file, so Registered is non-null here. The
        // pattern name is written into the buffer data, and the buffer is marked changed, before
        // the preview runs.
        StorePatternName(*Registered(file), item->Name());
        WallpaperBuffer().Changed();
        services_.Preview(this, file, PreviewParts(), kind_);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TPatternEditor::RedrawClick() {
    TOptionItem* item = Current();
    TFileBuffer& buffer = WallpaperBuffer();
    // Redraw works on the buffer's current file, not on the sample field.
    const std::string file = buffer.CurrentFile;
    TDataInf* data = Registered(file);
    if (!item || !data || !services_.RedrawWallpaper)
        return;
    StorePatternName(*data, item->Name());
    buffer.Changed();
    const WaitCursor wait;
    try {
        services_.RedrawWallpaper(file);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TPatternEditor::DrawPositionClick() {
    TOptionItem* item = Current();
    if (!item || !services_.OpenDrawPositions)
        return;
    ResolveSample();
    // The sample is stored in settings before the positions window opens.
    Setting().DrawPosLastSelFile = SampleFile();
    try {
        // Reloads only when the window reports a change and the same item is still current. The
        // bindings and fields then pick up what the window wrote into the item.
        if (services_.OpenDrawPositions(this, kind_, item->Name(), SampleFile()) &&
            Current() == item) {
            bindings_->Load(item); // the margins the window wrote
            LoadFields(item);
            PatternChanged();
        }
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Reparents the column into the fields panel and returns the same widget.
QWidget* TPatternEditor::AddFields(QWidget* column) {
    column->setParent(ui_->FieldsPanel);
    ui_->FieldsPanel->layout()->addWidget(column);
    return column;
}

// Shows the hidden parts panel and adds one check box per entry. Each box's state is read from,
// and written straight back to, its settings draw-option bit.
void TPatternEditor::AddPreviewParts(const std::vector<TPreviewPartBox>& boxes) {
    ui_->PartsPanel->show();
    auto* layout = static_cast<QHBoxLayout*>(ui_->PartsPanel->layout());
    layout->addWidget(new QLabel("一緒に描画:", ui_->PartsPanel));
    for (const TPreviewPartBox& b : boxes) {
        auto* box = new QCheckBox(b.caption, ui_->PartsPanel);
        box->setObjectName(QString("PreviewPart%1").arg(b.part));
        box->setChecked(Setting().DrawOption(b.settingBit));
        connect(box, &QCheckBox::toggled, this,
                [bit = b.settingBit](bool on) { Setting().SetDrawOption(bit, on); });
        layout->addWidget(box);
        // Each box is kept with its part bit for PreviewParts.
        partBoxes_.emplace_back(box, b.part);
    }
    layout->addStretch();
}

int TPatternEditor::PreviewParts() const {
    int parts = PreviewPartOf(kind_);
    for (const auto& [box, part] : partBoxes_)
        if (box->isChecked())
            parts |= part;
    return parts;
}

void TPatternEditor::DrawLive(BitmapPtr& bitmap, TOptionItem& item, const TChangeContext& context) {
    if (kind_ != pkEffect)
        DrawerOf(kind_).draw(bitmap, &item, context);
}

// Effect clears its type, brightness and contrast. Other kinds zero the run-type field that the
// kind's pointer to member selects.
void TPatternEditor::MakeBare(TDataInf& data) const {
    if (kind_ == pkEffect) {
        data.Data.EffectType = 0;
        data.Data.Brightness = 0;
        data.Data.Contrast = 0;
    } else {
        data.Data.*DecorKindOf(kind_).runType = 0;
    }
}

// The record field is chosen by pointer to member: the effect pattern, or the kind's pattern
// field.
void TPatternEditor::StorePatternName(TDataInf& data, const std::string& name) const {
    data.SetName(kind_ == pkEffect ? &TRecordNames::EffectPattern : DecorKindOf(kind_).pattern,
                 name);
}

// Null for effect, which has no saved sample. For other kinds it points into the settings, so
// writing through it changes them.
std::string* TPatternEditor::SampleSetting() const {
    return kind_ == pkEffect ? nullptr : &(Setting().*DecorKindOf(kind_).sampleFile);
}

// Every way of closing passes through here, whether accept or reject. The typed name is applied
// and the sample saved even when the dialog is rejected.
void TPatternEditor::done(int result) {
    ApplyName(); // a name still being typed counts, as leaving the field would
    if (std::string* sample = SampleSetting())
        *sample = SampleFile();
    QDialog::done(result);
}

bool TPatternEditor::eventFilter(QObject* watched, QEvent* event) {
    // A pattern dragged onto "選択項目削除" is deleted.
    if (watched == ui_->DeleteButton) {
        // Enter and move events are always consumed, accepted only for rows dragged from the
        // pattern list. A drop of anything else falls through to QDialog.
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (ui_->PatternList->DraggedRow(drag->mimeData()) >= 0)
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const int row = ui_->PatternList->DraggedRow(drop->mimeData());
            if (row < 0)
                return false;
            drop->acceptProposedAction();
            // Selecting first makes DeleteClick remove the dropped row rather than the previous
            // selection.
            SelectPattern(row);
            DeleteClick();
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace muralto

#include "moc_PatternEditor.cpp"
