/*
 * Registers MURALRES.rcc with Qt's resource system while any TResourceLibrary exists, counted
 * under a mutex, and reads pictures and bytes under its :/muralres/ root. The glyph and category
 * holders throw when the bundle did not load. The free functions make a short-lived library for
 * each call, so a lone call registers and unregisters the bundle around itself. Missing names give
 * empty bytes, null icons or fallback cursors, not errors.
 */
#include "ResourceLibrary.h"

#include "base/Errors.h"
#include "platform/Paths.h"
#include "platform/Services.h"

#include <QFile>
#include <QPixmap>
#include <QResource>

#include <mutex>

namespace muralto {

namespace {

constexpr const char* kMissing = "MURALRES.DLLが見つかりません。";
constexpr const char* kRoot = ":/muralres/";

// Registered once for all holders; the last one to go unregisters it.
std::mutex registrationMutex;
int holders = 0;
bool registered = false;

} // namespace

std::string TResourceLibrary::Path() {
    const std::string folder = Environment("MURALTO_RESOURCE_DIR");
    // A folder set in the environment gets a slash appended; the program folder is used as
    // returned.
    return (folder.empty() ? ProgramFolder() : folder + "/") + "MURALRES.rcc";
}

TResourceLibrary::TResourceLibrary() {
    std::lock_guard lock(registrationMutex);
    // Only the first holder tries to register; later ones copy the result. So if that attempt
    // failed, no holder retries until the count has dropped back to zero.
    if (holders == 0)
        registered = QResource::registerResource(QString::fromStdString(Path()));
    loaded_ = registered;
    ++holders;
}

TResourceLibrary::~TResourceLibrary() {
    std::lock_guard lock(registrationMutex);
    if (--holders == 0 && registered) {
        QResource::unregisterResource(QString::fromStdString(Path()));
        registered = false;
    }
}

QIcon TResourceLibrary::Icon(const std::string& name) const {
    QIcon icon;
    if (!loaded_)
        return icon;
    const QString base = kRoot + QString::fromStdString(name);
    // Adding the 2x file beside the 1x one lets QIcon choose by the requested size; either file
    // may be absent.
    for (const QString& file : {base + ".png", base + "@2x.png"})
        if (QFile::exists(file))
            icon.addPixmap(QPixmap(file));
    return icon;
}

std::string TResourceLibrary::Data(const std::string& fileName) const {
    if (!loaded_)
        return {};
    QFile file(kRoot + QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

TButtonResource::TButtonResource() {
    if (!library_.Loaded())
        throw Exception(kMissing);
}

const char* TButtonResource::Name(int index) {
    static const char* const kNames[Count] = {
        "IMG_HIDE",     "IMG_EXIT",   "IMG_TIMER",   "IMG_TRUBO",    "IMG_CHANGE",
        "IMG_FILE",     "IMG_OPTION", "IMG_DEFAULT", "IMG_CALENDER", "IMG_ANNO",
        "IMG_DRAWNAME", "IMG_EFFECT", "IMG_MONITOR"};
    // An index out of range gives an empty name instead of reading past the table.
    return index >= 0 && index < Count ? kNames[index] : "";
}

QIcon TButtonResource::Picture(int index) const {
    return library_.Icon(Name(index));
}

// Above 14 bits per pixel the names take the suffix 8, otherwise 4: index 0 is IMG_NC8 on a 24-bit
// display and IMG_NC4 on a 4-bit one.
TImageResource::TImageResource(int displayDepth) : set_(displayDepth > 14 ? "8" : "4") {
    if (!library_.Loaded())
        throw Exception(kMissing);
}

std::string TImageResource::Name(int index) const {
    static const char* const kNames[Count] = {"IMG_NC",     "IMG_NT",     "IMG_RC",
                                              "IMG_RT",     "IMG_ALL",    "IMG_STOCK",
                                              "IMG_NORMAL", "IMG_RESIZE", "IMG_RANDOM"};
    return index >= 0 && index < Count ? std::string(kNames[index]) + set_ : std::string();
}

QIcon TImageResource::Picture(int index) const {
    return library_.Icon(Name(index));
}

void LoadResourceData(TMemoryStream& stream, const std::string& name) {
    stream.Clear();
    const TResourceLibrary library;
    std::string bytes = library.Data(name + ".jpg");
    stream.Write(bytes.data(), bytes.size());
    stream.Seek(0);
}

QIcon ProgramIcon() {
    const TResourceLibrary library;
    return library.Icon("MURALTO");
}

QCursor ResourceCursor(TResourceCursor which) {
    struct Shape {
        const char* name;
        int hotX, hotY;
        Qt::CursorShape fallback;
    };
    static const Shape kShapes[] = {{"CRHANDOPEN", 16, 16, Qt::OpenHandCursor},
                                    {"CRHANDCLOSE", 16, 16, Qt::ClosedHandCursor},
                                    {"CRSPOITICON", 2, 29, Qt::CrossCursor}};
    // The enumerator indexes the table directly, so the table's order must match the enum's.
    const Shape& shape = kShapes[static_cast<int>(which)];
    const TResourceLibrary library;
    const QPixmap pixmap = library.Icon(shape.name).pixmap(32, 32);
    if (pixmap.isNull())
        return QCursor(shape.fallback);
    return QCursor(pixmap, shape.hotX, shape.hotY);
}

} // namespace muralto
