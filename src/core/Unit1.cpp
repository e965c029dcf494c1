#include "Unit1.h"

#include "CmdParam.h"
#include "SplashEx.h"
#include "WavPlay.h"
#include "buffer/BufWin.h"
#include "buffer/DataInf.h"
#include "buffer/MWBuf.h"
#include "buffer/MoniDlg.h"
#include "buffer/PrgDlg.h"
#include "compose/MWGraphic.h"
#include "compose/Resize32.h"
#include "compose/SelColor.h"
#include "core/ChangePipeline.h"
#include "core/DataFiles.h"
#include "decor/AnnDlg.h"
#include "decor/CalDlg.h"
#include "decor/DecorKinds.h"
#include "decor/DrawDlg.h"
#include "decor/NameDlg.h"
#include "decor/OptList.h"
#include "effects/EffDlg.h"
#include "effects/EffectList.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/Signals.h"
#include "script/CofComp.h"
#include "settings/AllSetDlg.h"
#include "settings/DateFormat.h"
#include "settings/GlobalEditUnit.h"
#include "settings/OptDlg.h"
#include "settings/Options.h"
#include "settings/RegBackup.h"
#include "settings/Users.h"
#include "sources/Catalogues.h"
#include "sources/ImgTread.h"
#include "sources/ImgView.h"
#include "sources/LibInfodlg.h"
#include "sources/MWDialog.h"
#include "sources/PluginPictures.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <utility>

namespace muralto {

namespace {

// The tool buttons' handlers by identifier 1..13 (their hints are the settings' names). A
// null handler is a dialog that is not there yet: its button is shown disabled.
using ToolButtonHandler = void (TMTOwner::*)();
const ToolButtonHandler kToolButtons[13] = {
    &TMTOwner::HideButtonClick,    &TMTOwner::ExitButtonClick,     &TMTOwner::TimerButtonClick,
    &TMTOwner::TruboButtonClick,   &TMTOwner::ChangeButtonClick,   &TMTOwner::BufWinButtonClick,
    &TMTOwner::OptionButtonClick,  &TMTOwner::DefaultButtonClick,  &TMTOwner::CalenderButtonClick,
    &TMTOwner::AnnoButtonClick,    &TMTOwner::DrawNameButtonClick, &TMTOwner::EffectButtonClick,
    &TMTOwner::MonitorButtonClick,
};
constexpr int kTimerId = 3, kTruboId = 4;
constexpr int kButtonSize = 31, kGripSize = 15;

// The wait cursor while a change runs, put back also when it fails.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Set once the run was asked to end: a wait of the start-up that the request ended (every
// nested loop ends with the main one) is then no cancel.
bool endRequested = false;

// Ends the event loop without closing the windows first (as quit() would): the bar's
// place and visibility are stored from what the user left.
void EndRun() {
    endRequested = true;
    QCoreApplication::exit(0);
}

} // namespace

std::vector<int> ToolButtonIds(const uint8_t* buttonsEx, int count) {
    std::vector<int> ids;
    for (int i = 0; i < count && i < 13 && buttonsEx[i] != 0; ++i) {
        const int id = buttonsEx[i] & 0x7f;
        if (id >= 1 && id <= 13)
            ids.push_back(id);
    }
    return ids;
}

// The hint of the grip and the tray: the date in the Japanese era, with its weekday.
std::string DateHintOf(TDateTime moment) {
    static const char* const kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    return FormatDateTime("gge\"年\"m\"月\"d\"日\"", moment) + " (" + kWeekdays[DayOfWeek(moment)] +
           ")";
}

TMTOwner::TMTOwner(InstanceWindow& window, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("TMTOwner");
    setWindowTitle("Muralto Version2.0β１");
    setWindowIcon(ProgramIcon());
    setMinimumSize(10, 10);
    grip_ = new TQXLabel(this);
    grip_->setObjectName("QXLabel1");
    timer1_.setInterval(60000);
    timer2_.setInterval(3000);
    connect(&timer1_, &QTimer::timeout, this, &TMTOwner::Timer1Timer);
    connect(&timer2_, &QTimer::timeout, this, &TMTOwner::Timer2Timer);
    // A burst of screen events (a monitor plugged in) redraws once.
    displayChange_.setSingleShot(true);
    displayChange_.setInterval(500);
    connect(&displayChange_, &QTimer::timeout, this, &TMTOwner::DisplayChanged);
    auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, &displayChange_, qOverload<>(&QTimer::start));
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        displayChange_.start();
    });
    connect(qApp, &QGuiApplication::screenRemoved, &displayChange_, qOverload<>(&QTimer::start));

    BuildPopupMenu();
    tray_ = std::make_unique<TTrayIcon>();
    tray_->SetIcon(ProgramIcon());
    tray_->SetTipHelp("Muralto");
    tray_->SetRBPopupMenu(popupMenu_);
    connect(tray_.get(), &TTrayIcon::OnClick, this, &TMTOwner::ChangeButtonClick);
    connect(tray_.get(), &TTrayIcon::OnDblClick, this, &TMTOwner::TrayIcon1DblClick);

    // A second start brings the bar to the front.
    connect(&window, &InstanceWindow::Activated, this, &TMTOwner::TrayIcon1DblClick);
    connect(
        &window, &InstanceWindow::CommandReceived, this,
        [this](const QString& command, QString* answer) { RunInstanceCommand(command, answer); });
    QuitOnTerminationSignals(this, [] { EndRun(); });
}

TMTOwner::~TMTOwner() {
    FormDestroy();
}

QAction* TMTOwner::AddMenuItem(QMenu* menu, const QString& caption, void (TMTOwner::*handler)(),
                               const QKeySequence& shortcut) {
    QAction* action = menu->addAction(caption);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        addAction(action); // the short-cut also works while the bar has the focus
    }
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    else
        action->setEnabled(false); // its dialog is not there yet
    return action;
}

void TMTOwner::BuildPopupMenu() {
    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName("PopupMenu1");
    QMenu* m = popupMenu_;
    AddMenuItem(m, "壁紙変更", &TMTOwner::ChangeButtonClick, QKeySequence("Ctrl+W"));
    m->addSeparator();
    AddMenuItem(m, "デフォルト設定 ...", &TMTOwner::DefaultButtonClick, QKeySequence("Ctrl+D"));
    AddMenuItem(m, "オプション ...", &TMTOwner::OptionButtonClick, QKeySequence("Ctrl+O"));
    AddMenuItem(m, "ファイル登録 ...", &TMTOwner::BufWinButtonClick, QKeySequence("Ctrl+F"));
    QMenu* patterns = m->addMenu("パターン編集");
    AddMenuItem(patterns, "カレンダー描画 ...", &TMTOwner::CalenderButtonClick);
    AddMenuItem(patterns, "西暦描画 ...", &TMTOwner::AnnoButtonClick);
    AddMenuItem(patterns, "ファイル名描画 ...", &TMTOwner::DrawNameButtonClick);
    AddMenuItem(patterns, "エフェクト ...", &TMTOwner::EffectButtonClick);
    patterns->addSeparator();
    AddMenuItem(patterns, "グローバル文字列の変更 ...", &TMTOwner::N10Click);
    AddMenuItem(patterns, "描画位置変更", &TMTOwner::N5Click);
    m->addSeparator();
    QMenu* help = m->addMenu("ヘルプ");
    AddMenuItem(help, "バージョン情報", &TMTOwner::About2Click);
    AddMenuItem(help, "Effect Librarys ...", &TMTOwner::EffectLibrarys1Click);
    AddMenuItem(help, "Susie Plug_ins ...", &TMTOwner::SusiePlugins1Click);
    QMenu* tools = m->addMenu("ツール");
    AddMenuItem(tools, "ユーザー情報 ...", &TMTOwner::N11Click);
    AddMenuItem(tools, "バックアップ ...", &TMTOwner::N7Click);
    AddMenuItem(tools, "復元 ...", &TMTOwner::RestoreClick);
    AddMenuItem(tools, "コンパイラ ...", &TMTOwner::CompilerClick);
    AddMenuItem(m, "終了(&X)", &TMTOwner::ExitButtonClick);
}

void TMTOwner::contextMenuEvent(QContextMenuEvent* event) {
    if (modalDepth_ == 0)
        popupMenu_->popup(event->globalPos());
}

void TMTOwner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        grip_->SetActive(isActiveWindow());
}

void TMTOwner::RebuildWindow() {
    ClearToolButtons();
    const TButtonResource glyphs; // throws when the bundle is missing, before any button
    glyphs_.clear();
    for (int i = 0; i < TButtonResource::Count; ++i)
        glyphs_.push_back(glyphs.Picture(i));
    // The plug-in folders may have changed (the options, another group).
    ReloadPictureLoadersWhenNeeded();
    ApplyTimerSettings();
    const TSetting& s = Setting();
    move(s.MainWindow.X, s.MainWindow.Y);
    CreateToolButtons();
    ArrangeToolButtons();
    WallpaperBuffer().Monitoring.SetInterval(2000);
    WallpaperBuffer().Monitoring.SetActive(true);
}

void TMTOwner::ClearToolButtons() {
    timerButton_ = truboButton_ = nullptr;
    buttons_.clear();
}

void TMTOwner::CreateToolButtons() {
    const TSetting& s = Setting();
    const bool vertical = s.SystemBool(sbVerticalBar);
    const std::vector<int> ids = ToolButtonIds(s.ButtonsEx.data(), int(s.ButtonsEx.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
        const int id = ids[i];
        const ToolButtonHandler handler = kToolButtons[id - 1];
        auto button = std::make_unique<QToolButton>(this);
        button->setObjectName(QString("ToolButton%1").arg(id));
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setIconSize(QSize(25, 25));
        if (size_t(id - 1) < glyphs_.size())
            button->setIcon(glyphs_[id - 1]);
        button->setToolTip(kToolButtonNames[id - 1]);
        button->setAutoRaise(CommandOptions().FlatButtons);
        const int offset = kGripSize + kButtonSize * int(i);
        button->move(vertical ? 0 : offset, vertical ? offset : 0);
        if (id == kTimerId || id == kTruboId)
            button->setCheckable(true);
        if (id == kTimerId)
            timerButton_ = button.get();
        if (id == kTruboId) {
            truboButton_ = button.get();
            button->setEnabled(false);
        }
        if (handler)
            connect(button.get(), &QToolButton::clicked, this, handler);
        else
            button->setEnabled(false); // its dialog is not there yet
        button->show();
        buttons_.push_back(std::move(button));
    }
    if (timerButton_) {
        timerButton_->setChecked(s.SystemBool(sbTimerResident));
        if (truboButton_) {
            truboButton_->setEnabled(s.SystemBool(sbTimerResident));
            truboButton_->setChecked(s.SystemBool(sbTurbo));
        }
    }
}

void TMTOwner::ArrangeToolButtons() {
    const int count = int(buttons_.size());
    const int length = kButtonSize * count + kGripSize;
    if (Setting().SystemBool(sbVerticalBar)) {
        grip_->setGeometry(0, 0, kButtonSize, kGripSize);
        setFixedSize(kButtonSize, length);
    } else {
        grip_->setGeometry(0, 0, kGripSize, kButtonSize);
        setFixedSize(length, kButtonSize);
    }
    for (int i = 0; i < count; ++i)
        buttons_[i]->move(Setting().SystemBool(sbVerticalBar)
                              ? QPoint(0, kButtonSize * i + kGripSize)
                              : QPoint(kButtonSize * i + kGripSize, 0));
}

void TMTOwner::BeginModal() {
    if (modalDepth_ < 0)
        modalDepth_ = 0;
    ++modalDepth_;
    SetBackgroundActive(false);
}

void TMTOwner::EndModal() {
    if (modalDepth_ < 0)
        modalDepth_ = 0;
    if (modalDepth_ > 0 && --modalDepth_ == 0)
        SetBackgroundActive(true);
}

void TMTOwner::SetBackgroundActive(bool active) {
    tray_->SetEnabled(active);
    // A folder's new pictures wait too: they are registered when the dialog has closed.
    WallpaperBuffer().Monitoring.SetResting(!active);
    if (active) {
        ApplyTimerSettings();
        timer2_.start();
    } else {
        timer1_.stop();
        timer2_.stop();
    }
}

template <class Dialog> void TMTOwner::RunModal(Dialog&& dialog) {
    BeginModal();
    try {
        dialog();
    } catch (const std::exception& e) {
        EndModal();
        Platform().prompt->ShowError(e.what());
        return;
    }
    EndModal();
}

void TMTOwner::ChangeButtonClick() {
    const WaitCursor wait;
    try {
        ChangeData([] { Pipeline().ChangeWallpaper(false); });
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        Platform().prompt->ShowError(e.what());
    }
}

void TMTOwner::HideButtonClick() {
    hide();
}

void TMTOwner::ExitButtonClick() {
    EndRun();
}

void TMTOwner::TimerButtonClick() {
    const bool down = timerButton_ && timerButton_->isChecked();
    Setting().SetSystemBool(sbTimerResident, down);
    if (truboButton_)
        truboButton_->setEnabled(down);
    if (modalDepth_ == 0)
        ApplyTimerSettings();
}

void TMTOwner::TruboButtonClick() {
    Setting().SetSystemBool(sbTurbo, truboButton_ && truboButton_->isChecked());
    timer1_.setInterval(Setting().SystemBool(sbTurbo) ? 3000 : 60000);
}

void TMTOwner::MonitorButtonClick() {
    RunModal([this] {
        TFolderMoniter1 dialog(this);
        dialog.exec();
    });
}

// What the registration window needs of the decorations, the effects, the change and the
// sound player.
TBufFormServices RegistrationServices() {
    TBufFormServices services;
    services.PatternNames = [](TPatternKind kind) {
        TOptionList* lists[] = {&CalenderList(), &DrawNameList(), &AnnoList(), &EffectList()};
        std::vector<std::string> names;
        TOptionList& list = *lists[kind];
        for (int i = 0; i < list.Count(); ++i)
            names.push_back(list.Items(i).Name());
        return names;
    };
    services.EffectFunctions = [] {
        std::vector<std::string> names;
        TEffectLibrary& library = EffectList().Library();
        for (int i = 0; i < library.EffectCount(); ++i)
            names.push_back(library.EffectName(i));
        return names;
    };
    services.SetWallpaper = [](const std::string& file) {
        const WaitCursor wait;
        Pipeline().MakeWallpaper(file, cmChange);
    };
    services.PreviewWallpaper = [](const std::string& file, const TDataInf& data) {
        TWallpaperPreview preview;
        // A copy, so that the change's own rules (a missing texture is forgotten) wait for
        // a real change; a random texture is drawn without taking a turn from the list.
        TDataInf copy;
        copy.Assign(data);
        if (copy.Flag(difTexRandom)) {
            copy.SetFlag(difTexRandom, false);
            TCustomFileBuffer& textures = TextuerBuffer();
            copy.SetName(&TRecordNames::TextuerFile,
                         textures.Count() > 0
                             ? std::string(textures.Names(Random(textures.Count())))
                             : std::string());
        }
        const bool calendarDrawn = Setting().SystemBool(sbCalendarDrawn);
        try {
            const WaitCursor wait;
            BitmapPtr image;
            if (Pipeline().Compose(file, copy, image)) {
                preview.wallpaper = ToImage(image.get());
                const ScreenSize size = Pipeline().PictureSize();
                preview.picture = QSize(size.width, size.height);
            }
        } catch (const std::exception&) {
            preview.wallpaper = QImage(); // the page shows nothing, as for an unreadable file
        }
        Setting().SetSystemBool(sbCalendarDrawn, calendarDrawn);
        return preview;
    };
    services.MakeThumbnails = []() -> std::unique_ptr<TThumbnailRequests> {
        return std::make_unique<TImgThread>();
    };
    services.MakeCatalogues = [](QWidget* owner) -> std::unique_ptr<TCatalogueRequests> {
        return std::make_unique<TCatalogues>(owner);
    };
    services.OpenPictures = &TMW_OpenPictureDialog::ChooseFiles;
    services.PickTransparentColour = [](const std::string& file, uint32_t& colour) {
        return TSelColorDlg::Choose(file, colour, QApplication::activeWindow());
    };
    services.KeepStocked = CommandOptions().FromStock;
    services.EditPatterns = [](TPatternKind kind, QWidget* parent) {
        OpenPatternEditor(kind, parent);
    };
    // One player for every window: a new play stops the one before, whose window is told
    // that it ended (its own end is never delivered once its player is gone).
    static std::unique_ptr<TWavePlay> player;
    static std::function<void()> playerDone;
    services.PlaySounds = [](const std::vector<std::string>& files, std::function<void()> done) {
        if (player)
            player->StopAndWait();
        if (auto previous = std::exchange(playerDone, nullptr))
            previous();
        std::string text;
        for (const std::string& file : files)
            text += file + "\n";
        player = std::make_unique<TWavePlay>(nullptr, text);
        playerDone = std::move(done);
        QObject::connect(player.get(), &TWavePlay::Done, player.get(), [] {
            if (auto ended = std::exchange(playerDone, nullptr))
                ended();
        });
        player->start();
    };
    services.StopSounds = [] {
        if (player)
            player->StopAndWait();
    };
    return services;
}

void TMTOwner::BufWinButtonClick() {
    RunModal([this] {
        // The window works on the records themselves: no other process saves meanwhile,
        // and what it changed is saved when it closes.
        ChangeData([this] {
            WallpaperBuffer().Files.SetSorted(true);
            TBufForm1 window(RegistrationServices(), this);
            registration_ = &window;
            // The one dialog the folder watch does not rest for: the window shows what
            // arrives, registered into the data it holds.
            WallpaperBuffer().Monitoring.SetResting(false);
            window.ShowModal();
        });
    });
}

// The draw-position window over a registered file with its patterns: the current wallpaper's
// when asked and registered, else the first; with none registered, the last background
// chosen there, without patterns.
static void OpenDrawPositionWindow(const TBufFormServices& services, bool current,
                                   QWidget* parent) {
    const TFileBuffer& buffer = WallpaperBuffer();
    std::string file =
        current && buffer.IndexOf(buffer.CurrentFile) >= 0 ? buffer.CurrentFile : std::string();
    if (file.empty() && buffer.Count() > 0)
        file = buffer.Names(0);
    if (file.empty())
        TDrawPosDlg::ExecutePatterns(services, {}, parent);
    else
        TDrawPosDlg::ExecuteFile(services, file, parent);
}

void TMTOwner::N5Click() {
    RunModal([this] {
        ChangeData([this] { OpenDrawPositionWindow(RegistrationServices(), true, this); });
    });
}

TPatternEditorServices PatternEditorServices() {
    TPatternEditorServices services;
    services.registration = RegistrationServices();
    services.Preview =
        [render = services.registration.PreviewWallpaper](QWidget* parent, const std::string& file,
                                                          int parts, TPatternKind edited) {
            TImageView1::Execute(file, parts, render, parent,
                                 [edited](TDataInf& data) { UseNamedPattern(data, edited); });
        };
    services.RedrawWallpaper = [](const std::string& file) {
        Pipeline().MakeWallpaper(file, cmChange);
    };
    // The editor's pattern alone, over the sample the editor stored as the last background.
    services.OpenDrawPositions =
        [registration = services.registration](QWidget* parent, TPatternKind kind,
                                               const std::string& name, const std::string&) {
            TDrawPosDlg::TPatternNames names;
            if (size_t(kind) >= names.size())
                return false;
            names[kind] = name;
            return TDrawPosDlg::ExecutePatterns(registration, names, parent);
        };
    return services;
}

// An editor of the program's services, modally.
template <class Editor> static void ShowEditor(QWidget* parent) {
    Editor editor(PatternEditorServices(), parent);
    editor.exec();
}

void OpenPatternEditor(TPatternKind kind, QWidget* parent) {
    switch (kind) {
    case pkCalendar:
        return ShowEditor<TCalenderDlg>(parent);
    case pkFileName:
        return ShowEditor<TDrawNameDlg>(parent);
    case pkDate:
        return ShowEditor<TAnnoDlg>(parent);
    case pkEffect:
        return ShowEditor<TEffectDlg>(parent);
    }
}

// The pattern editors change the lists and the records' pattern names: no other process
// saves meanwhile, and what they changed is saved when they close.
void TMTOwner::EditPatterns(TPatternKind kind) {
    RunModal([this, kind] { ChangeData([this, kind] { OpenPatternEditor(kind, this); }); });
}

void TMTOwner::CalenderButtonClick() {
    EditPatterns(pkCalendar);
}

void TMTOwner::AnnoButtonClick() {
    EditPatterns(pkDate);
}

void TMTOwner::DrawNameButtonClick() {
    EditPatterns(pkFileName);
}

void TMTOwner::EffectButtonClick() {
    EditPatterns(pkEffect);
}

// What the option and defaults dialogs need of the buffers, patterns, effects and sounds.
TOptionServices OptionServices(TMTOwner* owner) {
    const TBufFormServices registration = RegistrationServices();
    TOptionServices services;
    services.PatternNames = registration.PatternNames;
    services.EffectFunctions = registration.EffectFunctions;
    services.PlaySounds = registration.PlaySounds;
    services.StopSounds = registration.StopSounds;
    auto listOf = [](TCustomFileBuffer& buffer) {
        TFileListServices list;
        list.Files = [&buffer] {
            std::vector<std::string> names;
            for (int i = 0; i < buffer.Count(); ++i)
                names.emplace_back(buffer.Files.Name(i));
            return names;
        };
        list.Add = [&buffer](QWidget* parent, const std::vector<std::string>& paths) {
            RegisterBufferFiles(parent, buffer, ExpandFolders(paths));
        };
        list.Remove = [&buffer](const std::vector<std::string>& names) {
            for (const std::string& name : names)
                buffer.Remove(name);
        };
        list.Clear = [&buffer] { buffer.Clear(); };
        return list;
    };
    services.Sounds = listOf(WaveBuffer());
    services.Textures = listOf(TextuerBuffer());
    services.PictureMask = [] { return PictureFormatMask(LoadPluginHost()); };
    services.OpenDrawPositions = [registration](QWidget* parent) {
        OpenDrawPositionWindow(registration, false, parent);
    };
    services.OpenFolderMonitor = [](QWidget* parent) {
        TFolderMoniter1 dialog(parent);
        dialog.exec();
    };
    // The texture preview over the dialog that asks for it, gone with that dialog.
    services.PreviewTextures = [make = registration.MakeCatalogues,
                                windows = std::shared_ptr<TCatalogueRequests>()](
                                   QWidget* parent, const std::vector<std::string>& names) mutable {
        if (!windows)
            windows = make(parent);
        windows->ShowTextures(names);
    };
    services.ScalerPresent = TResize().Available();
    services.AutoExitForced = CommandOptions().AutoExit;
    services.SaveData = [] { SaveData(); };
    services.EndProgram = [owner] { QTimer::singleShot(0, owner, [] { EndRun(); }); };
    return services;
}

void TMTOwner::OptionButtonClick() {
    RunModal([this] {
        // The lists change the sound and texture buffers: no other process saves meanwhile.
        ChangeData([this] {
            TOptionDlg dialog(Setting(), OptionServices(this), this);
            dialog.exec();
        });
        if (timerButton_)
            timerButton_->setChecked(Setting().SystemBool(sbTimerResident));
        if (truboButton_) {
            truboButton_->setChecked(Setting().SystemBool(sbTurbo));
            truboButton_->setEnabled(Setting().SystemBool(sbTimerResident));
        }
        RebuildWindow(); // the bar's style and buttons may have changed
    });
}

void TMTOwner::DefaultButtonClick() {
    RunModal([this] {
        ChangeData([this] {
            TAllSettingDlg dialog(Setting(), OptionServices(this), this);
            dialog.exec();
        });
    });
}

void TMTOwner::N10Click() {
    RunModal([this] {
        ChangeData([this] {
            TGlobalEdit dialog([] { SaveData(); }, this);
            dialog.exec();
        });
    });
}

void TMTOwner::N11Click() {
    RunModal([this] {
        ChangeData([this] {
            TUserSelect dialog(
                Setting(), [] { SaveData(); }, this);
            dialog.exec();
        });
        RebuildWindow(); // a new group brings its own bar
    });
}

void TMTOwner::N7Click() {
    RunModal([this] {
        ChangeData([] {}); // what this process changed is in the backup
        BackupRegistryDialog(this);
    });
}

void TMTOwner::RestoreClick() {
    RunModal([this] {
        ChangeData([this] {
            RestoreRegistryDialog(this, [] {
                Setting().Load();
                LoadData();
            });
        });
        RebuildWindow();
    });
}

void TMTOwner::CompilerClick() {
    RunModal([this] {
        TCompiler dialog(this);
        dialog.exec();
    });
}

void TMTOwner::About2Click() {
    TSplashEx::ShowAbout(true);
}

void TMTOwner::EffectLibrarys1Click() {
    RunModal([this] { ShowEffectLibraries(this); });
}

void TMTOwner::SusiePlugins1Click() {
    RunModal([this] {
        LoadPictureLoaders(); // no picture may have needed them yet
        ShowSusiePlugins(this);
    });
}

void TMTOwner::TrayIcon1DblClick() {
    show();
    raise();
    activateWindow();
}

void TMTOwner::DisplayChanged() {
    if (Setting().NoSave || modalDepth_ > 0)
        return;
    try {
        ChangeData([] {
            TFileBuffer& buffer = WallpaperBuffer();
            const std::string file = buffer.CurrentFile;
            if (!file.empty() && buffer.IndexOf(file) >= 0 && FileExists(file))
                Pipeline().MakeWallpaper(file, cmChange);
            else if (CommandOptions().ChangeOnDisplayChange)
                Pipeline().ChangeWallpaper(false);
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "muralto: %s\n", e.what());
    }
}

void TMTOwner::RunInstanceCommand(const QString& command, QString* answer) {
    std::string told = "ok";
    if (command == "quit") {
        EndRun();
    } else if (command == "show") {
        TrayIcon1DblClick();
    } else if (command == "next") {
        // As a click on the tray icon, but never an error box: the caller is a script.
        if (modalDepth_ > 0) {
            told = "busy a window of Muralto is open";
        } else {
            try {
                std::string why;
                ChangeData([&] {
                    if (!Pipeline().ChangeWallpaper(true, &why))
                        told = "failed " + why;
                });
            } catch (const std::exception& e) {
                told = std::string("failed ") + e.what();
                std::fprintf(stderr, "muralto: %s\n", e.what());
            }
        }
    }
    if (answer)
        *answer = QString::fromStdString(told);
}

bool TMTOwner::AutoExit() const {
    return CommandOptions().AutoExit || Setting().SystemBool(sbAutoExit);
}

bool TMTOwner::EndRequested() {
    if (TerminationRequested() || endRequested)
        terminated_ = true;
    return terminated_;
}

void TMTOwner::FormCreate() {
    try {
        RunFormCreate();
    } catch (const std::exception& e) {
        // The rest of the start-up is skipped; the program runs with what it has, or in
        // automatic-exit mode ends with a failure status.
        startFailed_ = true;
        terminated_ = terminated_ || AutoExit();
        Platform().prompt->ShowError(e.what());
    }
}

void TMTOwner::ApplyTimerSettings() {
    const TSetting& s = Setting();
    timer1_.setInterval(s.SystemBool(sbTurbo) ? 3000 : 60000);
    if (s.SystemBool(sbTimerResident))
        timer1_.start();
    else
        timer1_.stop();
}

void TMTOwner::Timer1Timer() {
    ++ticks_;
    if (Setting().RefreshIfChangedElsewhere()) {
        ApplyTimerSettings();
        if (!timer1_.isActive())
            return;
    }
    const TSetting& s = Setting();
    if (ticks_ < s.Hour * 60 + s.Minute)
        return;
    const bool running = timer1_.isActive();
    timer1_.stop();
    try {
        ChangeData([] { Pipeline().ChangeWallpaper(true); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "muralto: %s\n", e.what());
    }
    ticks_ = 0;
    if (running)
        timer1_.start();
}

void TMTOwner::TakeOutsideChanges() {
    // Settings: a change counter of the database, read without a lock.
    if (Setting().RefreshIfChangedElsewhere())
        ApplyTimerSettings();
    // Buffers and patterns: their files' stamps; reloaded under the lock.
    if (DataChangedElsewhere() && TDataLock::Depth() == 0) {
        try {
            TDataLock lock;
            ReloadDataIfChanged();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "muralto: %s\n", e.what());
        }
    }
}

void TMTOwner::Timer2Timer() {
    TakeOutsideChanges();
    dateHint_ = DateHintOf(Platform().clock->Now());
    grip_->setToolTip(QString::fromStdString(dateHint_));
    tray_->SetTipHelp(QString::fromStdString(dateHint_));
    const bool running = timer2_.isActive();
    timer2_.stop();
    RefreshCalendarIfDateChanged();
    if (running)
        timer2_.start();
}

void TMTOwner::RefreshCalendarIfDateChanged() {
    TSetting& s = Setting();
    const double today = std::floor(Platform().clock->Now());
    if (today <= s.LastChangeTime || !s.SystemBool(sbCalendarDrawn))
        return;
    if (today == failedRedrawDay_ && s.LastChangeTime == failedRedrawAfter_)
        return;
    // Decided without the data lock, as this runs every three seconds; only a change
    // takes the lock (and saves).
    auto currentRecord = []() -> TDataInf* {
        TFileBuffer& buffer = WallpaperBuffer();
        const int index = buffer.CurrentFile.empty() ? -1 : buffer.IndexOf(buffer.CurrentFile);
        return index >= 0 && FileExists(buffer.CurrentFile) ? buffer.Data(index) : nullptr;
    };
    const TDataInf* data = currentRecord();
    if (data ? !Pipeline().DecorationAvailable(pkCalendar, *data)
             : !CommandOptions().ChangeOnNewDay)
        return;
    try {
        ChangeData([&] {
            // Looked up again: another process's save may have replaced the records.
            if (!currentRecord()) {
                Pipeline().ChangeWallpaper(false);
                return;
            }
            const std::string file = WallpaperBuffer().CurrentFile;
            if (!Pipeline().MakeWallpaper(file, cmChange))
                throw Exception("カレンダーを描き直せませんでした: " + file);
        });
    } catch (const std::exception& e) {
        failedRedrawDay_ = today;
        failedRedrawAfter_ = s.LastChangeTime;
        Platform().prompt->ShowError(e.what());
    }
}

void TMTOwner::SlowStart() {
    TSetting& s = Setting();
    const uint8_t level = s.ProcLevel;
    s.SetProcLevel(1);
    TSplashEx::RunSlowStartWait(qint64(s.SuspendTime) * 1000, !CommandOptions().NoStartupWindows);
    s.SetProcLevel(level);
}

bool TMTOwner::AutoExitCountdown() {
    TSetting& s = Setting();
    const uint8_t level = s.ProcLevel;
    s.SetProcLevel(1);
    const qint64 length =
        s.SystemBool(sbSlowStart) && s.SystemBool(sbAutoExit) ? qint64(s.SuspendTime) * 1000 : 3000;
    const bool ranOut = TSplashEx::RunAutoExitCountdown(length, !CommandOptions().NoStartupWindows);
    s.SetProcLevel(level);
    return ranOut;
}

// The tray icon, and the bar when the settings want it or there is no tray to live in
// (told once; the bar hides again when a tray turns up and the user did not ask for it).
void TMTOwner::ShowTrayOrBar() {
    tray_->SetVisible(true);
    const bool trayMissing = !TTrayIcon::Available();
    if (trayMissing && !toldNoTray_) {
        toldNoTray_ = true;
        std::fprintf(stderr, "muralto: no notification area (tray) found; the tool bar stays "
                             "on the screen instead\n");
        grip_->setToolTip("通知領域（トレイ）が見つからないため、ツールバーを表示しています。");
    }
    setVisible(Setting().SystemBool(sbShowMainWindow) || trayMissing);
}

namespace {

// The files of a folder (and its sub-folders) that a buffer takes and does not hold yet.
void RegisterFolderFiles(TCustomFileBuffer& buffer, const std::string& folder, bool subFolders) {
    std::vector<std::string> names;
    for (std::string& file : ListFiles(folder, subFolders))
        if (buffer.Extention.Accepts(file) && buffer.IndexOf(file) < 0)
            names.push_back(std::move(file));
    buffer.AddFiles(names, nullptr);
}

} // namespace

void TMTOwner::RunStartupScript() {
    const TCommandOptions& options = CommandOptions();
    TCommandScript script;
    std::string why;
    bool loaded = false;
    if (!options.LauncherFile.empty()) {
        loaded = ReadLauncherScript(options.LauncherFile, script, why);
    } else if (!options.ScriptFile.empty()) {
        loaded = script.LoadScript(options.ScriptFile);
    }
    if (!loaded)
        return;
    // "W", "T" and "S": the wallpaper, texture and sound parts of a folder scan.
    auto scan = [](bool wallpapers, bool textures, bool sounds, bool subFolders) {
        return [=](const std::string& folder) {
            if (wallpapers)
                WallpaperBuffer().AddFolderFiles(folder, subFolders, false,
                                                 Setting().DefaultShowStyle, true,
                                                 CommandOptions().FromStock, nullptr);
            if (sounds)
                RegisterFolderFiles(WaveBuffer(), folder, subFolders);
            if (textures)
                RegisterFolderFiles(TextuerBuffer(), folder, subFolders);
        };
    };
    for (const bool sub : {false, true}) {
        script.SetHandler(sub ? smFolderScanEx : smFolderScan, scan(true, true, true, sub));
        script.SetHandler(sub ? smW_FolderScanEx : smW_FolderScan, scan(true, false, false, sub));
        script.SetHandler(sub ? smT_FolderScanEx : smT_FolderScan, scan(false, true, false, sub));
        script.SetHandler(sub ? smS_FolderScanEx : smS_FolderScan, scan(false, false, true, sub));
    }
    auto dropGone = [](std::initializer_list<TCustomFileBuffer*> buffers) {
        return [buffers = std::vector<TCustomFileBuffer*>(buffers)](const std::string&) {
            for (TCustomFileBuffer* buffer : buffers)
                buffer->FindExists(nullptr);
        };
    };
    script.SetHandler(smFileExists,
                      dropGone({&WallpaperBuffer(), &WaveBuffer(), &TextuerBuffer()}));
    script.SetHandler(smW_FileExists, dropGone({&WallpaperBuffer()}));
    script.SetHandler(smT_FileExists, dropGone({&TextuerBuffer()}));
    script.SetHandler(smS_FileExists, dropGone({&WaveBuffer()}));
    script.SetHandler(smHideWindow, [this](const std::string&) {
        Setting().SetSystemBool(sbShowMainWindow, false);
        hide();
    });
    script.SetHandler(smSetDefaultData, [](const std::string&) {
        ParamOption().AddParam("/DEF");
        CommandOptions().DefaultData = true;
        Setting().BuildDefaultData(true);
        SetDefaultDataMode(true);
    });
    script.SetCacheCompressRateHandler([](int quality) { Setting().Quality = quality; });
    script.SetHandler(smWatchingScan, [](const std::string&) {
        for (const std::string& folder : WallpaperBuffer().Monitoring.SortedFolders())
            WallpaperBuffer().FolderChanged(folder);
    });
    ChangeData([&] { script.Execute(); });
}

void TMTOwner::WallpaperFolderChanged(const std::string& folder) {
    const auto registerNew = [&] {
        WallpaperBuffer().RegisterNewIn(folder, CommandOptions().ScanSubFolders,
                                        CommandOptions().FromStock);
    };
    // While the registration window is open this joins the change that holds the data
    // for it, which saves when the window closes.
    ChangeData(registerNew);
    if (registration_)
        registration_->FolderChanged(0);
}

void TMTOwner::RunFormCreate() {
    TSetting& s = Setting();
    const TCommandOptions& options = CommandOptions();
    if (s.NoSave)
        return;

    const bool autoExit = AutoExit();
    if (s.SystemBool(sbSlowStart)) {
        if (!options.AutoExit && !s.SystemBool(sbAutoExit) &&
            !s.SystemBool(sbSlowStartOnlyAutoExit))
            SlowStart();
    } else if (!autoExit) {
        TSplashEx::ShowSplash(!options.NoStartupWindows);
    }
    if (EndRequested())
        return;

    LoadPictureLoadersWhenNeeded();
    RebuildWindow();
    WallpaperBuffer().Files.SetSorted(true);
    WaveBuffer().SetMask("*.wav");
    // New pictures in the watched wallpaper folders are registered as they arrive.
    WallpaperBuffer().OnChangeDir = [this](TCustomFileBuffer&, const std::string& folder) {
        WallpaperFolderChanged(folder);
    };

    RunStartupScript();
    if (EndRequested())
        return;

    const bool changeAtStart = s.SystemBool(sbChangeAtStartup) || options.ChangeAtStart;
    // The countdown ended by a signal (a logout) is no cancel: the run ends without its
    // change.
    const bool countedDown = autoExit && AutoExitCountdown();
    if (EndRequested())
        return;
    if (countedDown) {
        terminated_ = true;
        if (!Platform().keyboard->ShiftHeld()) {
            if (changeAtStart) {
                bool changed = false;
                ChangeData([&] {
                    try {
                        changed = Pipeline().MakeWallpaper(WallpaperBuffer().GetNext(), cmSilent);
                    } catch (const EAbort&) {
                    }
                });
                if (!changed)
                    throw Exception("壁紙を変更できませんでした: 表示できる画像がありません。");
            } else {
                RefreshCalendarIfDateChanged();
            }
        }
        return;
    }
    ShowTrayOrBar();
    // The tray may come later (a panel starting after us) or restart: the bar follows.
    auto* trayWatch = new QTimer(this);
    connect(trayWatch, &QTimer::timeout, this, [this] {
        if (TTrayIcon::Available() && !Setting().SystemBool(sbShowMainWindow) && toldNoTray_ &&
            isVisible() && modalDepth_ == 0) {
            toldNoTray_ = false;
            hide();
        } else if (!TTrayIcon::Available() && !isVisible()) {
            ShowTrayOrBar();
        }
    });
    trayWatch->start(5000);

    if (!Platform().keyboard->ShiftHeld()) {
        if (changeAtStart) {
            ChangeData([] { Pipeline().ChangeWallpaper(false); });
        } else {
            RefreshCalendarIfDateChanged();
            if (options.RenderAtStart) {
                ChangeData([] {
                    try {
                        Pipeline().MakeWallpaper(WallpaperBuffer().GetNext(), cmRenderOnly);
                    } catch (const EAbort&) {
                    }
                });
            }
        }
    }
    TSplashEx::CloseSplash();
    if (EndRequested())
        return;
    tray_->SetAutoPopup(true);
    // The resident run: the change timer as the settings say, the housekeeping timer always.
    dateHint_ = DateHintOf(Platform().clock->Now());
    grip_->setToolTip(QString::fromStdString(dateHint_));
    tray_->SetTipHelp(QString::fromStdString(dateHint_));
    ApplyTimerSettings();
    timer2_.start();
}

void TMTOwner::FormCloseQuery() {
    timer1_.stop();
    timer2_.stop();
    TSetting& s = Setting();
    s.MainWindow = {pos().x(), pos().y()};
    // A bar shown only for want of a tray is not the user's choice: not remembered.
    if (!toldNoTray_)
        s.SetSystemBool(sbShowMainWindow, isVisible());
    hide();
    tray_->SetVisible(false);
}

void TMTOwner::SaveWithoutDisplay() {
    if (destroyed_)
        return;
    destroyed_ = true;
    TSetting& s = Setting();
    // The last place and visibility Qt knew; no request goes to the gone display.
    s.MainWindow = {pos().x(), pos().y()};
    if (!toldNoTray_)
        s.SetSystemBool(sbShowMainWindow, isVisible());
    if (!DataShutdown())
        std::fprintf(stderr, "muralto: the data could not be saved\n");
}

void TMTOwner::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    ClearToolButtons();
    try {
        if (Setting().SystemBool(sbFileOnlyAtExit) && !Setting().NoSave) {
            ChangeData([] {
                try {
                    Pipeline().MakeWallpaper(WallpaperBuffer().GetNext(), cmRenderOnly);
                } catch (const EAbort&) {
                }
            });
        }
    } catch (const std::exception& e) {
        Platform().prompt->ShowError(e.what());
    }
    if (!DataShutdown())
        startFailed_ = true;
}

} // namespace muralto

#include "moc_Unit1.cpp"
