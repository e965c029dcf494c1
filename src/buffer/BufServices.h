#pragma once
// What the registration window, the properties dialog and the file picker need of the
// layers above the buffers: pattern names, effect functions, the change, pictures, the
// colour picker, the picture open dialog and the sound player. The main form fills it;
// tests give what they need.
#include "DataInf.h"
#include "settings/DialogServices.h"

#include <QImage>
#include <QSize>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace muralto {

// The wallpaper a file would make now and the size of the picture itself.
struct TWallpaperPreview {
    QImage wallpaper; // null when the picture cannot be read
    QSize picture;
};

// A window's thumbnails: one file asked for at a time, the newest request wins, and the
// answer comes back on the window's thread, never blocking it.
class TThumbnailRequests {
public:
    // The answer's status: ready, the picture could not be read, the file does not exist.
    enum Status { tsReady = 0, tsUnreadable = 1, tsMissing = 2 };
    static constexpr int kBox = 131;
    virtual ~TThumbnailRequests() = default;
    virtual void Request(const std::string& fileName) = 0;
    // The answer: the thumbnail (null unless ready) and the picture's height * 65536 +
    // width (0 when not known).
    std::function<void(int status, const QImage& thumbnail, uint32_t size)> Ready;
};

// A registration window's catalogue windows: the catalogue of chosen pictures, the
// texture preview and the full-size previews. They ask the window back for what only it
// does (the wallpaper, the properties); the window tells them of records that go.
class TCatalogueRequests {
public:
    virtual ~TCatalogueRequests() = default;
    // Adds the thumbnails of these files (a file shown already stays as it is) and shows
    // the catalogue; the thumbnails are made while the windows go on working.
    virtual void ShowCatalogue(const std::vector<std::pair<std::string, TDataInf*>>& files) = 0;
    // The same for textures, in the texture preview.
    virtual void ShowTextures(const std::vector<std::string>& files) = 0;
    // One picture at its own size.
    virtual void ShowPreview(const std::string& file, TDataInf* data) = 0;
    // The record is about to be removed: its item and its preview go now.
    virtual void RemovingRecord(const TDataInf* data) = 0;
    // Records went or moved (a clear, the stock): the windows keep only registered files.
    virtual void Revalidate() = 0;
    // What the windows ask of the registration window.
    std::function<void(const std::string& file)> SetWallpaper;
    std::function<void(const std::vector<std::string>& files)> ShowProperties;
};

struct TBufFormServices {
    // The pattern names of a kind, in list order.
    std::function<std::vector<std::string>(TPatternKind)> PatternNames;
    // The effect functions of the loaded effect libraries.
    std::function<std::vector<std::string>()> EffectFunctions;
    // Makes a registered file the wallpaper (as a change of that file would).
    std::function<void(const std::string&)> SetWallpaper;
    // Plays sound files one after another; a second call while playing is not made.
    std::function<void(const std::vector<std::string>&, std::function<void()> done)> PlaySounds;
    std::function<void()> StopSounds;
    // The wallpaper the file with these attributes would make, drawn as a change draws it
    // (placement, texture, decorations, effects); nothing of the run's state changes.
    std::function<TWallpaperPreview(const std::string& path, const TDataInf&)> PreviewWallpaper;
    // The transparent-colour picker on a file's picture: true and the colour when chosen;
    // raises with its message when the file cannot be shown.
    std::function<bool(const std::string&, uint32_t&)> PickTransparentColour;
    // A window's thumbnail requests, on the shared 131 x 131 cache; null: no thumbnails.
    std::function<std::unique_ptr<TThumbnailRequests>()> MakeThumbnails;
    // The catalogue windows of a registration window (their owner); null: no previews.
    std::function<std::unique_ptr<TCatalogueRequests>(QWidget* owner)> MakeCatalogues;
    // The picture open dialog with its preview and an extra drop-down captioned caption:
    // the files chosen (none when cancelled); index is the drop-down's first item and
    // becomes the one chosen. Null: a plain file dialog stands in.
    std::function<QStringList(QWidget* parent, const QString& filter, const QString& caption,
                              const QStringList& items, int& index)>
        OpenPictures;
    // The pattern editor of a kind, modally over parent (the registration window's F5..F8
    // and the properties dialog's "…"); null: no editors.
    std::function<void(TPatternKind, QWidget* parent)> EditPatterns;
    // "/FME": pictures added or dropped that are in the stock stay there; without it they
    // come back to the list (the folder scans do the opposite).
    bool KeepStocked = false;
};

} // namespace muralto
