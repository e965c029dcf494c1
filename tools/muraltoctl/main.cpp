#include "Commands.h"
#include "Tool.h"
#include "core/DataState.h"
#include "platform/Memory.h"
#include "platform/Paths.h"
#include "platform/SharedLibrary.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

// Beside this program: the picture commands, with the graphical libraries that the data
// commands, run here, never load.
const char* const kPictureModule = "muraltoctl-pictures.so";

int RunPictureModule(int argc, char** argv) {
    const std::string path = muralto::ProgramFolder() + kPictureModule;
    std::string why = "no entry point";
    // Never unloaded: what the module made, and the libraries it brought, live until the
    // process ends.
    static muralto::SharedLibrary* const module = muralto::SharedLibrary::Open(path, why).release();
    using Entry = int (*)(int, char**);
    const auto entry =
        module ? reinterpret_cast<Entry>(module->Symbol("MuraltoctlPictures")) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "muraltoctl: the picture commands cannot be loaded from %s: %s\n",
                     path.c_str(), why.c_str());
        return 1;
    }
    return entry(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    muralto::ReuseFreedMemory(); // the process ends after one command
    muraltoctl::FilterQtMessages();
    const muraltoctl::Arguments args(argv + 1, argv + argc);
    if (muraltoctl::RunsInPictureModule(args))
        return RunPictureModule(argc, argv);
    // Qt would take arguments such as "--plugin" for itself: it sees only the program name.
    int qtArgc = 1;
    QCoreApplication application(qtArgc, argv);
    return muraltoctl::RunTool(args, [] { return std::make_shared<muralto::TDataState>(); });
}
