#include "ProgramEntry.h"

#include "ChangePipeline.h"
#include "CmdParam.h"
#include "DataFiles.h"
#include "InstanceCheck.h"
#include "ProgramState.h"
#include "Unit1.h"
#include "buffer/ExtReg.h"
#include "buffer/MWBuf.h"
#include "desktop/DeskTop.h"
#include "platform/DesktopChoice.h"
#include "platform/DesktopServices.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/FolderListing.h"
#include "platform/Memory.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Signals.h"
#include "platform/SingleInstance.h"
#include "script/CofComp.h"
#include "settings/Options.h"
#include "settings/UserEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace muralto {

namespace {

TMTOwner* runningOwner = nullptr;

// Qt ends the process with exit() when its X server goes away (a logout that killed the
// display first): the data is saved on the way out, without touching any window.
void SaveWhenDisplayLost() {
    if (runningOwner)
        runningOwner->SaveWithoutDisplay();
}

// The scripts of "/COF" (when the file exists) and then "/LIB" (when it is a launcher of
// ours): only "LOGINUSER" acts, then the option lines join the command line. True when a
// script ran.
bool RunEarlyScriptPass() {
    const TCommandOptions& options = CommandOptions();
    std::vector<TCommandScript> scripts;
    if (!options.ScriptFile.empty()) {
        TCommandScript script;
        if (script.LoadScript(options.ScriptFile))
            scripts.push_back(std::move(script));
    }
    if (!options.LauncherFile.empty()) {
        TCommandScript script;
        std::string why;
        if (ReadLauncherScript(options.LauncherFile, script, why))
            scripts.push_back(std::move(script));
        else
            std::fprintf(stderr, "muralto: %s; no script\n", why.c_str());
    }
    for (TCommandScript& script : scripts) {
        script.SetHandler(smLoginUser, [](const std::string& group) { LoginUser(group); });
        script.Execute();
        script.ApplyOptions([](const std::string& line) { ParamOption().AddParam(line); });
    }
    return !scripts.empty();
}

// The run, with the application made; everything of the run is saved, closed and gone
// when it returns.
int RunWithApplication(int argc, char** argv) {
    TProgramState state;
    UseSessionDesktop();
    ParamOption() = TParamOption::FromMain(argc, argv);
    CommandOptions() = ReadCommandOptions(ParamOption());
    DeskTop().SpiFlags = CommandOptions().SpiFlags;
    Pipeline().WaitForSound = CommandOptions().WaitForSound;
    // A silent automatic exit shows no window at all: its messages go to standard error.
    const bool silent = CommandOptions().NoStartupWindows && CommandOptions().AutoExit;
    if (!silent)
        UseDesktopServices();

    // The early pass of a start-up script: its group is chosen and its option lines count
    // from here on. A damaged script ends the program with what is wrong.
    try {
        if (RunEarlyScriptPass())
            CommandOptions() = ReadCommandOptions(ParamOption());
    } catch (const std::exception& e) {
        Platform().prompt->ShowError(e.what());
        return 1;
    }

    if (!CheckSingleInstance(CommandOptions().SkipInstanceCheck))
        return 0;
    // Listening before the data start-up: a second start meanwhile finds this one.
    InstanceWindow window;
    window.Listen();
    // A first start that stays on the desktop asks for the first group; an automatic run
    // makes "Default", as the command-line tool does, and never waits for a person.
    std::function<void(TSetting&)> askForGroup;
    if (!CommandOptions().AutoExit)
        askForGroup = [](TSetting& s) { CreateGroup(s); };
    ReuseFreedMemory(); // the data load and the first windows fault far fewer pages in
    const bool failed = !DataStartup(askForGroup).empty();
    if (Setting().LoadAborted) {
        ReleaseSingleInstance();
        return failed ? 1 : 0;
    }
    TMTOwner owner(window);
    runningOwner = &owner;
    static const bool saveRegistered = std::atexit(SaveWhenDisplayLost) == 0;
    (void)saveRegistered;
    owner.FormCreate();
    EndBulkLoad(); // the data file as read, and the start-up's windows, go back
    // A signal that came before the loop runs ends the run as one during it would.
    int status = owner.Terminated() || TerminationRequested() ? 0 : QApplication::exec();
    owner.FormCloseQuery();
    owner.FormDestroy();
    runningOwner = nullptr;
    if (owner.StartFailed())
        status = 1;
    return status;
}

} // namespace

int RunProgram(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(CommandLineHelp().c_str(), stdout);
            return 0;
        }
    GiveBackLargeBlocks(); // the pictures of one change are not kept until the next
    // Without a display named the program runs on Qt's off-screen platform; a display
    // named that cannot be opened ends it here, before anything was read or written.
    if (const std::string why = PrepareDisplayPlatform(); !why.empty()) {
        std::fprintf(stderr, "muralto: no display could be opened: %s\n", why.c_str());
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Muralto");
    QApplication::setQuitOnLastWindowClosed(false);
    const int status = RunWithApplication(argc, argv);
    // Qt's own teardown is left out: it would load the font configuration only to release
    // it (a run that drew no text never loaded it), tens of milliseconds of an automatic
    // change. The settings database is closed, so its log is folded back in.
    CloseSettingsRegistry();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace muralto
