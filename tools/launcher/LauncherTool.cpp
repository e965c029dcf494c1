// Build steps for the launcher: "patch FILE" writes the file's length into its mark, so
// that GetSize and every reader of launchers answer it; "embed FILE OUT.cpp" writes the file's
// bytes as the program's copy of the launcher.
#include "base/LauncherMark.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int Patch(const char* path) {
    std::string bytes = ReadAll(path);
    using muralto::LauncherMark;
    const std::string text = muralto::kLauncherMarkText;
    const size_t at = bytes.find(text);
    // The older mark's text too would be read as the launcher's own when it came first.
    if (at == std::string::npos || bytes.find(text, at + 1) != std::string::npos ||
        bytes.find(muralto::kFirstLauncherMarkText) != std::string::npos ||
        at + sizeof(LauncherMark) > bytes.size()) {
        std::fprintf(stderr, "%s: no single launcher mark\n", path);
        return 1;
    }
    const auto size = uint32_t(bytes.size());
    for (size_t i = 0; i < 4; ++i)
        bytes[at + offsetof(LauncherMark, length) + i] = char((size >> (8 * i)) & 0xFF);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), long(bytes.size()));
    return 0;
}

int Embed(const char* path, const char* out) {
    const std::string bytes = ReadAll(path);
    std::string text = "// Generated from the launcher by the build.\n"
                       "#include \"script/RunFile.h\"\n\n"
                       "namespace {\nconst unsigned char kBytes[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0)
            text += '\n';
        text += std::to_string(uint8_t(bytes[i]));
        text += ',';
    }
    text += "\n};\n}\n\nstd::string_view muralto::RunFileBytes() {\n"
            "    return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};\n}\n";
    std::ofstream(out, std::ios::binary | std::ios::trunc) << text;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "patch" && argc == 3)
        return Patch(argv[2]);
    if (mode == "embed" && argc == 4)
        return Embed(argv[2], argv[3]);
    std::fprintf(stderr, "usage: launcher_tool patch FILE | embed FILE OUT.cpp\n");
    return 2;
}
