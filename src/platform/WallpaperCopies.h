#pragma once
// Desktops that remember a wallpaper by its file name show their cached picture when the
// same name is set again. They are handed a fresh name for every change: a link to the
// composed file (or a copy where links cannot be made) in the program's own writable
// folder. A record of ours lists every name made there and which desktops may still name
// it in their settings; a name is removed only when none does, so a desktop never starts
// (at the next login) on a file that is gone. The picture's own folder is never written.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace muralto {

class WallpaperCopies {
public:
    // The files a desktop's settings name now; nullopt when they cannot be read.
    using ReadBack = std::function<std::optional<std::vector<std::string>>()>;
    // `desktop` names the desktop in the record (a word without spaces); `readBack`, where
    // the desktop can be asked, tells what its settings name before names are removed.
    explicit WallpaperCopies(std::string desktop, ReadBack readBack = {});

    // A new name for the file's present content in the writable folder,
    // "Wallpaper-<n>.<ext>", entered in the record as this desktop's before it is handed
    // over. Names no desktop names any more are removed first.
    std::string FreshName(const std::string& path);
    // The same for bytes made for this desktop (a picture spanning its monitors).
    std::string FreshFile(std::string_view bytes, const std::string& extension);
    // The desktop shows `fresh` everywhere: its settings name no other name of ours.
    void ShownEverywhere(const std::string& fresh);
    // The desktop did not take `fresh` everywhere; read back, its settings name `named`
    // (nullopt: unknown, all it was handed stays). `fresh` stays too, as the desktop may
    // still store it.
    void NotShownEverywhere(const std::string& fresh,
                            const std::optional<std::vector<std::string>>& named);
    // The desktop was never told of `fresh` (it could not be reached): it goes at once.
    void NeverHandedOver(const std::string& fresh);

private:
    std::string desktop_;
    ReadBack readBack_;
};

} // namespace muralto
