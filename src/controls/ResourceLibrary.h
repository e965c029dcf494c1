#pragma once
// The resource bundle MURALRES.rcc in the program folder: the tool glyphs, the category
// pictures, the start-up pictures, the cursors and the program icon. It is registered
// while an object holds it and found by its full path, never through a search path.
#include "base/MemoryStream.h"

#include <QCursor>
#include <QIcon>

#include <string>

namespace muralto {

class TResourceLibrary {
public:
    // Registers the bundle (counted: the last holder unregisters it); Loaded() tells.
    TResourceLibrary();
    ~TResourceLibrary();
    TResourceLibrary(const TResourceLibrary&) = delete;
    TResourceLibrary& operator=(const TResourceLibrary&) = delete;
    bool Loaded() const { return loaded_; }
    // A picture of the bundle by its name, at 1x and 2x.
    QIcon Icon(const std::string& name) const;
    // The bytes of a resource by its file name in the bundle; empty when missing.
    std::string Data(const std::string& fileName) const;

    // Where the bundle is looked for: the program folder, or the folder set for tests.
    static std::string Path();

private:
    bool loaded_ = false;
};

// The thirteen tool glyphs (index 0..12: IMG_HIDE … IMG_MONITOR). Throws
// "MURALRES.DLLが見つかりません。" when the bundle is missing.
class TButtonResource {
public:
    static constexpr int Count = 13;
    TButtonResource();
    QIcon Picture(int index) const;
    static const char* Name(int index);

private:
    TResourceLibrary library_;
};

// The nine category pictures (index 0..8: NC, NT, RC, RT, ALL, STOCK, NORMAL, RESIZE,
// RANDOM), in full colour or, on a display of 14 bits per pixel or fewer, the 16-colour set.
class TImageResource {
public:
    static constexpr int Count = 9;
    explicit TImageResource(int displayDepth = 24);
    QIcon Picture(int index) const;
    std::string Name(int index) const;

private:
    TResourceLibrary library_;
    const char* set_;
};

// The named JPEG picture ("NORMAL", "SLOWSTART", "AUTOEXIT") copied into the stream and
// rewound; the stream stays empty when the bundle or the picture is missing.
void LoadResourceData(TMemoryStream& stream, const std::string& name);

// The program icon, for the windows and the tray; a null icon without the bundle.
QIcon ProgramIcon();

// The cursors of the picture views: the open and the closed hand, the dropper; the
// standard pointing hand or cross where the bundle is missing.
enum class TResourceCursor { HandOpen, HandClose, Dropper };
QCursor ResourceCursor(TResourceCursor which);

} // namespace muralto
