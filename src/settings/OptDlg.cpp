/*
 * Binds the options dialog to a TSetting and a TOptionServices bundle. The constructor fills the
 * controls through LoadControls and connects each page's reset button to the Resets table, the
 * sound and texture lists to their file-list services, and the other windows to their callbacks. A
 * service left empty disables its controls. The setting is written only in OkClick, through
 * StoreControls, SetProcLevel, the desktop's calculation and SaveData. The done override stops a
 * sound still playing, however the dialog closes.
 */
#include "OptDlg.h"

#include "ButonPal.h"
#include "GlobalEditUnit.h"
#include "SettingBind.h"
#include "desktop/DeskTop.h"
#include "platform/DroppedFiles.h"
#include "ui_OptDlg.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>

#include <map>

namespace muralto {

namespace {

// What each page's reset puts into its controls: a check box or radio button on (1) or
// off (0), a number for a spin box or slider, a list position for a combo box, and an
// empty text for a line edit (any value).
const std::map<QString, std::vector<std::pair<const char*, int>>>& Resets() {
    // Keyed by page object name; the constructor finds each page's button by replacing "Page" with
    // "ResetButton", so "SlowPage" uses "SlowResetButton". ResetPage skips any control name
    // findChild cannot find.
    static const std::map<QString, std::vector<std::pair<const char*, int>>> resets = {
        {"SystemPage",
         {{"ChangeAtStartCheck", 0},
          {"FileOnlyAtExitCheck", 0},
          {"NoMaximizedCheck", 0},
          {"NoScreenSaverCheck", 0},
          {"Reduce256Check", 0},
          {"PlaySoundCheck", 0},
          {"AutoExitCheck", 0},
          {"ScreenRadio", 1}}},
        {"SlowPage", {{"SlowStartCheck", 0}, {"SuspendSpin", 20}, {"SlowOnlyAutoExitCheck", 0}}},
        {"TimerPage", {{"TimerCheck", 0}, {"TurboCheck", 0}, {"HourSpin", 0}, {"MinuteSpin", 15}}},
        {"ResizePage", {{"QualityRadio", 1}}},
        {"SusiePage",
         {{"SusieHomeCheck", 1},
          {"MuraltoHomeCheck", 1},
          {"WindowsHomeCheck", 0},
          {"SystemFolderCheck", 1},
          {"ChosenFolderCheck", 0},
          {"PluginFolderEdit", 0}}},
        {"FilesPage",
         {{"ShowProgressCheck", 0},
          {"FolderScanCheck", 0},
          {"DoubleBufferCheck", 0},
          {"NamesOnlyCheck", 0},
          {"NoDeleteConfirmCheck", 0},
          {"PreviewRadio", 1},
          {"IconWidthSpin", 64},
          {"IconHeightSpin", 64}}},
        {"PriorityPage", {{"ProcLevelSlider", 9}}},
        {"CachePage",
         {{"CacheCheck", 1}, {"CCacheCombo", 1}, {"VCacheCombo", 1}, {"QualitySlider", 70}}},
    };
    return resets;
}

// The casts are tried in order: QAbstractButton covers check boxes and radio buttons, QSpinBox and
// QAbstractSlider take the number, QComboBox takes the index, and any other widget is left as it
// is.
void SetControl(QWidget* control, int value) {
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setChecked(value != 0);
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        spin->setValue(value);
    else if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        slider->setValue(value);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setCurrentIndex(value);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->clear();
}

} // namespace

TOptionDlg::TOptionDlg(TSetting& setting, TOptionServices services, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TOptionDlg>()), setting_(setting),
      services_(std::move(services)) {
    ui_->setupUi(this);
    LoadControls(this, setting_);
    // The priority slider and both value labels are set here after LoadControls, and the two
    // connections below keep the labels following their sliders.
    ui_->ProcLevelSlider->setValue(setting_.ProcLevel);
    ui_->ProcLevelLabel->setText(QString("Level %1").arg(setting_.ProcLevel));
    ui_->QualityLabel->setText(QString("%1%").arg(ui_->QualitySlider->value()));
    connect(ui_->ProcLevelSlider, &QSlider::valueChanged, this,
            [this](int level) { ui_->ProcLevelLabel->setText(QString("Level %1").arg(level)); });
    connect(ui_->QualitySlider, &QSlider::valueChanged, this,
            [this](int quality) { ui_->QualityLabel->setText(QString("%1%").arg(quality)); });
    // The minutes step across the hours: -1 and 60 carry, and 0 minutes need an hour.
    ui_->MinuteSpin->setRange(-1, 60);
    // Each change of the minutes goes through MinuteChanged, which may carry into the hours.
    connect(ui_->MinuteSpin, &QSpinBox::valueChanged, this, &TOptionDlg::MinuteChanged);
    // A change of the hours reruns the minute rule with the current minutes, so going to 0 hours
    // with 0 minutes turns the minutes into 1.
    connect(ui_->HourSpin, &QSpinBox::valueChanged, this,
            [this] { MinuteChanged(ui_->MinuteSpin->value()); });
    // A typed value outside a spin box's range snaps to the nearest bound instead of reverting to
    // the last valid value.
    for (QAbstractSpinBox* spin : findChildren<QAbstractSpinBox*>())
        spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Kept for the stored flag, never shown.
    ui_->NamesOnlyCheck->hide();
    ui_->NamesOnlyCheck->setEnabled(false);
    // removeTab only takes the page out of the tab bar; the page widget itself is not deleted.
    if (!services_.ScalerPresent)
        ui_->PageControl1->removeTab(ui_->PageControl1->indexOf(ui_->ResizePage));
    // While AutoExitForced is set, the check stays disabled and shows whatever LoadControls put in
    // it.
    ui_->AutoExitCheck->setEnabled(!services_.AutoExitForced);
    for (QCheckBox* box : {ui_->SlowStartCheck, ui_->TimerCheck, ui_->ChosenFolderCheck})
        connect(box, &QCheckBox::toggled, this, &TOptionDlg::UpdateEnabled);
    // Called once here so the enabled states match the loaded checks before any toggle happens.
    UpdateEnabled();

    for (const auto& [page, values] : Resets()) {
        // Each lambda keeps its own copy of the page name.
        const QString button = QString(page).replace("Page", "ResetButton");
        connect(findChild<QPushButton*>(button), &QPushButton::clicked, this,
                [this, page = page] { ResetPage(page); });
    }
    ui_->OtherPage->setProperty("noReset", true);
    connect(ui_->PluginFolderButton, &QToolButton::clicked, this, [this] {
        const QString folder =
            QFileDialog::getExistingDirectory(this, QString(), ui_->PluginFolderEdit->text());
        if (!folder.isEmpty())
            ui_->PluginFolderEdit->setText(folder);
    });

    // false is the sound list and true the texture list, as in FileList.
    for (const bool textures : {false, true}) {
        RefreshList(textures);
        QListWidget* list = FileList(textures);
        // Drags arrive at the list's viewport, not at the list itself, so the filter is installed
        // there; eventFilter tells the two lists apart by their viewports.
        list->viewport()->installEventFilter(this);
        const QString prefix = textures ? "Texture" : "Sound";
        const TFileListServices& files = textures ? services_.Textures : services_.Sounds;
        // A list is usable only when all four of its services are given; otherwise its three
        // buttons and the list itself are disabled.
        const bool usable = files.Files && files.Add && files.Remove && files.Clear;
        for (const char* name : {"AddButton", "DeleteButton", "ClearButton"})
            findChild<QPushButton*>(prefix + name)->setEnabled(usable);
        list->setEnabled(usable);
        connect(findChild<QPushButton*>(prefix + "AddButton"), &QPushButton::clicked, this,
                [this, textures] {
                    // Textures use the picture mask, and a missing mask service counts as an empty
                    // mask, which offers every file; sounds offer only .wav files.
                    const QString filter =
                        textures ? PictureFileFilter(services_.PictureMask ? services_.PictureMask()
                                                                           : "")
                                 : QString("Wave File(*.wav)");
                    std::vector<std::string> paths;
                    for (const QString& file :
                         QFileDialog::getOpenFileNames(this, QString(), QString(), filter))
                        paths.push_back(file.toStdString());
                    // A cancelled file dialog gives an empty list, which AddFiles ignores.
                    AddFiles(textures, paths);
                });
        connect(findChild<QPushButton*>(prefix + "DeleteButton"), &QPushButton::clicked, this,
                [this, textures] { DeleteSelected(textures); });
        connect(findChild<QPushButton*>(prefix + "ClearButton"), &QPushButton::clicked, this,
                [this, textures] { ClearList(textures); });
    }
    ui_->SoundPlayButton->setEnabled(bool(services_.PlaySounds));
    connect(ui_->SoundPlayButton, &QPushButton::clicked, this, &TOptionDlg::PlayClick);
    // A double-click plays that one file with a done callback that does nothing. It is ignored
    // while a PlayClick run is playing, so playing_ and the button label stay under that run's
    // control.
    connect(ui_->SoundList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (services_.PlaySounds && !playing_)
            services_.PlaySounds({item->text().toStdString()}, [] {});
    });
    ui_->TexturePlayButton->setEnabled(bool(services_.PreviewTextures));
    // Only the selected textures are previewed; with none selected nothing opens.
    connect(ui_->TexturePlayButton, &QPushButton::clicked, this, [this] {
        std::vector<std::string> names;
        for (const QListWidgetItem* item : ui_->TextureList->selectedItems())
            names.push_back(item->text().toStdString());
        if (!names.empty())
            services_.PreviewTextures(this, names);
    });

    // Both editors are modal and live on the stack until exec returns; the format editor gets
    // SaveData for its formats' reset.
    connect(ui_->GlobalStringsButton, &QPushButton::clicked, this, [this] {
        TGlobalEdit editor(services_.SaveData, this);
        editor.exec();
    });
    connect(ui_->PaletteButton, &QPushButton::clicked, this, [this] {
        TButtonPalette palette(setting_, this);
        palette.exec();
    });
    ui_->DrawPositionButton->setEnabled(bool(services_.OpenDrawPositions));
    connect(ui_->DrawPositionButton, &QPushButton::clicked, this,
            [this] { services_.OpenDrawPositions(this); });
    ui_->FolderMonitorButton->setEnabled(bool(services_.OpenFolderMonitor));
    connect(ui_->FolderMonitorButton, &QPushButton::clicked, this,
            [this] { services_.OpenFolderMonitor(this); });
    connect(ui_->UninstallButton, &QPushButton::clicked, this, &TOptionDlg::UninstallClick);
    connect(ui_->OKButton, &QPushButton::clicked, this, &TOptionDlg::OkClick);
    connect(ui_->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TOptionDlg::~TOptionDlg() = default;

// The dependent controls follow their check boxes: the suspend time and its auto-exit option
// follow slow start; turbo, hours and minutes follow the timer; the plugin folder edit and its
// button follow the chosen-folder check.
void TOptionDlg::UpdateEnabled() {
    const bool slow = ui_->SlowStartCheck->isChecked();
    ui_->SuspendSpin->setEnabled(slow);
    ui_->SlowOnlyAutoExitCheck->setEnabled(slow);
    const bool timer = ui_->TimerCheck->isChecked();
    for (QWidget* control :
         {static_cast<QWidget*>(ui_->TurboCheck), static_cast<QWidget*>(ui_->HourSpin),
          static_cast<QWidget*>(ui_->MinuteSpin)})
        control->setEnabled(timer);
    const bool chosen = ui_->ChosenFolderCheck->isChecked();
    ui_->PluginFolderEdit->setEnabled(chosen);
    ui_->PluginFolderButton->setEnabled(chosen);
}

// Keeps the minute spin, whose range is -1 to 60, between 0 and 59 by carrying into the hours.
// With 2 hours, a step down from 0 minutes gives -1, so the hours become 1 and the minutes 59; at
// 0 hours, -1 gives 1. A step up to 60 gives the next hour and 0 minutes, or 59 when the hours are
// at their maximum. A final 0 minutes at 0 hours becomes 1.
void TOptionDlg::MinuteChanged(int minutes) {
    QSpinBox* hours = ui_->HourSpin;
    QSpinBox* spin = ui_->MinuteSpin;
    const QSignalBlocker quietHours(hours); // a carry is not a change of the hours to check
    int value = minutes;
    if (minutes < 0) {
        if (hours->value() > 0) {
            hours->setValue(hours->value() - 1);
            value = 59;
        } else {
            value = 1;
        }
    } else if (minutes >= 60) {
        if (hours->value() < hours->maximum()) {
            hours->setValue(hours->value() + 1);
            value = 0;
        } else {
            value = 59;
        }
    }
    if (value == 0 && hours->value() == 0)
        value = 1;
    // The new value is set with the spin's signals blocked, so this setValue does not call
    // MinuteChanged again.
    if (value != spin->value()) {
        const QSignalBlocker quiet(spin);
        spin->setValue(value);
    }
}

// A page without an entry in Resets, such as OtherPage, is left as it is.
void TOptionDlg::ResetPage(const QString& page) {
    const auto found = Resets().find(page);
    if (found == Resets().end())
        return;
    for (const auto& [name, value] : found->second)
        if (QWidget* control = findChild<QWidget*>(name))
            SetControl(control, value);
}

QListWidget* TOptionDlg::FileList(bool textures) const {
    return textures ? ui_->TextureList : ui_->SoundList;
}

// The list is rebuilt from the service each time, so after each add, removal or clear it shows
// what the buffer holds.
void TOptionDlg::RefreshList(bool textures) {
    const TFileListServices& files = textures ? services_.Textures : services_.Sounds;
    QListWidget* list = FileList(textures);
    list->clear();
    if (files.Files)
        for (const std::string& name : files.Files())
            list->addItem(QString::fromStdString(name));
}

// Nothing happens for an empty path list or without an Add service; Add gets the dialog as its
// parent, and the list is reread afterwards.
void TOptionDlg::AddFiles(bool textures, const std::vector<std::string>& paths) {
    const TFileListServices& files = textures ? services_.Textures : services_.Sounds;
    if (paths.empty() || !files.Add)
        return;
    files.Add(this, paths);
    RefreshList(textures);
}

// The removal names the selected items' texts, asks once with their count and runs only on Yes; an
// empty selection asks nothing.
void TOptionDlg::DeleteSelected(bool textures) {
    const TFileListServices& files = textures ? services_.Textures : services_.Sounds;
    std::vector<std::string> names;
    for (const QListWidgetItem* item : FileList(textures)->selectedItems())
        names.push_back(item->text().toStdString());
    if (names.empty() || !files.Remove)
        return;
    if (QMessageBox::question(
            this, "Muralto",
            QString("%1個のファイルをバッファから削除してよろしいですか？").arg(names.size())) !=
        QMessageBox::Yes)
        return;
    files.Remove(names);
    RefreshList(textures);
}

// Asks before clearing; without a Clear service nothing is asked and nothing changes.
void TOptionDlg::ClearList(bool textures) {
    const TFileListServices& files = textures ? services_.Textures : services_.Sounds;
    if (!files.Clear ||
        QMessageBox::question(this, "Muralto", "リストをクリアしてよろしいですか？") !=
            QMessageBox::Yes)
        return;
    files.Clear();
    RefreshList(textures);
}

// One button both starts and stops. While playing_ is set, it calls StopSounds; the done callback,
// which PlaySounds calls at the end or on a stop, clears playing_ and restores the label. The
// QPointer makes a done that arrives after the dialog was destroyed do nothing.
void TOptionDlg::PlayClick() {
    if (playing_) {
        services_.StopSounds();
        return;
    }
    std::vector<std::string> names;
    for (const QListWidgetItem* item : ui_->SoundList->selectedItems())
        names.push_back(item->text().toStdString());
    if (names.empty())
        return;
    playing_ = true;
    ui_->SoundPlayButton->setText("中止(&S)");
    QPointer<TOptionDlg> self(this);
    services_.PlaySounds(names, [self] {
        if (!self)
            return;
        self->playing_ = false;
        self->ui_->SoundPlayButton->setText("再生(&P)");
    });
}

// Only DragEnter, DragMove and Drop on the two list viewports are handled here; every other event
// goes to QDialog.
bool TOptionDlg::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool textures = watched == ui_->TextureList->viewport();
    if ((!textures && watched != ui_->SoundList->viewport()) ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QDialog::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    // A drag without URLs is refused, and the event is consumed so the list does not handle it
    // itself.
    if (!drop->mimeData()->hasUrls()) {
        event->ignore();
        return true;
    }
    // Accepting the enter and move events is what lets the drop arrive; only the drop itself adds
    // files.
    drop->acceptProposedAction();
    if (type == QEvent::Drop)
        AddFiles(textures, DroppedPaths(*drop->mimeData()));
    return true;
}

// The settings are written from the controls. The priority is then applied through SetProcLevel,
// which acts only when the level changed. The desktop is told to measure the work area when
// Calculation is 1 and the whole screen otherwise, and only then does SaveData write everything
// out.
void TOptionDlg::OkClick() {
    hide();
    StoreControls(this, setting_);
    setting_.SetProcLevel(uint8_t(ui_->ProcLevelSlider->value()));
    DeskTop().SetCalculation(setting_.Calculation == 1 ? ctWorkArea : ctScreen);
    if (services_.SaveData)
        services_.SaveData();
    accept();
}

// NoSave keeps SaveIfAllowed and SaveLastChangeTime from writing the settings back after the key
// is deleted; EndProgram, when given, asks the main window to quit.
void TOptionDlg::UninstallClick() {
    setting_.NoSave = true;
    TQXRegistry(RegistryRoot::CurrentUser, "Software\\Heliodor").DeleteKey("Muralto");
    QMessageBox::information(
        this, "Muralto",
        "レジストリキーの削除が完了しました。このままMuraltoを終了してます。\r\n"
        "Muraltoが終了してからファイルとディレクトリの削除を行ってください。");
    if (services_.EndProgram)
        services_.EndProgram();
    reject();
}

void TOptionDlg::done(int result) {
    // Leaving the dialog stops any playing.
    if (playing_ && services_.StopSounds)
        services_.StopSounds();
    QDialog::done(result);
}

} // namespace muralto

#include "moc_OptDlg.cpp"
