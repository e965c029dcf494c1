/*
 * Lists the effect libraries and their effects, and runs one effect, or one effect pattern from
 * the group's run list, on a picture file. Both commands go through EffectList: its library
 * answers which effects exist, the list itself which patterns exist. The picture is read with
 * LoadOrExplain, changed in place and written with WritePicture.
 */
#include "EffectCommands.h"

#include "PictureSupport.h"
#include "compose/MWGraphic.h"
#include "effects/EffectList.h"

#include <cstdio>

namespace muraltoctl {

using namespace muralto;

// Library lines come first, then effect lines, each tab-separated and led by a word that tells the
// two apart.
int Effects(const Arguments& args) {
    if (!args.empty())
        throw UserError("effects takes no arguments");
    TEffectLibrary& library = EffectList().Library();
    for (int i = 0; i < library.LibraryCount(); ++i)
        std::printf("library\t%s\t%s\n", library.LibraryTitle(i).c_str(),
                    library.LibraryPath(i).c_str());
    for (int i = 0; i < library.EffectCount(); ++i)
        std::printf("effect\t%s\t%s\t%s\n", library.EffectName(i).c_str(),
                    library.EffectExportName(i).c_str(), library.EffectLibraryPath(i).c_str());
    return 0;
}

int RunEffectCommand(const Arguments& args) {
    const char* usage = "effect NAME|--pattern NAME PICTURE -o OUT.bmp|OUT.png";
    std::string name, input, output;
    bool pattern = false;
    // Bare words fill NAME and then PICTURE; --pattern sets NAME itself, so the next bare word is
    // taken as PICTURE.
    for (size_t i = 0; i < args.size(); ++i) {
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UserError(args[i] + " needs a value");
            return args[++i];
        };
        if (args[i] == "-o" || args[i] == "--output") {
            output = value();
        } else if (args[i] == "--pattern") {
            pattern = true;
            name = value();
        } else if (name.empty()) {
            name = args[i];
        } else if (input.empty()) {
            input = args[i];
        } else {
            throw UserError("unexpected argument: " + args[i]);
        }
    }
    if (name.empty() || input.empty() || output.empty())
        throw UserError(std::string("usage: muraltoctl ") + usage);
    // Only pattern runs need the group's data; plain effects come from the library alone.
    if (pattern)
        OpenPictureData(true, DataUse::Read); // the patterns are the group's
    TEffectList& list = EffectList();
    // Patterns are looked up by name in the run list, plain effects in the library.
    if (pattern ? list.IndexOfName(name) < 0 : list.Library().IndexOfEffect(name) < 0)
        throw UserError(std::string(pattern ? "no effect pattern named " : "no effect named ") +
                        name + "; see muraltoctl " +
                        (pattern ? "patterns list effect" : "effects"));
    BitmapPtr bitmap = LoadOrExplain(TGraphicServer(), input);
    try {
        if (pattern)
            list.RunPatternByName(name, bitmap);
        else
            list.RunEffectByName(name, bitmap);
    } catch (const Exception& e) {
        // Errors from running the effect become user errors with the same text.
        throw UserError(e.what());
    }
    WritePicture(bitmap.get(), output);
    return 0;
}

} // namespace muraltoctl
