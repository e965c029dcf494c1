#pragma once
// One wallpaper change: the chosen picture is loaded, shaped, decorated and written as the
// wallpaper bitmap, which is then handed to the desktop. The decorations and effects are
// reached through small interfaces; a part that is absent draws or runs nothing.
#include "buffer/DataInf.h"
#include "compose/ChangeParts.h"
#include "compose/MWGraphic.h"

#include <array>
#include <functional>
#include <string>

namespace muralto {

// Modes of a change: 0 set and play, 1 set without sound, -1 only write the bitmap.
enum TChangeMode { cmChange = 0, cmSilent = 1, cmRenderOnly = -1 };

class TChangePipeline {
public:
    // Where the finished wallpaper is written: "Wallpaper.bmp" in the program folder.
    static std::string WallpaperPath();

    // Makes the file the wallpaper. A file that is not registered is replaced by the next
    // one of the buffer; a picture that cannot be read is unregistered (unless it was
    // written in the last few seconds: it may still be arriving) and the next file is
    // tried, always in the caller's mode. True when a wallpaper was made.
    bool MakeWallpaper(const std::string& fileName, int mode);
    // The timer's, tray's and command's change: never raises. Guarded, it does nothing
    // while a screen saver runs or a window is maximised, when the options say so. True
    // when a wallpaper was made; why, when given, is told why not.
    bool ChangeWallpaper(bool guarded, std::string* why = nullptr);

    // Builds the finished wallpaper bitmap of one picture with the given attributes (the
    // load and shaping steps, decorations and effects). False when the picture could not
    // be read; nothing is unregistered here.
    bool Compose(const std::string& fileName, TDataInf& data, BitmapPtr& image);
    // The same for a given context (its file name is the picture's).
    bool Compose(TDataInf& data, BitmapPtr& image, const TChangeContext& context);
    // The size of the picture the last Compose read, before any scaling.
    ScreenSize PictureSize() const { return pictureSize_; }
    void ApplyEffects(BitmapPtr& bitmap, const TDataInf& data);
    // Whether ApplyEffects would change anything for this file.
    bool EffectsWouldRun(const TDataInf& data) const;
    bool DecorationAvailable(TPatternKind kind, const TDataInf& data) const;
    // Whether any decoration would be drawn on this file.
    bool DecorationsWanted(const TDataInf& data) const;

    // The decoration lists by kind (pkCalendar, pkFileName, pkDate).
    std::array<TDecorationList*, kDecorationKindCount> Decorations{nullptr, nullptr, nullptr};
    // "/S": each change sound is played to its end before the change returns.
    bool WaitForSound = false;
    TEffectRunner* Effects = nullptr;

private:
    void DrawDecoration(TPatternKind kind, const TDataInf& data, BitmapPtr& image,
                        const TChangeContext& context);
    void Publish(const MTBitmap* image, const TDataInf& data, int mode);
    // The part of the picture the screen will show when the picture is not resized, where
    // the rest can be left out while it decodes; null when every pixel may count.
    std::function<bool(int, int, TPictureRect&)> VisiblePart(const TDataInf& data,
                                                             const TChangeContext& context) const;
    // Why the last picture Compose could not load was unreadable.
    std::string lastLoadError_;
    ScreenSize pictureSize_;
};

// 0 tile, 1 centre; a random show style draws its own placement.
int PlacementOf(int showStyle);
// The transparent colour by the file's TransPos: a corner pixel of the picture as it is
// now, or its TransparentColor.
TColor TransparentKey(const MTBitmap* image, const TDataInf& data);

// The pipeline of the run.
TChangePipeline& Pipeline();

} // namespace muralto
