#include "ScriptCompile.h"

#include "RunFile.h"
#include "base/ComponentStream.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SharedLibrary.h"

namespace muralto {

namespace {

// A launcher with a script is small; anything far larger is no launcher of ours.
constexpr size_t kMaxLauncherBytes = 64u << 20;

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
    const bool hasHeader = parsed.LoadScript(script);
    TMemoryStream compiled;
    parsed.SaveCompiled(compiled);
    WriteFileAtomically(output, {RunFileBytes(), compiled.Bytes()}, 0755);
    if (!hasHeader)
        return "スクリプトの先頭に \"#\"、\"#MURALTO\"、\"#\" の3行がないため、"
               "コマンドのない空のスクリプトとしてコンパイルしました。";
    return {};
}

bool ReadLauncherScript(const std::string& launcher, TCommandScript& script, std::string& why) {
    const std::string_view own = RunFileBytes();
    const std::string head = ReadFileHead(launcher, own.size());
    if (head.size() != own.size() || head != own) {
        why = launcher + " is not a launcher made by this Muralto";
        return false;
    }
    std::string error;
    const auto library = SharedLibrary::Open(launcher, error);
    if (!library) {
        why = launcher + " cannot be loaded: " + error;
        return false;
    }
    auto* getSize = reinterpret_cast<int (*)()>(library->Symbol("GetSize"));
    const int size = getSize ? getSize() : -1;
    if (size != int(own.size())) {
        why = launcher + " answers another size than its launcher's";
        return false;
    }
    std::string bytes = ReadWholeFile(launcher);
    if (bytes.size() > kMaxLauncherBytes) {
        why = launcher + " is too large for a launcher";
        return false;
    }
    TMemoryStream stream(std::move(bytes));
    stream.Seek(size_t(size));
    script.LoadCompiled(stream);
    return true;
}

std::string LauncherNameFor(const std::string& script) {
    const size_t slash = script.rfind('/');
    const size_t dot = script.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)
               ? script.substr(0, dot)
               : script + ".launcher";
}

} // namespace muralto
