/*
 * Runs the picture commands: loading a picture through the plug-ins, reducing it, rendering a
 * wallpaper as the program would, listing plug-ins, reporting the desktop, setting the wallpaper,
 * and the next, quit and show requests to a running Muralto. Load, reduce and render share
 * ParseJob, which reads PICTURE, -o OUT and, for render only, the virtual-desktop options, and
 * checks those sizes before any file is read. Next, Quit and Show first ask the running instance
 * through Ask; Next falls back to changing the wallpaper here, holding the group's data while it
 * does.
 */
#include "PictureCommands.h"

#include "PictureSupport.h"

#include "base/Numbers.h"
#include "buffer/DataInfKeys.h"
#include "buffer/MWBuf.h"
#include "compose/MWGraphic.h"
#include "core/ChangePipeline.h"
#include "core/CmdParam.h"
#include "core/DataFiles.h"
#include "desktop/DeskTop.h"
#include "platform/DesktopChoice.h"
#include "platform/Files.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/Signals.h"
#include "platform/SingleInstance.h"
#include "platform/Text.h"
#include "settings/Options.h"
#include "settings/QXReg.h"
#include "sources/PluginPictures.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace muraltoctl {

using namespace muralto;

namespace {

// The parsed words of a picture command; screen and workArea stay empty unless the virtual-desktop
// options were allowed and given.
struct PictureJob {
    std::string input, output, screen, workArea;
    bool png = false;
};

// Only with virtualDesktop are --screen, --workarea and --png recognised; otherwise they are
// unexpected arguments. The first word not starting with '-' is the picture, and any later one is
// an error.
PictureJob ParseJob(const Arguments& args, const char* usage, bool virtualDesktop) {
    PictureJob job;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word and advances i, so "-o out.bmp" consumes both words.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UserError(a + " needs a value");
            return args[++i];
        };
        if (a == "-o" || a == "--output")
            job.output = value();
        else if (virtualDesktop && a == "--screen")
            job.screen = value();
        else if (virtualDesktop && a == "--workarea")
            job.workArea = value();
        else if (virtualDesktop && a == "--png")
            job.png = true;
        else if (job.input.empty() && (a.empty() || a[0] != '-'))
            job.input = a;
        else
            throw UserError("unexpected argument: " + a);
    }
    if (job.input.empty() || job.output.empty())
        throw UserError(std::string("usage: muraltoctl ") + usage);
    // Throws for a malformed --screen or --workarea, or for --workarea alone; the returned context
    // is discarded.
    CommandContext(job.screen, job.workArea); // refuses bad sizes before any work
    return job;
}

// The loaded plug-in whose file is NAME, with or without its ".spi".
TSPI& PluginNamed(const std::string& name) {
    // Loading first gives the list its plug-ins; the first match wins, comparing only the file
    // name without its folder.
    TSPIs& host = LoadPictureLoaders();
    for (int i = 0; i < host.Count(); ++i) {
        const std::string file =
            std::filesystem::path(host.Items(i).ModuleFileName()).filename().string();
        // Both "foo" and "foo.spi" match a module file named foo.spi.
        if (file == name || file == name + ".spi")
            return host.Items(i);
    }
    throw UserError("no loaded plug-in named " + name + " (see muraltoctl plugins)");
}

// Reads a picture through one chosen plug-in instead of the program's choice; a missing file and a
// nonzero result from ReadThroughPlugins are user errors, the latter with its reason.
BitmapPtr LoadWithPlugin(const std::string& input, const std::string& pluginName) {
    TSPI& plugin = PluginNamed(pluginName);
    const std::string path = Absolute(input);
    if (!FileExists(path))
        throw UserError("missing: " + input);
    BitmapPtr bitmap;
    std::string why;
    if (ReadThroughPlugins(path, bitmap, why, &plugin) != 0)
        throw UserError("unreadable: " + input + ": " + why);
    return bitmap;
}

} // namespace

// --plugin NAME is taken out first, since ParseJob would reject it; the rest must be PICTURE -o
// OUT.
int Load(const Arguments& args) {
    Arguments rest;
    std::string pluginName;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--plugin") {
            rest.push_back(args[i]);
        } else if (i + 1 < args.size()) {
            pluginName = args[++i];
        } else {
            throw UserError("--plugin needs a name");
        }
    }
    const PictureJob job = ParseJob(rest, "load PICTURE -o OUT.bmp|OUT.png [--plugin NAME]", false);
    TGraphicServer server;
    BitmapPtr bitmap = pluginName.empty() ? LoadOrExplain(server, job.input)
                                          : LoadWithPlugin(job.input, pluginName);
    // The picture is converted to 24 bits before writing, whatever depth the loader returned.
    server.ToBits24(bitmap);
    WritePicture(bitmap.get(), job.output);
    return 0;
}

// Loads a picture and runs FinishForDisplay on it with the desktop's geometry replaced by a
// default-constructed one; the result always goes to a bitmap file, whatever OUT ends with.
int Reduce(const Arguments& args) {
    const PictureJob job = ParseJob(args, "reduce PICTURE -o OUT.bmp", false);
    TChangeContext noCrop = CommandContext("", "");
    noCrop.geometry = DesktopGeometry{};
    const TGraphicServer server(noCrop);
    BitmapPtr bitmap = LoadOrExplain(server, job.input);
    server.FinishForDisplay(bitmap, false);
    SaveBitmapFile(bitmap.get(), job.output);
    return 0;
}

int Render(const Arguments& args) {
    const PictureJob job = ParseJob(
        args, "render PICTURE -o OUT.bmp [--screen WxH [--workarea X,Y,W,H]] [--png]", true);
    // Opens for reading without loading the plug-ins now; they are loaded when a picture first
    // needs them.
    OpenPictureData(false, DataUse::Read); // a JPEG needs no plug-in
    const std::string path = Absolute(job.input);
    // A picture registered in the wallpaper buffer is rendered with its stored entry; any other
    // file gets a temporary entry from the initial record, owned by unregistered and freed when
    // the command ends.
    TFileBuffer& buffer = WallpaperBuffer();
    const int index = buffer.IndexOf(path);
    std::unique_ptr<TDataInf> unregistered;
    TDataInf* data = index >= 0 ? buffer.Data(index) : nullptr;
    if (!data) {
        unregistered = std::make_unique<TDataInf>(&buffer, InitialDataInfRec());
        data = unregistered.get();
    }
    BitmapPtr image;
    // The context carries the virtual desktop when one was given, and the picture's path.
    if (!Pipeline().Compose(*data, image, CommandContext(job.screen, job.workArea, path))) {
        TGraphicServer server;
        // Loaded again only for the reason: LoadOrExplain throws "missing" or "unreadable" with
        // the loader's error, and if it succeeds the generic error below is thrown.
        LoadOrExplain(server, job.input); // says why
        throw UserError("unreadable: " + job.input);
    }
    SaveBitmapFile(image.get(), job.output);
    // The PNG goes beside the bitmap: "out.bmp" also yields "out.png", and "out" with no extension
    // yields "out.png".
    if (job.png) {
        const std::string png =
            job.output.substr(0, job.output.size() - ExtensionOf(job.output).size()) + "png";
        SavePngFile(image.get(), ExtensionOf(job.output).empty() ? job.output + ".png" : png);
    }
    return 0;
}

// One line per loaded plug-in: file, version, description, then its patterns, each followed by its
// format name in parentheses and joined by "; ".
int Plugins(const Arguments& args) {
    if (!args.empty())
        throw UserError("plugins takes no arguments");
    OpenSettings();
    TSPIs& host = LoadPictureLoaders();
    for (int i = 0; i < host.Count(); ++i) {
        const TSPI& p = host.Items(i);
        std::string formats;
        for (size_t k = 0; k < p.Patterns().size(); ++k)
            formats += (k ? "; " : "") + p.Patterns()[k] + " (" + p.FormatNames()[k] + ")";
        std::printf("%s\t%s\t%s\t%s\n", p.ModuleFileName().c_str(), p.Version().c_str(),
                    p.Description().c_str(), formats.c_str());
    }
    return 0;
}

// Reports what the session's desktop back-end sees, one "key<tab>value" line each; rectangles
// print as left,top,right,bottom.
int DesktopInfo(const Arguments& args) {
    if (!args.empty())
        throw UserError("desktop takes no arguments");
    TDeskTop& d = DeskTop();
    const DesktopGeometry g = d.Geometry();
    const TTaskBar bar = d.TaskBar();
    const ScreenRect r = bar.Rect();
    std::printf("backend\t%s\n", SessionDesktop().Name().c_str());
    std::printf("screen\t%dx%d\n", g.screen.width, g.screen.height);
    std::printf("work-area\t%d,%d,%d,%d\n", g.workArea.left, g.workArea.top, g.workArea.right,
                g.workArea.bottom);
    std::printf("task-bar\t%d,%d,%d,%d\n", r.left, r.top, r.right, r.bottom);
    std::printf("task-bar-edge\t%d\n", bar.BarEdge());
    std::printf("task-bar-takes-space\t%s\n", bar.BarTakesSpace() ? "yes" : "no");
    std::printf("colour-depth\t%d\n", d.GetColorDepth());
    // DesktopBusy is asked with 0 and with 1, printed under the two labels.
    std::printf("screen-saver\t%s\n", d.DesktopBusy(0) ? "yes" : "no");
    std::printf("maximized-window\t%s\n", d.DesktopBusy(1) ? "yes" : "no");
    return 0;
}

namespace {

// How long the running program may take to answer: a change waits for the data at most
// FileLock's time, then reads and draws its picture.
constexpr int kAnswerMs = FileLock::kDefaultWaitMs + 15000;
// How long "quit" waits for the program to save and end.
constexpr int kQuitMs = 10000;

// The running program's answer to a command, or an error that says why there is none;
// empty (reached false) when none runs.
InstanceAnswer Ask(const char* command) {
    // kAnswerMs bounds the wait for the answer: FileLock's default wait plus 15000 ms.
    InstanceAnswer answer = AskRunningInstance(command, 1000, kAnswerMs);
    // Reaching the program without an answer is an error; not reaching it is returned as it is, so
    // the caller can tell that none runs. The process number is named only when positive.
    if (answer.reached && !answer.answered)
        throw UserError("the running Muralto" +
                        (answer.process > 0 ? " (process " + std::to_string(answer.process) + ")"
                                            : std::string()) +
                        " did not answer within " + std::to_string(kAnswerMs / 1000) + " s");
    return answer;
}

// "busy WHY" and "failed WHY" are errors of the command.
void RequireOk(const InstanceAnswer& answer) {
    // Any other text fails the command, showing what follows its first word: "busy drawing" shows
    // "drawing", and a text without a space is shown whole.
    if (answer.text == "ok")
        return;
    const size_t space = answer.text.find(' ');
    throw UserError("the running Muralto did not change the wallpaper: " +
                    (space == std::string::npos ? answer.text : answer.text.substr(space + 1)));
}

} // namespace

// Asks the running program to change now; without one, the change is made here.
int Next(const Arguments& args) {
    if (!args.empty())
        throw UserError("next takes no arguments");
    // With a running program the change is made there, and this process opens no data.
    if (const InstanceAnswer answer = Ask("next"); answer.reached) {
        RequireOk(answer);
        std::printf("asked the running Muralto\n");
        return 0;
    }
    OpenPictureData(); // holds the group's data until the command ends
    bool changed = false;
    try {
        // GetNext picks the next picture from the buffer; an EAbort leaves changed false.
        changed = Pipeline().MakeWallpaper(WallpaperBuffer().GetNext(), cmChange);
    } catch (const EAbort&) {
    }
    // SaveAll runs on every path that gets here, before the error below is raised.
    SaveAll();
    if (!changed)
        throw UserError("no registered picture could be shown");
    // CurrentFile is the buffer's file after the change.
    std::printf("%s\n", WallpaperBuffer().CurrentFile.c_str());
    return 0;
}

int Quit(const Arguments& args) {
    if (!args.empty())
        throw UserError("quit takes no arguments");
    // Quit needs a running program, then waits for that process to end.
    const InstanceAnswer answer = Ask("quit");
    if (!answer.reached)
        throw UserError("Muralto is not running");
    // Waits at most kQuitMs for the process number taken from the answer.
    if (!WaitForProcessEnd(answer.process, kQuitMs))
        throw UserError("the running Muralto (process " + std::to_string(answer.process) +
                        ") was asked to end but still runs after " +
                        std::to_string(kQuitMs / 1000) + " s");
    return 0;
}

int Show(const Arguments& args) {
    if (!args.empty())
        throw UserError("show takes no arguments");
    // Only reaching the program matters; its answer text is not checked.
    if (!Ask("show").reached)
        throw UserError("Muralto is not running");
    return 0;
}

// Sets FILE as the wallpaper directly through the desktop back-end, without the group's data;
// --spi sets the back-end's SpiFlags first.
int SetWallpaper(const Arguments& args) {
    std::string file;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--spi") {
            if (i + 1 >= args.size())
                throw UserError("--spi needs a number");
            // As "/SPI" reads its value: 1 unless a decimal number follows.
            DeskTop().SpiFlags = int(ParseInteger(args[++i], INT_MIN, INT_MAX, 10).value_or(1));
        } else if (file.empty()) {
            file = args[i];
        } else {
            throw UserError("unexpected argument: " + args[i]);
        }
    }
    if (file.empty())
        throw UserError("usage: muraltoctl set-wallpaper FILE [--spi N]");
    // A relative path is resolved before both the check and the call.
    const std::string path = Absolute(file);
    if (!FileExists(path))
        throw UserError("no such file: " + file);
    const SetResult result = DeskTop().SetWallpaper(path);
    // A failure names the back-end; a success with a reason prints it as a note on stderr and
    // still returns 0.
    if (!result.ok)
        throw UserError(SessionDesktop().Name() + ": " + result.reason);
    if (!result.reason.empty())
        std::fprintf(stderr, "muraltoctl: note: %s\n", result.reason.c_str());
    return 0;
}

} // namespace muraltoctl
