#include "Unit1.h"

#include "CmdParam.h"
#include "buffer/MWBuf.h"
#include "compose/MWGraphic.h"
#include "core/ChangePipeline.h"
#include "core/DataFiles.h"
#include "platform/Services.h"
#include "platform/Signals.h"
#include "settings/Options.h"
#include "sources/SPIs.h"

#include <QApplication>

namespace muralto {

TMTOwner::TMTOwner(InstanceWindow& window, QWidget* parent) : QWidget(parent) {
    setWindowTitle("Muralto");
    connect(&window, &InstanceWindow::Activated, this, [] {
        // A second start was refused; nothing else to do until the bar can be raised.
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

bool TMTOwner::AutoExitCountdown() {
    // The countdown window is not there yet: the countdown runs out at once, as it does
    // silently with "/NS".
    return true;
}

void TMTOwner::RefreshCalendarIfDateChanged() {
    // Redrawing after a day change needs the calendar; nothing to refresh without it.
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
}

void TMTOwner::FormCloseQuery() {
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
