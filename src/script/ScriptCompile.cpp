/*
 * Builds launchers by writing the embedded launcher bytes followed by a parsed script's compiled
 * stream, and reads such a script back by finding the launcher mark in a file's head. The mark's
 * fields give the launcher format and the offset where the compiled script begins. Two mark texts
 * are recognised: the first format carries only the offset, the current one a format number before
 * it.
 */
#include "ScriptCompile.h"

#include "RunFile.h"
#include "base/ComponentStream.h"
#include "base/LauncherMark.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <cstring>

namespace muralto {

namespace {

// A launcher with a script is small; anything far larger is no launcher of ours.
constexpr size_t kMaxLauncherBytes = 64u << 20;

// Reads four bytes in the host's byte order; callers check beforehand that at plus four lies
// within bytes.
uint32_t ReadUint32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

} // namespace

std::string ScriptMissing(const std::string& script) {
    return script + "\r\nは存在しません。";
}

std::string CompileScript(const std::string& script, const std::string& output) {
    if (!FileExists(script))
        throw Exception(ScriptMissing(script));
    if (SameFile(script, output))
        throw Exception(output + "\r\nはソースファイルです。別の作成ファイルを指定して下さい。");
    // The script is read before the output is touched.
    TCommandScript parsed;
    // A script without the header still compiles, to an empty container, and the warning below
    // reports it.
    const bool hasHeader = parsed.LoadScript(script);
    TMemoryStream compiled;
    parsed.SaveCompiled(compiled);
    // The output is the launcher's bytes followed directly by the compiled script, made
    // executable.
    WriteFileAtomically(output, {RunFileBytes(), compiled.Bytes()}, 0755);
    if (!hasHeader)
        return "スクリプトの先頭に \"#\"、\"#MURALTO\"、\"#\" の3行がないため、"
               "コマンドのない空のスクリプトとしてコンパイルしました。";
    return {};
}

std::optional<size_t> LauncherScriptStart(std::string_view file, std::string& why) {
    // The launcher comes first, so the first mark is the launcher's own, whatever text the
    // script after it holds.
    const size_t current = file.find(kLauncherMarkText);
    const size_t first = file.find(kFirstLauncherMarkText);
    if (current == std::string_view::npos && first == std::string_view::npos) {
        why = "carries no launcher mark: it is not a launcher made by Muralto";
        return std::nullopt;
    }
    // A missing mark is npos, the largest value, so whichever mark exists wins; when both exist,
    // the earlier one decides the format.
    const bool firstFormat = first < current;
    const size_t fields = (firstFormat ? first : current) + kLauncherMarkTextSize;
    // The first format has one four-byte offset after its mark text, the current one a four-byte
    // format and then the offset; e.g. a current mark whose fields start at 116 needs the file to
    // reach 124.
    const size_t end = fields + (firstFormat ? 4 : 8);
    if (end > file.size()) {
        why = "has a damaged launcher mark";
        return std::nullopt;
    }
    const uint32_t format = firstFormat ? 1 : ReadUint32(file, fields);
    const uint32_t length = ReadUint32(file, firstFormat ? fields : fields + 4);
    if (format > kLauncherFormat) {
        why = "is a launcher of format " + std::to_string(format) +
              ", newer than this Muralto reads (up to " + std::to_string(kLauncherFormat) + ")";
        return std::nullopt;
    }
    // The length is where the script starts, so it must lie past the mark's fields and within the
    // file.
    if (format == 0 || length < end || length > file.size()) {
        why = "has a damaged launcher mark";
        return std::nullopt;
    }
    return length;
}

bool ReadLauncherScript(const std::string& launcher, TCommandScript& script, std::string& why) {
    const FileStamp stamp = StampOf(launcher);
    if (!stamp.exists) {
        why = launcher + " is not there";
        return false;
    }
    // The size is checked from the file's stamp before anything is read.
    if (stamp.size > kMaxLauncherBytes) {
        why = launcher + " is too large for a launcher";
        return false;
    }
    std::string bytes;
    try {
        bytes = ReadWholeFile(launcher);
    } catch (const FileError& e) {
        why = e.what();
        return false;
    }
    const std::optional<size_t> start = LauncherScriptStart(bytes, why);
    if (!start) {
        why = launcher + " " + why;
        return false;
    }
    TMemoryStream stream(std::move(bytes));
    stream.Seek(*start);
    script.LoadCompiled(stream);
    return true;
}

std::string LauncherNameFor(const std::string& script) {
    const size_t slash = script.rfind('/');
    const size_t dot = script.rfind('.');
    // The dot must follow the last slash by more than one character, so "a/.rc" and "a.b/c" get
    // ".launcher" appended while "a/b.txt" becomes "a/b".
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)
               ? script.substr(0, dot)
               : script + ".launcher";
}

} // namespace muralto
