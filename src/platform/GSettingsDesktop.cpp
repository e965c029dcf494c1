// Kept apart from Qt: GLib's headers and Qt's keywords do not mix.
#include "GSettingsDesktop.h"

#include "SharedLibrary.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <cstring>
#include <memory>

namespace muralto {

namespace {

// GIO is opened when a desktop's settings are first read or written, so a start that
// touches none does not load it and the libraries it needs.
#define GIO_FUNCTIONS(F)                                                                           \
    F(g_settings_schema_source_get_default)                                                        \
    F(g_settings_schema_source_lookup)                                                             \
    F(g_settings_schema_has_key)                                                                   \
    F(g_settings_schema_unref)                                                                     \
    F(g_settings_new)                                                                              \
    F(g_settings_get_string)                                                                       \
    F(g_settings_set_string)                                                                       \
    F(g_settings_delay)                                                                            \
    F(g_settings_apply)                                                                            \
    F(g_settings_sync)                                                                             \
    F(g_settings_backend_get_default)
// g_object_unref and g_type_name are bound from the GObject library rather than from GIO.
#define GOBJECT_FUNCTIONS(F)                                                                       \
    F(g_object_unref)                                                                              \
    F(g_type_name)

// Holds one function pointer for each name in the two lists, as LIBRARY_FUNCTION_POINTER expands
// it; Settings() fills a single instance and hands it out.
struct Gio {
    GIO_FUNCTIONS(LIBRARY_FUNCTION_POINTER)
    GOBJECT_FUNCTIONS(LIBRARY_FUNCTION_POINTER)
};

// Null when the libraries are missing or lack a function: then no GSettings desktop is
// set or read.
const Gio* Settings() {
    static const LazyLibrary gio(MURALTO_GIO_SONAME);
    static const LazyLibrary gobject(MURALTO_GOBJECT_SONAME);
    static Gio api;
    // Both libraries bind once, on the first call. The && skips GObject when GIO fails, and the
    // result, good or not, stays for the life of the process.
    static const bool complete =
        LIBRARY_BIND(GIO_FUNCTIONS, gio, api) && LIBRARY_BIND(GOBJECT_FUNCTIONS, gobject, api);
    return complete ? &api : nullptr;
}

// Deleter for the GSettings objects held in unique_ptr. It calls Settings() again, which returns
// the same instance, and it is only reached after a caller has seen that instance non-null.
template <class T> struct GUnref {
    void operator()(T* p) const { Settings()->g_object_unref(p); }
};

// Searches the default source and, because of TRUE, its parent sources too. The schema it returns
// carries a reference that the caller drops with g_settings_schema_unref. It is null when no
// schema source exists or the schema is not installed.
GSettingsSchema* LookUp(const Gio& gio, const char* schema) {
    GSettingsSchemaSource* source = gio.g_settings_schema_source_get_default();
    return source ? gio.g_settings_schema_source_lookup(source, schema, TRUE) : nullptr;
}

std::string FileValue(const GSettingsKeys& keys, const std::string& path) {
    if (!keys.uri)
        return path;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr); // percent-escaped
    std::string value = uri ? uri : "";
    g_free(uri);
    return value;
}

} // namespace

// The key sets are returned by reference from function statics, because GSettingsSetter keeps only
// a reference in keys_ and needs the set to outlive it.
const GSettingsKeys& GnomeKeys() {
    static const GSettingsKeys keys{"org.gnome.desktop.background",
                                    "picture-uri",
                                    "picture-uri-dark",
                                    true,
                                    "picture-options",
                                    "centered"};
    return keys;
}

const GSettingsKeys& MateKeys() {
    // MATE stores a plain path (uri false) and has no dark-mode key.
    static const GSettingsKeys keys{"org.mate.background", "picture-filename", nullptr, false,
                                    "picture-options",     "centered"};
    return keys;
}

const GSettingsKeys& CinnamonKeys() {
    // Cinnamon takes a URI but has no dark-mode key.
    static const GSettingsKeys keys{"org.cinnamon.desktop.background",
                                    "picture-uri",
                                    nullptr,
                                    true,
                                    "picture-options",
                                    "centered"};
    return keys;
}

std::string ReadGSetting(const char* schema, const char* key) {
    const Gio* loaded = Settings();
    if (!loaded)
        return {};
    const Gio& gio = *loaded;
    // g_settings_new and g_settings_get_string abort the process on an unknown schema or key, so
    // both are checked here first. Any miss gives an empty string.
    GSettingsSchema* found = LookUp(gio, schema);
    if (!found)
        return {};
    const bool has = gio.g_settings_schema_has_key(found, key);
    gio.g_settings_schema_unref(found);
    if (!has)
        return {};
    std::unique_ptr<GSettings, GUnref<GSettings>> settings(gio.g_settings_new(schema));
    gchar* value = gio.g_settings_get_string(settings.get(), key);
    std::string text = value ? value : "";
    g_free(value);
    return text;
}

// The vector always has two entries: the picture, then the dark picture. An absent dark key, an
// unreadable value, or a URI that g_filename_from_uri cannot turn into a local path each gives an
// empty entry.
std::optional<std::vector<std::string>> GSettingsSetter::NamedFiles() const {
    const Gio* loaded = Settings();
    GSettingsSchema* schema = loaded ? LookUp(*loaded, keys_.schema) : nullptr;
    if (!schema)
        return std::nullopt;
    loaded->g_settings_schema_unref(schema);
    std::vector<std::string> files;
    for (const char* key : {keys_.pictureKey, keys_.darkPictureKey}) {
        const std::string value = key ? ReadGSetting(keys_.schema, key) : std::string();
        if (!keys_.uri || value.empty()) {
            files.push_back(value);
            continue;
        }
        gchar* path = g_filename_from_uri(value.c_str(), nullptr, nullptr);
        files.push_back(path ? path : "");
        g_free(path);
    }
    return files;
}

// Checks what the schema offers and refuses backends that would not store the value. It then
// writes the keys in one delayed batch and reads the picture key back through a new GSettings.
// Finally it tells copies_ whether the value took.
SetResult GSettingsSetter::SetWallpaper(const std::string& bitmapPath) {
    const Gio* loaded = Settings();
    if (!loaded)
        return SetResult::Failed("GIO, which sets this desktop's wallpaper, cannot be opened");
    const Gio& gio = *loaded;
    GSettingsSchema* schema = LookUp(gio, keys_.schema);
    if (!schema)
        return SetResult::Failed(std::string("the settings schema ") + keys_.schema +
                                 " is not installed");
    const bool hasDark =
        keys_.darkPictureKey && gio.g_settings_schema_has_key(schema, keys_.darkPictureKey);
    const bool hasOptions = gio.g_settings_schema_has_key(schema, keys_.optionsKey);
    gio.g_settings_schema_unref(schema);

    // The default backend is returned with a reference, which is dropped once its type name has
    // been copied.
    GSettingsBackend* backend = gio.g_settings_backend_get_default();
    const std::string backendType = gio.g_type_name(G_TYPE_FROM_INSTANCE(backend));
    gio.g_object_unref(backend);
    if (backendType == "GMemorySettingsBackend" || backendType == "GNullSettingsBackend")
        return SetResult::Failed("no settings service is reachable (GSettings would only keep "
                                 "the value in memory; is dconf running on the session bus?)");

    // The value written names the file that copies_ gives for bitmapPath, not bitmapPath itself.
    const std::string fresh = copies_.FreshName(bitmapPath);
    const std::string value = FileValue(keys_, fresh);
    std::unique_ptr<GSettings, GUnref<GSettings>> settings(gio.g_settings_new(keys_.schema));
    // Both pictures change together, so light and dark mode agree.
    gio.g_settings_delay(settings.get());
    bool written = gio.g_settings_set_string(settings.get(), keys_.pictureKey, value.c_str());
    // Each && stops at the first refused write. If the picture key fails, the dark and layout keys
    // are not tried.
    if (hasDark)
        written = written &&
                  gio.g_settings_set_string(settings.get(), keys_.darkPictureKey, value.c_str());
    if (hasOptions)
        written =
            written && gio.g_settings_set_string(settings.get(), keys_.optionsKey, keys_.centred);
    // Apply sends the batch, and sync waits until the backend has written it, so the read-back
    // below sees the stored value.
    gio.g_settings_apply(settings.get());
    gio.g_settings_sync();
    settings.reset();

    const std::string stored = ReadGSetting(keys_.schema, keys_.pictureKey);
    // Any refused write, or a stored value that differs from the one written, passes the fresh
    // name and the files the keys now name to copies_. The failure then reports what the key
    // holds.
    if (!written || stored != value) {
        copies_.NotShownEverywhere(fresh, NamedFiles());
        return SetResult::Failed(std::string(keys_.schema) + " " + keys_.pictureKey + " reads \"" +
                                 stored + "\" after writing \"" + value + "\"");
    }
    copies_.ShownEverywhere(fresh);
    return SetResult::Done();
}

} // namespace muralto
