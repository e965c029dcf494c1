/*
 * Checks, compiles and dumps command scripts. Check and dump both end in PrintScript, which lists
 * each item's command word and parameters and then the option lines; check reads a script's text,
 * dump a compiled one, bare or inside a launcher. Compile turns a text script into its compiled
 * file.
 */
#include "ScriptCommands.h"

#include "PictureSupport.h"
#include "base/ComponentStream.h"
#include "platform/Files.h"
#include "script/ScriptCompile.h"

#include <cstdio>

using namespace muralto;

namespace muraltoctl {

namespace {

// One item a line: the command word, a tab, the parameters separated by tabs; then each
// option line as "option", a tab, the line.
void PrintScript(const TCommandScript& script) {
    for (const TScriptItem& item : script.Container().Collection) {
        // Methods out of range or equal to smNone print as "(none)" instead of a word.
        std::string line = item.Method < kScriptMethods && item.Method != smNone
                               ? CommandWord(item.Method)
                               : "(none)";
        for (const std::string& param : item.Param)
            line += "\t" + param;
        std::printf("%s\n", line.c_str());
    }
    for (const std::string& option : script.Container().Commands)
        std::printf("option\t%s\n", option.c_str());
}

} // namespace

int ScriptCheck(const Arguments& args) {
    RequireArguments(args, 1, "script check FILE");
    TCommandScript script;
    // A false load fails the command with what the loader ignored.
    if (!script.LoadScript(args[0]))
        throw UserError(args[0] + ": ignored: " + script.Ignored());
    PrintScript(script);
    return 0;
}

int ScriptCompile(const Arguments& args) {
    // Only the exact order FILE -o OUT is accepted.
    if (args.size() != 3 || args[1] != "-o")
        throw UserError("usage: muraltoctl script compile FILE -o OUT");
    try {
        const std::string warning = CompileScript(args[0], args[2]);
        // The warning's own text is not printed; any non-empty warning means the header lines were
        // missing.
        if (!warning.empty())
            std::fprintf(stderr,
                         "muraltoctl: %s: compiled to an empty script: it lacks the "
                         "header lines \"#\", \"#MURALTO\", \"#\"\n",
                         args[0].c_str());
    } catch (const FileError& e) {
        // File errors keep their message; other errors are squeezed onto one line.
        throw UserError(e.what());
    } catch (const Exception& e) {
        throw UserError(OneLine(e.what()));
    }
    return 0;
}

int ScriptDump(const Arguments& args) {
    RequireArguments(args, 1, "script dump FILE");
    std::string bytes;
    try {
        bytes = ReadWholeFile(args[0]);
    } catch (const FileError& e) {
        throw UserError(e.what());
    }
    // A bare compiled form begins with its signature; a launcher's where its mark says.
    size_t start = 0;
    // Otherwise the bytes are taken as a launcher, and LauncherScriptStart finds the offset of the
    // compiled script or says why it cannot.
    if (!bytes.starts_with("TPF0")) {
        std::string why;
        const std::optional<size_t> found = LauncherScriptStart(bytes, why);
        if (!found)
            throw UserError(args[0] + " " + why);
        start = *found;
    }
    TMemoryStream stream(std::move(bytes));
    // Loading starts at the compiled form, skipping any launcher bytes before it.
    stream.Seek(start);
    TCommandScript script;
    try {
        script.LoadCompiled(stream);
    } catch (const EStreamFormat& e) {
        throw UserError(args[0] + ": " + e.what());
    }
    PrintScript(script);
    return 0;
}

} // namespace muraltoctl
