/*
 * Loads effect libraries, the files with the "egl" extension, from a list of folders, skipping any
 * file whose name was already loaded from an earlier folder. It then registers each library's
 * effects into one flat table, asking GETLIBINFO for a count and display names and INDEXOFNAME for
 * export names. RunEffect hands a clone of the bitmap to the effect's entry point, reports
 * progress through a thread-local trampoline, and keeps whatever valid bitmap comes back.
 * Libraries that fail registration are erased.
 */
#include "EffectLib.h"

#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstring>

namespace muralto {

namespace {

// The host's text buffer, read as stored text.
class TextBuffer : public LibraryTextBuffer {
public:
    std::string Text() const { return FromStored(Bytes()); }
};

// The library being called, for the progress trampoline.
thread_local TEffectLibrary* calling = nullptr;

// Forwards the percent to the library running an effect on this thread; the library's abort flag
// becomes -1 when the handler asks to abort, otherwise 0. The return value is always 0.
int32_t Progress(int32_t percent, int32_t* abortFlag) {
    bool abort = false;
    if (calling && calling->OnProgress)
        calling->OnProgress(uint16_t(percent), abort);
    if (abortFlag)
        *abortFlag = abort ? -1 : 0;
    return 0;
}

} // namespace

TEffectLibrary::TEffectLibrary() : TEffectLibrary({ProgramFolder(), SystemFolder()}) {}

TEffectLibrary::TEffectLibrary(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        ScanFolder(folder);
    RegisterEffects();
}

void TEffectLibrary::ScanFolder(const std::string& given) {
    // A trailing slash is added so that folder + entry.name forms a path: "/usr/lib" becomes
    // "/usr/lib/", while an empty string stays empty.
    const std::string folder = given.empty() || given.back() == '/' ? given : given + "/";
    std::vector<std::string> paths;
    for (const FolderEntry& entry : ListFolder(folder)) {
        // Subfolders are skipped, and the extension check ignores ASCII case, so "FX.EGL" counts
        // too.
        if (entry.folder || !SameTextAscii(ExtensionOf(entry.name), "egl"))
            continue;
        // A library of the same file name was found first, in an earlier folder.
        const bool loaded =
            std::any_of(libraries_.begin(), libraries_.end(),
                        [&](const Library& l) { return NameOf(l.module->Path()) == entry.name; });
        if (!loaded)
            paths.push_back(folder + entry.name);
    }
    // This only loads; the effects are registered later by RegisterEffects, which the constructor
    // calls after every folder has been scanned.
    LoadLibraries(paths);
}

void TEffectLibrary::LoadLibraries(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::string why;
        // A file that fails to open is simply not kept, and its reason in `why` goes unused.
        if (auto module = SharedLibrary::Open(path, why))
            libraries_.push_back({std::move(module), false});
    }
}

bool TEffectLibrary::Register(Library& library) {
    const SharedLibrary& module = *library.module;
    const auto info = reinterpret_cast<EglGetLibInfo>(module.Symbol("GETLIBINFO"));
    const auto exportOf = reinterpret_cast<EglIndexOfName>(module.Symbol("INDEXOFNAME"));
    // GETLIBINFO kind 0 must answer 0 as a handshake; otherwise Register fails and RegisterEffects
    // erases the library.
    if (!info || !exportOf || info(0, nullptr, 0) != 0)
        return false;
    // Kind 2 gives the effect count. More than kMaxEffects rejects the whole library, while a
    // count of zero or less registers it with no effects.
    const int32_t count = info(2, nullptr, 0);
    if (count > kMaxEffects)
        return false;
    // Effects are numbered from 1, and the display name of effect k is info kind k + 2, so effect
    // 1's name is kind 3. Each buffer allows 255 characters.
    for (int32_t k = 1; k <= count; ++k) {
        TextBuffer display, exported;
        info(k + 2, display.Data(), 255);
        exportOf(k, exported.Data(), 255);
        const std::string exportName = exported.Text();
        void* entry = exportName.empty() ? nullptr : module.Symbol(exportName.c_str());
        if (!entry)
            continue; // an effect without its function is left out, name and all
        effects_.push_back(
            {display.Text(), exportName, reinterpret_cast<EglEffect>(entry), &module});
        // OnChange fires once for each effect added, not once per library.
        if (OnChange)
            OnChange(*this);
    }
    return true;
}

void TEffectLibrary::RegisterEffects() {
    // i advances only when the library stays; after an erase, the next library shifts into slot i.
    for (size_t i = 0; i < libraries_.size();) {
        Library& library = libraries_[i];
        if (library.registered) {
            ++i;
            continue;
        }
        library.registered = true;
        if (Register(library))
            ++i;
        else
            libraries_.erase(libraries_.begin() + long(i));
    }
}

void TEffectLibrary::DropMissing() {
    // Only effects with a null entry are removed, and the rest keep their order.
    effects_.erase(std::remove_if(effects_.begin(), effects_.end(),
                                  [](const Effect& e) { return e.entry == nullptr; }),
                   effects_.end());
}

void TEffectLibrary::UnloadAll() {
    // Effects go first because each one holds a pointer to its library's module and a function
    // inside it.
    effects_.clear();
    libraries_.clear();
}

std::string TEffectLibrary::LibraryTitle(int index) const {
    const SharedLibrary& module = *libraries_.at(size_t(index)).module;
    const auto info = reinterpret_cast<EglGetLibInfo>(module.Symbol("GETLIBINFO"));
    if (!info)
        return {};
    TextBuffer text;
    info(1, text.Data(), 255);
    return text.Text();
}

std::string TEffectLibrary::LibraryPath(int index) const {
    return libraries_.at(size_t(index)).module->Path();
}

std::string TEffectLibrary::EffectName(int index) const {
    return effects_.at(size_t(index)).name;
}

std::string TEffectLibrary::EffectExportName(int index) const {
    return effects_.at(size_t(index)).exportName;
}

std::string TEffectLibrary::EffectLibraryPath(int index) const {
    return effects_.at(size_t(index)).library->Path();
}

// This is a linear search where the first match wins. A display name shared by two libraries
// therefore resolves to the one registered first; with the default constructor, that is the one in
// the program folder.
int TEffectLibrary::IndexOfEffect(const std::string& name) const {
    for (size_t i = 0; i < effects_.size(); ++i)
        if (SameTextAscii(effects_[i].name, name))
            return int(i);
    return -1;
}

void TEffectLibrary::RunEffect(int index, BitmapPtr& bitmap) {
    if (index < 0 || index >= EffectCount())
        throw EListError("リストのインデックスが範囲を超えています (" + std::to_string(index) +
                         ")");
    // The index is checked before the bitmap, so a bad index throws even for an empty bitmap, and
    // an empty bitmap is otherwise left alone.
    if (!bitmap)
        return;
    const Effect& effect = effects_[size_t(index)];
    // The library takes over a copy, so whatever it does with it or hands back, the
    // picture stays valid until a bitmap of ours comes back.
    MTBitmap* handle = mtgdi_clone(bitmap.get());
    if (!handle)
        throw Exception("エフェクトの画像を用意できません（メモリ不足）。");
    // The previous value is restored afterwards, so a run nested on the same thread gives progress
    // back to the outer library.
    TEffectLibrary* const previous = calling;
    calling = this;
    // The progress callback is passed only while OnProgress is set.
    const int32_t result = effect.entry(nullptr, &handle, OnProgress ? Progress : nullptr);
    calling = previous;
    // The picture is replaced only when the returned handle is a bitmap; otherwise the caller's
    // bitmap stays as it was.
    if (mtgdi_is_bitmap(handle))
        bitmap.reset(handle);
    // The result is checked after the handle is taken back, so a failing effect's picture is kept
    // even though the call then throws.
    if (result == EGL_FAILED) {
        std::string message = "エフェクト「" + effect.name + "」が失敗しました";
        if (const auto lastError =
                reinterpret_cast<EglLastError>(effect.library->Symbol("GETLASTERROR"))) {
            TextBuffer text;
            lastError(text.Data(), 255);
            if (!text.Text().empty())
                message += ": " + text.Text();
        }
        throw EEffectError(message);
    }
}

void TEffectLibrary::RunEffectByName(const std::string& name, BitmapPtr& bitmap) {
    // An unknown name does nothing.
    const int index = IndexOfEffect(name);
    if (index >= 0)
        RunEffect(index, bitmap);
}

} // namespace muralto
