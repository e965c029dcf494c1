#include "ChangePipeline.h"

#include "decor/DecorKinds.h"

#include "base/Current.h"

#include "decor/OptList.h"
#include "effects/EffectList.h"

#include "base/Errors.h"
#include "buffer/MWBuf.h"
#include "desktop/DeskTop.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "settings/Options.h"

#include <chrono>
#include <cstdio>

namespace muralto {

namespace {

struct DecorationFields {
    uint8_t type;
    const std::string* pattern;
    uint8_t defaultType;
    const std::string* defaultPattern;
};

DecorationFields FieldsOf(TPatternKind kind, const TDataInf& data) {
    TSetting& s = Setting();
    const TDecorKind& row = DecorKindOf(kind);
    return {data.Data.*row.runType, &(data.Names().*row.pattern), (s.*row.defaultRunType)(),
            &(s.*row.defaultPattern)};
}

// One of the list's patterns at random (the only one when there is one).
template <class List, class... Context>
void RunRandom(List& list, BitmapPtr& bitmap, void (List::*byIndex)(int, BitmapPtr&, Context...),
               Context... context) {
    const int n = list.Count();
    if (n > 1)
        (list.*byIndex)(Random(n), bitmap, context...);
    else if (n == 1)
        (list.*byIndex)(0, bitmap, context...);
}

// A screen saver or a maximised window holds a timed change back when the options say so.
bool DesktopBusy() {
    TSetting& s = Setting();
    return (s.SystemBool(sbNoChangeScreenSaver) && DeskTop().DesktopBusy(0)) ||
           (s.SystemBool(sbNoChangeMaximized) && DeskTop().DesktopBusy(1));
}

} // namespace

std::string TChangePipeline::WallpaperPath() {
    return WritableProgramFolder() + "Wallpaper.bmp";
}

int PlacementOf(int showStyle) {
    switch (showStyle & 0x7F) {
    case 1:
    case 3:
        return 0;
    case 4:
        return Random(2);
    default:
        return 1;
    }
}

TColor TransparentKey(const MTBitmap* image, const TDataInf& data) {
    const int w = mtgdi_width(image), h = mtgdi_height(image);
    switch (data.Data.TransPos) {
    case 0:
        return RgbToColor(mtgdi_get_pixel(image, 0, h - 1));
    case 1:
        return RgbToColor(mtgdi_get_pixel(image, 0, 0));
    case 2:
        return RgbToColor(mtgdi_get_pixel(image, w - 1, h - 1));
    case 3:
        return RgbToColor(mtgdi_get_pixel(image, w - 1, 0));
    default:
        return data.Data.TransparentColor;
    }
}

bool TChangePipeline::DecorationAvailable(TPatternKind kind, const TDataInf& data) const {
    const TDecorationList* list = Decorations[size_t(kind)];
    if (!list)
        return false;
    const DecorationFields f = FieldsOf(kind, data);
    switch (f.type) {
    case 1:
        return list->IndexOfName(*f.pattern) != -1;
    case 2:
        return list->Count() > 0;
    case 3:
        if (f.defaultType == 1)
            return list->IndexOfName(*f.defaultPattern) != -1;
        return f.defaultType == 2 && list->Count() > 0;
    default:
        return false;
    }
}

bool TChangePipeline::DecorationsWanted(const TDataInf& data) const {
    for (const TPatternKind kind : kDecorationKinds)
        if (DecorationAvailable(kind, data))
            return true;
    return false;
}

void TChangePipeline::DrawDecoration(TPatternKind kind, const TDataInf& data, BitmapPtr& image,
                                     const TChangeContext& context) {
    TDecorationList* list = Decorations[size_t(kind)];
    if (!list)
        return;
    const DecorationFields f = FieldsOf(kind, data);
    auto random = [&] {
        RunRandom<TDecorationList, const TChangeContext&>(*list, image,
                                                          &TDecorationList::DrawByIndex, context);
    };
    switch (f.type) {
    case 1:
        list->DrawByName(*f.pattern, image, context);
        break;
    case 2:
        random();
        break;
    case 3:
        if (f.defaultType == 1)
            list->DrawByName(f.pattern->empty() ? *f.defaultPattern : *f.pattern, image, context);
        else if (f.defaultType == 2)
            random();
        break;
    default:
        break;
    }
}

bool TChangePipeline::EffectsWouldRun(const TDataInf& data) const {
    if (data.Data.Brightness != 0 || data.Data.Contrast != 0)
        return true;
    if (!Effects)
        return false;
    switch (data.Data.EffectType) {
    case 1:
        return !data.Names().EffectPattern.empty();
    case 2:
    case 3:
        return true;
    case 4:
        return Setting().GetDefaultEffectType() != 0;
    default:
        return false;
    }
}

void TChangePipeline::ApplyEffects(BitmapPtr& bitmap, const TDataInf& data) {
    AdjustBrightnessContrast(bitmap, data.Data.Contrast, data.Data.Brightness);
    if (!Effects)
        return;
    TSetting& s = Setting();
    const std::string& named = data.Names().EffectPattern;
    const std::string& chosen = named.empty() ? s.DefaultEffectPattern : named;
    switch (data.Data.EffectType) {
    case 1:
        if (!named.empty())
            Effects->RunEffectByName(named, bitmap);
        break;
    case 2:
        Effects->RunPatternByName(named, bitmap);
        break;
    case 3:
        RunRandom(*Effects, bitmap, &TEffectRunner::RunPattern);
        break;
    case 4:
        switch (s.GetDefaultEffectType()) {
        case 1:
            Effects->RunEffectByName(chosen, bitmap);
            break;
        case 2:
            Effects->RunPatternByName(chosen, bitmap);
            break;
        case 3:
            RunRandom(*Effects, bitmap, &TEffectRunner::RunPattern);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

std::function<bool(int, int, TPictureRect&)>
TChangePipeline::VisiblePart(const TDataInf& data, const TChangeContext& context) const {
    // Only where every step between the load and the screen moves the picture as a whole:
    // no effect or corner-picked key sees the rest, and the placement is known now.
    const int style = data.Data.ShowStyle & 0x7F;
    if (style == 4 || (Setting().EffectTiming < 2 && EffectsWouldRun(data)) ||
        (data.Flag(difTransColor) && data.Data.TransPos <= 3))
        return nullptr;
    // Without decorations a texture that loads leaves the picture where it is.
    const bool decorated = DecorationsWanted(data);
    if (!decorated && (data.Flag(difTexRandom) || !data.Names().TextuerFile.empty()))
        return nullptr;
    const ScreenSize screen = context.Screen();
    if (screen.width < 1 || screen.height < 1)
        return nullptr;
    const bool centred = PlacementOf(style) == 1;
    // Centred pictures move by half the task bar in work-area mode: that much more is kept.
    const TTaskBar bar = context.TaskBar();
    const bool shifted = context.KeepsClearOfTaskBar();
    const int W = screen.width + (shifted ? bar.BarWidth() : 0);
    const int H = screen.height + (shifted ? bar.BarHeight() : 0);
    return [centred, W, H](int w, int h, TPictureRect& keep) {
        keep = {0, 0, std::min(w, W), std::min(h, H)};
        if (centred) {
            // Cut evenly, so centring the kept part puts each pixel where centring the
            // whole picture would.
            keep.width += (w - keep.width) % 2;
            keep.height += (h - keep.height) % 2;
            keep.x = (w - keep.width) / 2;
            keep.y = (h - keep.height) / 2;
        }
        return keep.width < w || keep.height < h;
    };
}

bool TChangePipeline::Compose(const std::string& fileName, TDataInf& data, BitmapPtr& image) {
    return Compose(data, image, CurrentChangeContext(fileName));
}

bool TChangePipeline::Compose(TDataInf& data, BitmapPtr& image, const TChangeContext& context) {
    TSetting& s = Setting();
    const std::string& fileName = context.fileName;
    const TGraphicServer server(context);
    // The show style is drawn first, so a picture that will only be shrunk can be decoded
    // smaller (unless effects want it at full size before the resize).
    int style = data.Data.ShowStyle;
    if (style == 4)
        style = Random(3);
    const bool resized = style == 2 || style == 3;
    // The resize style, random ones drawn now, so the reader can scale while decoding.
    int resizeStyle =
        data.Data.ResizeStyle == 0 ? context.defaultResizeStyle : data.Data.ResizeStyle;
    if (resizeStyle == 4) {
        static const int styles[3] = {1, 2, 3};
        resizeStyle = styles[Random(3)];
    }
    TLoadHint hint;
    if (resized && resizeStyle != 0 && (s.EffectTiming != 0 || !EffectsWouldRun(data))) {
        const int W = context.DesktopSize(0), H = context.DesktopSize(3);
        hint.fitWidth = W;
        hint.fitHeight = H;
        hint.quality = context.quality;
        hint.fit = [resizeStyle, W, H](int w, int h, int& tw, int& th) {
            if (W < 1 || H < 1 || (resizeStyle == 3 && w <= W && h <= H))
                return false;
            if (resizeStyle == 1) {
                tw = W;
                th = H;
            } else {
                TGraphicServer::KeepAspectSize(w, h, W, H, tw, th);
            }
            return true;
        };
    }
    if (!resized)
        hint.crop = VisiblePart(data, context);
    // The picture's own size, as the reader finds it before it scales or crops.
    pictureSize_ = {};
    if (hint.fit)
        hint.fit = [this, fit = hint.fit](int w, int h, int& tw, int& th) {
            if (pictureSize_.width < 1) // not a decoder's smaller size, asked after
                pictureSize_ = {w, h};
            return fit(w, h, tw, th);
        };
    if (hint.crop)
        hint.crop = [this, crop = hint.crop](int w, int h, TPictureRect& keep) {
            pictureSize_ = {w, h};
            return crop(w, h, keep);
        };
    if (server.LoadPicture(fileName, image, hint) != lrLoaded) {
        lastLoadError_ = server.LastError();
        return false;
    }
    if (pictureSize_.width < 1)
        pictureSize_ = {mtgdi_width(image.get()), mtgdi_height(image.get())};
    server.ToBits24(image);
    const int timing = s.EffectTiming;
    if (timing == 0)
        ApplyEffects(image, data);
    if (resized)
        server.ResizeForDesktop(image, resizeStyle);
    if (timing == 1)
        ApplyEffects(image, data);

    s.SetSystemBool(sbCalendarDrawn, DecorationAvailable(pkCalendar, data));
    const bool decorationsWanted = DecorationsWanted(data);

    const bool randomTexture = data.Flag(difTexRandom);
    std::string textureName = data.Names().TextuerFile;
    if (randomTexture) {
        try {
            textureName = TextuerBuffer().GetNext();
        } catch (const EAbort&) {
            textureName.clear();
        }
    }
    const TColor key = TransparentKey(image.get(), data);
    const int placement = PlacementOf(data.Data.ShowStyle);
    const bool transparent = data.Flag(difTransColor);

    BitmapPtr texture;
    if (server.LoadPicture(textureName, texture) == lrLoaded) {
        server.ToBits24(texture);
        if (decorationsWanted)
            server.ComposeOverTexture(image, texture.get(), placement, transparent ? key : -1);
    } else {
        // A missing texture is forgotten, but only when it was the file's own: a name
        // drawn from the texture list says nothing about the file's setting.
        if (!randomTexture)
            data.SetName(&TRecordNames::TextuerFile, "");
        texture.reset();
        if (transparent) {
            const TColor background =
                data.Flag(difBackGround) ? data.Data.BackColor : kDesktopColour;
            server.ComposeOverColour(image, placement, background, key);
        } else if (data.Flag(difBackGround)) {
            server.PlaceOnDesktop(image, placement, data.Data.BackColor);
        } else {
            server.ComposeOverTexture(image, nullptr, placement, -1);
        }
    }
    server.AdjustForTaskBar(image);
    if (timing == 2)
        ApplyEffects(image, data);

    for (const TPatternKind kind : kDecorationKinds)
        DrawDecoration(kind, data, image, context);
    if (timing == 3)
        ApplyEffects(image, data);

    server.ToBits24(image);
    server.FinishForDisplay(image, !s.SystemBool(sbReduceTo256));
    return true;
}

void TChangePipeline::Publish(const MTBitmap* image, const TDataInf& data, int mode) {
    const std::string path = WallpaperPath();
    SaveBitmapFile(image, path);
    if (mode == cmChange || mode == cmSilent) {
        const SetResult set = DeskTop().SetWallpaper(path);
        if (!set.ok)
            throw Exception("壁紙を設定できませんでした: " + set.reason);
    }
    if (mode == cmChange && Setting().SystemBool(sbPlaySound) && data.Data.PlaySound) {
        const bool wait = WaitForSound;
        if (data.Flag(difSndRandom)) {
            try {
                WaveBuffer().PlayWave(WaveBuffer().GetNext(), wait);
            } catch (const EAbort&) {
            }
        } else if (!data.Names().WaveFile.empty()) {
            WaveBuffer().PlayWave(data.Names().WaveFile, wait);
        }
    }
    Setting().LastChangeTime = Platform().clock->Now();
    try {
        Setting().SaveLastChangeTime();
    } catch (const std::exception&) {
        // The wallpaper did change; the time is written again with the settings at exit.
    }
}

namespace {

// A file written this recently may be half-copied or mid-sync: it is skipped, not dropped.
bool RecentlyWritten(const std::string& path) {
    const FileStamp stamp = StampOf(path);
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return stamp.exists && now - stamp.modifiedNs < 10LL * 1000000000LL;
}

} // namespace

bool TChangePipeline::MakeWallpaper(const std::string& fileName, int mode) {
    TFileBuffer& buffer = WallpaperBuffer();
    std::string name = fileName;
    bool retrying = false;
    // Every failed picture leaves the buffer, so the loop ends when the buffer does (with
    // the silent abort of GetNext) or earlier.
    const int turns = buffer.Count() + buffer.Remain.Count() + 2;
    for (int turn = 0;; ++turn) {
        try {
            if (turn > turns)
                throw EAbort();
            const int index = buffer.IndexOf(name);
            if (index < 0) {
                name = buffer.GetNext();
                continue;
            }
            TDataInf* data = buffer.Data(index);
            if (!data) {
                buffer.SetData(index, TDataInf(&buffer, InitialDataInfRec()));
                data = buffer.Data(index);
            }
            BitmapPtr image;
            if (Compose(name, *data, image)) {
                Publish(image.get(), *data, mode);
                return true;
            }
            if (!RecentlyWritten(name)) {
                // Said once, where the user can see why a picture left the list.
                std::fprintf(stderr, "muralto: 読み込めない画像を登録から外しました: %s (%s)\n",
                             name.c_str(), lastLoadError_.c_str());
                buffer.Remove(name);
            }
            // The retry is a guarded change: it yields to a screen saver or a maximised
            // window, and its own failures are not the caller's.
            retrying = true;
            if (DesktopBusy())
                return false;
            name = buffer.GetNext();
        } catch (...) {
            if (retrying)
                return false;
            throw;
        }
    }
}

bool TChangePipeline::ChangeWallpaper(bool guarded, std::string* why) {
    std::string reason;
    try {
        if (guarded && DesktopBusy())
            reason = "a screen saver runs or a window is maximised";
        else if (MakeWallpaper(WallpaperBuffer().GetNext(), cmChange))
            return true;
        else
            reason = "no registered picture could be shown";
    } catch (const EAbort&) {
        reason = "the change was cancelled";
    } catch (const std::exception& e) {
        // A change that fails is dropped; the next tick tries again.
        reason = e.what();
    } catch (...) {
        reason = "the change failed";
    }
    if (why)
        *why = reason;
    return false;
}

TChangePipeline& Pipeline() {
    return Current<TChangePipeline>("the change pipeline");
}

} // namespace muralto
