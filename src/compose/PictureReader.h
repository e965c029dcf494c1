#pragma once
// Reading a picture file, the one way the program does it: the format found by the file's
// first bytes (or its extension), the format's decoder, built in or a plug-in's, and the
// rows made the size the job asks for while they decode, within the size limits, each
// failure said in words. The wallpaper, the thumbnails, the previews and muraltoctl all
// read here.
#include "Bitmaps.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace muralto {

// The formats pictures are read in: the built-in ones, then those the picture-loader
// plug-ins register. The program's state owner holds the table the program reads with;
// readers on several threads share it.
class TPictureFormats {
public:
    TPictureFormats();
    TPictureFormats(const TPictureFormats&) = delete;
    TPictureFormats& operator=(const TPictureFormats&) = delete;

    // The formats now, built-in ones first.
    std::vector<TPictureFormat> All() const;
    // Adds a format (an extension already there keeps its reader); for the plug-in host.
    void Register(const std::string& extension, const TPictureFormat& format);
    // Removes the plug-ins' formats again.
    void UnregisterPlugins();
    // Called once, when a picture's extension is first found without a reader, to register
    // the plug-ins' formats: a change to a JPEG or a bitmap loads none of them. Null
    // forgets a load not yet made.
    void LoadWhenNeeded(std::function<void()> load);
    // Makes a load put off now: called on the main thread before pictures are read on
    // others, so the plug-ins are never loaded from a worker.
    void LoadPending() const;
    // The reader of a file: its extension's, unless the file's first bytes say it is
    // another built-in format (a JPEG saved as ".bmp"); none when no format has the
    // extension.
    std::optional<TPictureFormat> ReaderFor(const std::string& fileName) const;

private:
    std::optional<TPictureFormat> Named(const std::string& upperExtension) const;
    mutable std::mutex mutex_;     // the table
    mutable std::mutex loadMutex_; // a put-off load, made once while readers wait
    std::vector<TPictureFormat> formats_;
    mutable std::function<void()> pending_;
};

// The table the program reads with: its state owner's, or the built-in formats alone
// where no program state was made.
const TPictureFormats& PictureFormats();
// The state owner's table, to register formats in; null when there is none.
TPictureFormats* InstalledPictureFormats();

// Reads a picture: lrLoaded and the bitmap, lrMissing (no name, or no such file), or
// lrUnreadable and why. Never raises.
TLoadResult ReadPicture(const std::string& fileName, const TLoadHint& hint, BitmapPtr& bitmap,
                        std::string& why);

// A picture fitted into a box, its aspect kept and never enlarged, as thumbnails and
// previews show it; a JPEG decodes at the smallest scale that still covers the box. Its
// own size comes back in width and height.
struct TBoxedPicture {
    TLoadResult result = lrMissing;
    BitmapPtr bitmap;
    int width = 0, height = 0;
    std::string why;
};
TBoxedPicture ReadPictureInBox(const std::string& fileName, int boxWidth, int boxHeight,
                               int quality = 1);

} // namespace muralto
