#include "Unit1.h"

#include "CmdParam.h"
#include "buffer/MWBuf.h"
#include "compose/MWGraphic.h"
#include "core/ChangePipeline.h"
#include "core/DataFiles.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/Signals.h"
#include "settings/DateFormat.h"
#include "settings/Options.h"
#include "sources/SPIs.h"

#include <QApplication>

#include <cmath>
#include <cstdio>

namespace muralto {

// The hint of the grip and the tray: the date in the Japanese era, with its weekday.
std::string DateHintOf(TDateTime moment) {
    static const char* const kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    return FormatDateTime("gge\"年\"m\"月\"d\"日\"", moment) + " (" + kWeekdays[DayOfWeek(moment)] +
           ")";
}

TMTOwner::TMTOwner(InstanceWindow& window, QWidget* parent) : QWidget(parent) {
    setWindowTitle("Muralto");
    timer1_.setInterval(60000);
    timer2_.setInterval(3000);
    connect(&timer1_, &QTimer::timeout, this, &TMTOwner::Timer1Timer);
    connect(&timer2_, &QTimer::timeout, this, &TMTOwner::Timer2Timer);
    connect(&window, &InstanceWindow::Activated, this, [] {
        // A second start was refused; nothing else to do until the bar can be raised.
    });
    connect(&window, &InstanceWindow::CommandReceived, this, [](const QString& command) {
        if (command == "quit") {
            QApplication::quit();
        } else if (command == "next") {
            // As a click on the tray icon: a guarded change, never an error box.
            try {
                ChangeData([] { Pipeline().ChangeWallpaper(true); });
            } catch (const std::exception& e) {
                std::fprintf(stderr, "muralto: %s\n", e.what());
            }
        }
    });
    QuitOnTerminationSignals(this, [] { QApplication::quit(); });
}

TMTOwner::~TMTOwner() {
    FormDestroy();
}

bool TMTOwner::AutoExit() const {
    return CommandOptions().AutoExit || Setting().SystemBool(sbAutoExit);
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

void TMTOwner::Timer2Timer() {
    dateHint_ = DateHintOf(Platform().clock->Now());
    setToolTip(QString::fromStdString(dateHint_));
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
    if (data ? !Pipeline().DecorationAvailable(dkCalender, *data)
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

bool TMTOwner::AutoExitCountdown() {
    // The countdown window is not there yet: the countdown runs out at once, as it does
    // silently with "/NS".
    return true;
}

void TMTOwner::RunFormCreate() {
    TSetting& s = Setting();
    const TCommandOptions& options = CommandOptions();
    if (s.NoSave)
        return;

    LoadPictureLoaders(); // their formats join the registry before the masks are made
    const std::string mask = TGraphicServer::FormatMask();
    WallpaperBuffer().SetMask(mask);
    WallpaperBuffer().Files.SetSorted(true);
    TextuerBuffer().SetMask(mask);
    WaveBuffer().SetMask("*.wav");
    // New pictures in the watched wallpaper folders are registered as they arrive.
    WallpaperBuffer().OnChangeDir = [](TCustomFileBuffer&, const std::string& folder) {
        ChangeData([&] {
            WallpaperBuffer().RegisterNewIn(folder, CommandOptions().ScanSubFolders,
                                            CommandOptions().FromStock);
        });
    };
    WallpaperBuffer().Monitoring.SetInterval(2000);
    WallpaperBuffer().Monitoring.SetActive(true);

    const bool shift = Platform().keyboard->ShiftHeld();
    const bool changeAtStart = s.SystemBool(sbChangeAtStartup) || options.ChangeAtStart;
    if (AutoExit()) {
        if (AutoExitCountdown()) {
            terminated_ = true;
            if (!shift) {
                if (changeAtStart) {
                    bool changed = false;
                    ChangeData([&] {
                        try {
                            changed =
                                Pipeline().MakeWallpaper(WallpaperBuffer().GetNext(), cmSilent);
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
    }
    if (s.SystemBool(sbShowMainWindow))
        hide(); // the bar itself arrives with the main window
    if (!shift) {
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
    // The resident run: the change timer as the settings say, the housekeeping timer always.
    dateHint_ = DateHintOf(Platform().clock->Now());
    setToolTip(QString::fromStdString(dateHint_));
    ApplyTimerSettings();
    timer2_.start();
}

void TMTOwner::FormCloseQuery() {
    timer1_.stop();
    timer2_.stop();
    hide();
}

void TMTOwner::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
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
