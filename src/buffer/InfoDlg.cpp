/*
 * Edits the stored attributes of one registered wallpaper file, or of many at once, through the
 * dialog's controls. Every use looks each record up by path in the wallpaper buffer, first among
 * the files and then in the stock. Connect wires each attribute control to Changed, which writes
 * the new value to every target while Active is checked; otherwise Update or OK writes all
 * controls of the single file. LoadControls fills the controls from the record with writes held
 * back, and Bind, Back and Next move the dialog to another file of the same list.
 */
#include "InfoDlg.h"

#include "AttributeBind.h"
#include "DataInfKeys.h"
#include "base/Errors.h"
#include "controls/ShownNames.h"
#include "platform/Paths.h"
#include "ui_InfoDlg.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include <tuple>

namespace muralto {

namespace {

// The registered list is searched before the stock, so a path held by both yields the registered
// record; the result is null when neither holds it.
TDataInf* Lookup(const std::string& path) {
    TFileBuffer& buffer = WallpaperBuffer();
    const int index = buffer.IndexOf(path);
    if (index >= 0)
        return buffer.Data(index);
    const int stock = buffer.Stock.IndexOf(path);
    return stock >= 0 ? buffer.StockData(stock) : nullptr;
}

} // namespace

TFileInfoDlg::TFileInfoDlg(const TBufFormServices& services, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFileInfoDlg>()), services_(services) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ChooseFile = [this](const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, QString(), filter);
    };
    // The colour is packed with red in the low byte, green above it and blue above that:
    // 0x00FF8040 opens the chooser at red 0x40, green 0x80, blue 0xFF.
    ChooseColour = [this](uint32_t& colour) {
        const QColor chosen = QColorDialog::getColor(
            QColor(int(colour & 0xff), int((colour >> 8) & 0xff), int((colour >> 16) & 0xff)),
            this);
        // A cancelled chooser gives an invalid colour, and false leaves both the button and the
        // records as they were.
        if (!chosen.isValid())
            return false;
        colour =
            uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue()) << 16;
        return true;
    };
}

TFileInfoDlg::TFileInfoDlg(const TBufFormServices& services, const std::string& path,
                           QWidget* parent)
    : TFileInfoDlg(services, parent) {
    // Connect runs before Bind because the values LoadControls sets fire the connected signals,
    // and only its loading_ flag keeps Changed from writing them back. BringUpOther cannot be set
    // yet, so this Bind always loads the file.
    if (path.empty())
        throw Exception("nilを渡す事はできません。");
    FillLists();
    Connect();
    Bind(path);
}

TFileInfoDlg::TFileInfoDlg(const TBufFormServices& services, std::vector<std::string> paths,
                           QWidget* parent)
    : TFileInfoDlg(services, parent) {
    // A multi dialog writes each change at once: Active is checked and locked, and browsing, the
    // wallpaper button and the picture page are disabled, since no single file is shown.
    multi_ = true;
    paths_ = std::move(paths);
    FillLists();
    Connect();
    ui_->StatusLabel->setText("マルチデータ");
    ui_->ActiveCheck->setChecked(true);
    ui_->ActiveCheck->setEnabled(false);
    ui_->BackButton->setEnabled(false);
    ui_->NextButton->setEnabled(false);
    ui_->WallpaperButton->setEnabled(false);
    ui_->ImagePage->setEnabled(false);
    // Nothing is shown as chosen, so that every item, the first too, is a choice.
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(-1);
    }
    // -1 is not run type 1, so the effect patterns are enabled and the function list is disabled.
    EnableEffectControls(-1);
    for (QWidget* button : {ui_->TransparentColorButton, ui_->BackColorButton})
        SetButtonColour(button, 0);
    UpdateButtons();
}

TFileInfoDlg::~TFileInfoDlg() = default;

// Multi mode has no single record. Each call looks the path up again, so a file removed from the
// buffer yields null instead of an old pointer.
TDataInf* TFileInfoDlg::Record() const {
    return multi_ ? nullptr : Lookup(path_);
}

// Paths whose file has left the buffer are skipped, so an edit reaches only the files that are
// still registered or stocked.
std::vector<TDataInf*> TFileInfoDlg::Targets() const {
    std::vector<TDataInf*> records;
    if (!multi_) {
        if (TDataInf* data = Record())
            records.push_back(data);
        return records;
    }
    for (const std::string& path : paths_)
        if (TDataInf* data = Lookup(path))
            records.push_back(data);
    return records;
}

void TFileInfoDlg::FillLists() {
    const struct {
        QComboBox* combo;
        TPatternKind kind;
    } combos[] = {{ui_->CalendarPatternCombo, pkCalendar},
                  {ui_->DatePatternCombo, pkDate},
                  {ui_->FileNamePatternCombo, pkFileName},
                  {ui_->EffectPatternCombo, pkEffect}};
    for (const auto& c : combos) {
        FillPatternCombo(c.combo, c.kind);
        // Blocking the signals keeps the cleared choice from reaching Changed and writing an empty
        // pattern into the record.
        const QSignalBlocker block(c.combo);
        c.combo->setCurrentIndex(-1);
    }
    // Clearing the list would otherwise emit currentRowChanged and write through Changed.
    const QSignalBlocker block(ui_->EffectFunctionList);
    ui_->EffectFunctionList->clear();
    if (services_.EffectFunctions)
        for (const std::string& name : services_.EffectFunctions())
            ui_->EffectFunctionList->addItem(QString::fromStdString(name));
}

void TFileInfoDlg::FillPatternCombo(QComboBox* combo, TPatternKind kind) {
    const QSignalBlocker block(combo);
    // The text shown survives the refill. findText gives -1 when the name is no longer listed,
    // which leaves nothing chosen.
    const QString shown = combo->currentText();
    combo->clear();
    if (services_.PatternNames)
        for (const std::string& name : services_.PatternNames(kind))
            combo->addItem(QString::fromStdString(name));
    combo->setCurrentIndex(combo->findText(shown));
}

void TFileInfoDlg::Changed(QWidget* control) {
    // While LoadControls fills the controls, or while Active is off for a single file, the change
    // stays in the control until Update or OK writes it.
    if (loading_ || !ui_->ActiveCheck->isChecked())
        return;
    // An exception from one record ends the loop for the remaining targets and is shown. The
    // buffer is still told it changed, because earlier targets may already hold the new value.
    try {
        for (TDataInf* data : Targets())
            StoreAttributeControl(control, *data);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, "Muralto", e.what());
    }
    WallpaperBuffer().Changed();
}

void TFileInfoDlg::EnableEffectControls(int type) {
    // type is the effect type combo's index, or the record's EffectType when loading. Only 1
    // enables the function list.
    ui_->EffectFunctionList->setEnabled(type == 1);
    ui_->EffectPatternCombo->setEnabled(type != 1);
}

void TFileInfoDlg::Connect() {
    // Each control writes its key when the user changed it: lists on a new choice, boxes on
    // a click, fields when left, scroll bars at once (a drag when it ends), colours below.
    for (QWidget* control : AttributeControls(this)) {
        auto write = [this, control] { Changed(control); };
        // Each kind of control is wired to the signal that marks a finished user change, so a
        // typed field writes once when it is left, not on every key.
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            connect(combo, &QComboBox::currentIndexChanged, this, write);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            // Only checkable buttons are attribute inputs here. The push buttons for colours and
            // files are wired further down with their own handlers.
            if (button->isCheckable())
                connect(button, &QAbstractButton::clicked, this, write);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            connect(edit, &QLineEdit::editingFinished, this, write);
        } else if (auto* list = qobject_cast<QListWidget*>(control)) {
            connect(list, &QListWidget::currentRowChanged, this, write);
        } else if (auto* bar = qobject_cast<QAbstractSlider*>(control)) {
            // During a drag, valueChanged writes nothing, and sliderReleased writes once at the
            // end. Keyboard and page steps write at once.
            connect(bar, &QAbstractSlider::valueChanged, this, [bar, write] {
                if (!bar->isSliderDown())
                    write();
            });
            connect(bar, &QAbstractSlider::sliderReleased, this, write);
        }
    }
    connect(ui_->EffectTypeCombo, &QComboBox::currentIndexChanged, this,
            &TFileInfoDlg::EnableEffectControls);
    // "…": the pattern editor of the kind; its drop-down then lists the names as they are.
    for (auto [edit, combo, kind] :
         {std::tuple{ui_->CalendarPatternEdit, ui_->CalendarPatternCombo, pkCalendar},
          std::tuple{ui_->DatePatternEdit, ui_->DatePatternCombo, pkDate},
          std::tuple{ui_->FileNamePatternEdit, ui_->FileNamePatternCombo, pkFileName},
          std::tuple{ui_->EffectPatternEdit, ui_->EffectPatternCombo, pkEffect}}) {
        // Without an editor service the "…" button is disabled. The handler still checks, and it
        // refills the drop-down in either case.
        edit->setEnabled(bool(services_.EditPatterns));
        connect(edit, &QToolButton::clicked, this, [this, combo, kind] {
            if (services_.EditPatterns)
                services_.EditPatterns(kind, this);
            FillPatternCombo(combo, kind);
        });
    }
    for (auto [bar, label] : {std::pair{ui_->BrightnessBar, ui_->BrightnessValue},
                              std::pair{ui_->ContrastBar, ui_->ContrastValue}})
        connect(bar, &QScrollBar::valueChanged, label,
                [label](int value) { label->setText(QString::number(value)); });
    auto browse = [this](QToolButton* button, QLineEdit* edit, QString title,
                         std::function<QString()> filter) {
        connect(button, &QToolButton::clicked, this, [this, edit, title, filter] {
            const QString file = ChooseFile(title, filter());
            if (file.isEmpty())
                return;
            edit->setText(file);
            Changed(edit);
        });
    };
    browse(ui_->WaveBrowse, ui_->WaveEdit, "再生するサウンドファイルを選択",
           [] { return QString("Wave File(*.wav)"); });
    // The texture filter is built from the wallpaper buffer's mask on each click, so it follows
    // the mask as it is at that moment.
    browse(ui_->TextureBrowse, ui_->TextureEdit, "テクスチャファイルを選択",
           [] { return PictureFileFilter(WallpaperBuffer().Mask()); });
    connect(ui_->WaveTest, &QToolButton::clicked, this, &TFileInfoDlg::TestSound);
    auto colour = [this](QPushButton* button, std::function<bool(uint32_t&)> choose) {
        connect(button, &QPushButton::clicked, this, [this, button, choose] {
            // The chooser starts from the button's current colour. An exception from the chooser
            // is shown and counts as a cancel.
            uint32_t chosen = ButtonColour(button);
            bool ok = false;
            try {
                ok = choose(chosen);
            } catch (const std::exception& e) {
                QMessageBox::critical(this, "Muralto", e.what());
            }
            if (!ok)
                return;
            SetButtonColour(button, chosen);
            Changed(button);
        });
    };
    // One file's transparent colour is picked from its picture.
    colour(ui_->TransparentColorButton, [this](uint32_t& chosen) {
        // Only a single file can pick its colour from its picture. A multi dialog, or one without
        // the pick service, uses the plain colour chooser.
        return !multi_ && services_.PickTransparentColour
                   ? services_.PickTransparentColour(path_, chosen)
                   : ChooseColour(chosen);
    });
    colour(ui_->BackColorButton, [this](uint32_t& chosen) { return ChooseColour(chosen); });
    connect(ui_->ActiveCheck, &QCheckBox::toggled, this, [this] { UpdateButtons(); });
    connect(ui_->UpdateButton, &QPushButton::clicked, this, &TFileInfoDlg::WriteAll);
    // OK writes every control before closing; because of WA_DeleteOnClose, closing also deletes
    // the dialog.
    connect(ui_->OkButton, &QPushButton::clicked, this, [this] {
        WriteAll();
        close();
    });
    connect(ui_->CancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui_->BackButton, &QPushButton::clicked, this, &TFileInfoDlg::Back);
    connect(ui_->NextButton, &QPushButton::clicked, this, &TFileInfoDlg::Next);
    connect(ui_->WallpaperButton, &QPushButton::clicked, this, [this] {
        // Record() confirms the file is still in the buffer before it is made the wallpaper.
        if (services_.SetWallpaper && Record())
            services_.SetWallpaper(path_);
    });
    connect(ui_->PageControl1, &QTabWidget::currentChanged, this, [this] { ShowImage(); });
}

void TFileInfoDlg::SetActive(bool on) {
    if (!multi_)
        ui_->ActiveCheck->setChecked(on);
}

void TFileInfoDlg::UpdateButtons() {
    const bool active = ui_->ActiveCheck->isChecked();
    ui_->UpdateButton->setEnabled(!active);
    ui_->CancelButton->setEnabled(!active);
}

// Finds the shown path in whichever list holds it, checking the stock first, and returns its
// index, or -1 when the record is gone. A neighbour past either end is an empty name: at index 0
// of 3, previous is empty and next is the name at 1.
int TFileInfoDlg::IndexInList(std::string* previous, std::string* next) const {
    TFileBuffer& buffer = WallpaperBuffer();
    const TDataInf* data = Record();
    if (!data)
        return -1;
    const bool stock = buffer.Stock.IndexOf(path_) >= 0;
    const int index = stock ? buffer.Stock.IndexOf(path_) : buffer.IndexOf(path_);
    const int count = stock ? buffer.StockCount() : buffer.Count();
    auto nameAt = [&](int i) { return stock ? buffer.Stock.Name(i) : buffer.Names(i); };
    if (previous)
        *previous = index > 0 ? nameAt(index - 1) : std::string();
    if (next)
        *next = index + 1 < count ? nameAt(index + 1) : std::string();
    return index;
}

void TFileInfoDlg::Bind(const std::string& path) {
    if (multi_ || path == path_)
        return;
    // When another dialog already shows the path, that dialog is brought up and this one closes
    // without changing its path.
    if (BringUpOther && BringUpOther(path)) {
        close();
        return;
    }
    path_ = path;
    LoadControls();
}

void TFileInfoDlg::Back() {
    std::string previous;
    // Index 0 has no previous file, and -1 means the record has left the buffer.
    if (IndexInList(&previous, nullptr) > 0)
        Bind(previous);
}

void TFileInfoDlg::Next() {
    std::string next;
    if (IndexInList(nullptr, &next) >= 0 && !next.empty())
        Bind(next);
}

void TFileInfoDlg::LoadControls() {
    TDataInf* data = Record();
    if (!data)
        return;
    // loading_ stays set until every control is filled, so the signals this fires write nothing
    // back.
    loading_ = true;
    std::string previous, next;
    IndexInList(&previous, &next);
    ui_->BackButton->setEnabled(!previous.empty());
    ui_->NextButton->setEnabled(!next.empty());
    ui_->BackButton->setToolTip(QString::fromStdString(previous));
    ui_->NextButton->setToolTip(QString::fromStdString(next));
    // A sound file that is gone is forgotten at once.
    if (!data->Names().WaveFile.empty() && !FileExists(data->Names().WaveFile)) {
        // The name is cleared before the controls load, so the wave field shows it empty.
        SetAttributeName(*data, "wave", "");
        WallpaperBuffer().Changed();
    }
    FillLists();
    for (QWidget* control : AttributeControls(this))
        LoadAttributeControl(control, *data);
    // The effect controls follow the stored run type, since the combo's signal was not acted on
    // during loading.
    EnableEffectControls(data->Data.EffectType);
    ui_->StatusLabel->setText(ShownName(path_));
    loading_ = false;
    UpdateButtons();
    ShowImage();
}

void TFileInfoDlg::WriteAll() {
    // A multi dialog has already written every change through Changed.
    if (multi_)
        return;
    TDataInf* data = Record();
    if (!data)
        return;
    try {
        for (QWidget* control : AttributeControls(this))
            StoreAttributeControl(control, *data);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, "Muralto", e.what());
    }
    WallpaperBuffer().Changed();
}

bool TFileInfoDlg::Revalidate() {
    if (multi_) {
        // Paths of removed files are dropped. The dialog closes only when none is left.
        std::erase_if(paths_, [](const std::string& path) { return Lookup(path) == nullptr; });
        if (paths_.empty()) {
            close();
            return false;
        }
        return true;
    }
    if (!Record()) {
        close();
        return false;
    }
    return true;
}

void TFileInfoDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Each time the window becomes active it checks its files again, catching removals made while
    // another window had the focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Revalidate();
}

void TFileInfoDlg::ShowImage() {
    const TDataInf* data = Record();
    if (multi_ || ui_->PageControl1->currentWidget() != ui_->ImagePage || !data)
        return;
    // The preview depends on every attribute: it is drawn again when one of them changed.
    const std::string shown = path_ + '\n' + AttributesText(*data);
    // The key joins the path and every attribute, so any change redraws the preview. A null
    // pixmap, meaning nothing was drawn yet or the last preview failed, redraws even with the same
    // key.
    if (shown == shownImage_ && !ui_->Image1->pixmap().isNull())
        return;
    shownImage_ = shown;
    const TWallpaperPreview preview =
        services_.PreviewWallpaper ? services_.PreviewWallpaper(path_, *data) : TWallpaperPreview{};
    if (preview.wallpaper.isNull()) {
        ui_->Image1->clear();
        return;
    }
    ui_->StatusLabel->setText(ShownName(path_) + QString::asprintf(" [%d x %d]",
                                                                   preview.picture.width(),
                                                                   preview.picture.height()));
    // The wallpaper is scaled to the label's size with its aspect kept, while the status shows the
    // size of the source picture.
    ui_->Image1->setPixmap(QPixmap::fromImage(preview.wallpaper.scaled(
        ui_->Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TFileInfoDlg::TestSound() {
    // A second click while a sound plays only asks it to stop. playing_ and the button text are
    // reset by the end callback.
    if (playing_) {
        if (services_.StopSounds)
            services_.StopSounds();
        return;
    }
    const std::string file = NameIn(ui_->WaveEdit);
    if (!services_.PlaySounds || file.empty() || !FileExists(file))
        return;
    playing_ = true;
    ui_->WaveTest->setText("中止");
    // The dialog deletes itself on close, so the end callback checks through QPointer that it
    // still exists before touching it.
    QPointer<TFileInfoDlg> self(this);
    services_.PlaySounds({file}, [self] {
        if (!self)
            return;
        self->playing_ = false;
        self->ui_->WaveTest->setText("テスト");
    });
}

} // namespace muralto

#include "moc_InfoDlg.cpp"
