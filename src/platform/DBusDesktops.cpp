/*
 * Sets the wallpaper of KDE Plasma and XFCE over the session D-Bus, then checks the result by
 * reading it back. KdeSetter sends plasmashell a generated script that writes the picture into
 * every desktop and prints what each desktop holds afterwards; SetWallpaper parses those printed
 * lines. XfceSetter gathers every backdrop path in xfconf, plus those of the connected X11
 * monitors and workspaces, then writes and reads back each one in turn. Both take a fresh name
 * from their WallpaperCopies before handing the picture over, and every return after that reports
 * the outcome to it once.
 */
#include "DBusDesktops.h"

#include "Paths.h"
#include "X11Desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <set>

namespace muralto {

namespace {

// A text as a JavaScript string literal in single quotes.
std::string JsString(const std::string& text) {
    // Backslashes and quotes are escaped so they cannot end the literal early, and line breaks
    // become escapes so the literal stays on one line. For example, a'b becomes 'a\'b'. All other
    // bytes, including non-ASCII ones, are copied unchanged.
    std::string out = "'";
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out + "'";
}

std::string FileUri(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path))
        .toString(QUrl::FullyEncoded)
        .toStdString();
}

QDBusConnection Bus() {
    return QDBusConnection::sessionBus();
}

} // namespace

// Output lines start with 'switched:' or 'image:', which are the prefixes SetWallpaper looks for.
// The URI passes through JsString, so quotes or backslashes in the path stay inside the literal.
std::string KdeScript(const std::string& fileUri) {
    // Desktops with another wallpaper plug-in are switched to the picture one, and the
    // script says so in its output.
    return "var uri = " + JsString(fileUri) +
           ";\n"
           "desktops().forEach(function (d) {\n"
           "  if (d.wallpaperPlugin != 'org.kde.image') {\n"
           "    print('switched:' + d.wallpaperPlugin + '\\n');\n"
           "    d.wallpaperPlugin = 'org.kde.image';\n"
           "  }\n"
           "  d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];\n"
           "  d.writeConfig('Image', uri);\n"
           "  d.writeConfig('FillMode', 6);\n"
           "  d.reloadConfig();\n"
           "  print('image:' + d.readConfig('Image') + '\\n');\n"
           "});\n";
}

SetResult KdeSetter::SetWallpaper(const std::string& bitmapPath) {
    if (!Bus().isConnected())
        return SetResult::Failed("no D-Bus session bus to reach plasmashell");
    // From here on, every return tells copies_ the outcome exactly once: never handed over, not
    // shown everywhere, or shown everywhere.
    const std::string fresh = copies_.FreshName(bitmapPath);
    const std::string uri = FileUri(fresh);
    QDBusMessage call = QDBusMessage::createMethodCall("org.kde.plasmashell", "/PlasmaShell",
                                                       "org.kde.PlasmaShell", "evaluateScript");
    call << QString::fromStdString(KdeScript(uri));
    // Blocks for up to 10 seconds. ServiceUnknown means no plasmashell is on the bus, so the copy
    // is reported as never handed over. Any other error is reported as not shown everywhere, with
    // no list of what the desktops hold.
    const QDBusReply<QString> reply = Bus().call(call, QDBus::Block, 10000);
    if (!reply.isValid()) {
        if (reply.error().type() == QDBusError::ServiceUnknown)
            copies_.NeverHandedOver(fresh);
        else
            copies_.NotShownEverywhere(fresh, std::nullopt);
        // Not running, or widgets locked: plasmashell refuses scripts then.
        return SetResult::Failed("plasmashell did not take the wallpaper: " +
                                 reply.error().message().toStdString());
    }
    // Each desktop's picture as read back after the change.
    std::vector<std::string> named;
    std::string other;
    for (const QString& line : reply.value().split('\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith("image:"))
            continue;
        named.push_back(QUrl(line.mid(6)).toLocalFile().toStdString());
        if (line.mid(6).toStdString() != uri)
            other = line.mid(6).toStdString();
    }
    // Success needs at least one desktop, and every desktop must read back exactly uri.
    if (named.empty() || !other.empty()) {
        copies_.NotShownEverywhere(fresh, named);
        return SetResult::Failed(named.empty()
                                     ? "plasmashell reported no desktop"
                                     : "a Plasma desktop reads " + other + " after setting " + uri);
    }
    copies_.ShownEverywhere(fresh);
    SetResult result = SetResult::Done();
    // A switched plug-in still counts as done; the reason only adds a note.
    if (reply.value().contains("switched:"))
        result.reason = "a desktop used another wallpaper plug-in and now shows the picture";
    return result;
}

namespace {

const char* const kXfconf = "org.xfce.Xfconf";

QDBusMessage XfconfCall(const char* method) {
    return QDBusMessage::createMethodCall(kXfconf, "/org/xfce/Xfconf", "org.xfce.Xfconf", method);
}

} // namespace

SetResult XfceSetter::SetWallpaper(const std::string& bitmapPath) {
    if (!Bus().isConnected())
        return SetResult::Failed("no D-Bus session bus to reach xfconf");
    // Lists every property under /backdrop in the xfce4-desktop channel, to find the monitor and
    // workspace paths already in use.
    QDBusMessage list = XfconfCall("GetAllProperties");
    list << QString("xfce4-desktop") << QString("/backdrop");
    const QDBusReply<QVariantMap> all = Bus().call(list, QDBus::Block, 10000);
    // A session that never had a backdrop has no "/backdrop" yet: that is no failure.
    const bool noBackdrop = !all.isValid() && all.error().name().endsWith("PropertyNotFound");
    if (!all.isValid() && !noBackdrop)
        return SetResult::Failed("xfconf did not answer: " + all.error().message().toStdString());
    // Every monitor and workspace: those that have a backdrop, and those of the connected
    // monitors, which a fresh session does not have yet.
    std::set<QString> backdrops;
    const QVariantMap properties = noBackdrop ? QVariantMap() : all.value();
    // Each key ending in /last-image names one backdrop, and cutting those 11 characters leaves
    // its base. For example, /backdrop/screen0/monitorHDMI-1/workspace0/last-image gives
    // /backdrop/screen0/monitorHDMI-1/workspace0. The set drops duplicates when the monitor loop
    // below adds the same base again.
    for (auto it = properties.begin(); it != properties.end(); ++it)
        if (it.key().endsWith("/last-image"))
            backdrops.insert(it.key().chopped(int(std::string("/last-image").size())));
    // At least one workspace is written, even when X11WorkspaceCount returns 0 or less.
    const int workspaces = std::max(1, X11WorkspaceCount());
    // Each output is paired with each workspace, so two outputs and four workspaces add eight
    // bases.
    for (const std::string& output : X11OutputNames())
        for (int w = 0; w < workspaces; ++w)
            backdrops.insert(QString("/backdrop/screen0/monitor%1/workspace%2")
                                 .arg(QString::fromStdString(output))
                                 .arg(w));
    // With no stored backdrop and no X11 outputs, one default path is still written, so at least
    // one backdrop gets the picture.
    if (backdrops.empty())
        backdrops.insert("/backdrop/screen0/monitor0/workspace0");

    const std::string fresh = copies_.FreshName(bitmapPath);
    const QString file = QString::fromStdString(fresh);
    // Bases are handled in the set's sorted order. Both properties of a base are written before
    // its last-image is read back, and the first error stops the whole loop.
    for (const QString& base : backdrops) {
        const std::pair<QString, QVariant> values[] = {
            {base + "/image-style", QVariant(int(1))}, // centred, never scaled
            {base + "/last-image", QVariant(file)},
        };
        for (const auto& [property, value] : values) {
            QDBusMessage set = XfconfCall("SetProperty");
            set << QString("xfce4-desktop") << property << QVariant::fromValue(QDBusVariant(value));
            const QDBusMessage answer = Bus().call(set, QDBus::Block, 10000);
            if (answer.type() == QDBusMessage::ErrorMessage) {
                copies_.NotShownEverywhere(fresh, std::nullopt);
                return SetResult::Failed("xfconf refused " + property.toStdString() + ": " +
                                         answer.errorMessage().toStdString());
            }
        }
        QDBusMessage get = XfconfCall("GetProperty");
        get << QString("xfce4-desktop") << base + "/last-image";
        const QDBusReply<QDBusVariant> back = Bus().call(get, QDBus::Block, 10000);
        // The read-back must equal the exact file name written; a missing property or any other
        // value is a failure.
        if (!back.isValid() || back.value().variant().toString() != file) {
            // Monitors set before the failure show the new name, the others theirs.
            copies_.NotShownEverywhere(fresh, std::nullopt);
            return SetResult::Failed("xfconf " + base.toStdString() +
                                     "/last-image does not read back the new picture");
        }
    }
    copies_.ShownEverywhere(fresh);
    return SetResult::Done();
}

} // namespace muralto
