/*
 * Finds shared-library picture loaders in a chosen list of folders, loads each resolved file once,
 * checks that it exports the entry points its interface version needs, and gathers the extensions
 * the import loaders announce. Only one TSPIs exists at a time, tracked by a file-scope pointer.
 * LoadPluginHost builds the run's host from the settings and installs the extension filter before
 * searching. FindReaders orders the loaders for one file, and PictureFormatMask merges the
 * gathered extensions into the built-in list.
 */
#include "SPIs.h"

#include "base/Current.h"
#include "buffer/MWBuf.h"

#include "platform/SharedLibrary.h"

#include "compose/PictureFormats.h"
#include "platform/Files.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "settings/Options.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace muralto {

namespace {

// Set by the constructor and cleared by the destructor; while it is set, another constructor
// throws.
TSPIs* instance = nullptr;

// Only regular files that are shared objects for this machine are loaded as plug-ins.

bool MatchesPattern(const std::string& pattern, const std::string& name) {
    // "*" and "?" as a file search has them, without regard to ASCII case.
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    // Backtracking match: star keeps the last '*' seen and mark the name position it began eating
    // from; on a mismatch the '*' takes one more character. For "*.spi" and "a.spi", 'a' fails
    // against '.', so the '*' takes 'a' and the rest matches one to one.
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string WithSlash(std::string folder) {
    // An empty folder stays empty; otherwise the slash makes a prefix test compare whole folder
    // names.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

// ---------------------------------------------------------------- TSPI

TSPI::~TSPI() = default;

std::unique_ptr<TSPI> TSPI::Create(const std::string& path) {
    std::unique_ptr<TSPI> plugin(new TSPI);
    // The first Load needs only GetPluginInfo, to read the version; the second reuses the library
    // already open and only checks the further entry points. Any other version is kept with
    // nothing more required, and as it is not an import loader it adds no extensions.
    plugin->Load(path, {"GetPluginInfo"});
    // The interface version decides what else a plug-in must have.
    if (plugin->version_ == "00IN")
        plugin->Load(path, {"GetPluginInfo", "IsSupported", "GetPictureInfo", "GetPicture"});
    else if (plugin->version_ == "00AM")
        plugin->Load(path,
                     {"GetPluginInfo", "IsSupported", "GetArchiveInfo", "GetFileInfo", "GetFile"});
    return plugin;
}

void TSPI::Load(const std::string& path, const std::vector<const char*>& required) {
    if (!library_) {
        std::string why;
        if (!(library_ = SharedLibrary::Open(path, why)))
            throw ESPIFOpenErrorSPI(path + ":Susie Pluginがロードできませんでした");
        // The resolved path, which IndexOfFile compares so that one file is not loaded twice under
        // different names.
        module_ = RealFolder(path);
    }
    for (const char* name : required)
        if (!library_->Symbol(name))
            throw ESPIInvalidAPI(std::string(name) + "は[" + module_ +
                                 "]では使えないSusie Plugin APIです");
    // Each entry point is looked up whether required or not; one the library lacks stays null.
    IsSupported = reinterpret_cast<SpiIsSupported>(library_->Symbol("IsSupported"));
    GetPictureInfo = reinterpret_cast<SpiGetPictureInfo>(library_->Symbol("GetPictureInfo"));
    GetPicture = reinterpret_cast<SpiGetPicture>(library_->Symbol("GetPicture"));
    GetPictureRows = reinterpret_cast<SpiGetPictureRows>(library_->Symbol("GetPictureRows"));
    auto info = reinterpret_cast<SpiGetPluginInfo>(library_->Symbol("GetPluginInfo"));
    auto text = [&](int number) {
        LibraryTextBuffer buffer;
        const int32_t n = info(number, buffer.Data(), LibraryTextBuffer::kAllowed);
        return n > 0 ? buffer.Bytes(n) : std::string();
    };
    version_ = text(0);
    description_ = text(1);
    // Cleared because Load runs twice for the same loader and would otherwise list every format
    // twice.
    patterns_.clear();
    names_.clear();
    // A plug-in that answers every number would keep the start waiting: 256 formats at most.
    for (int n = 2; n < 2 + 2 * 256; n += 2) {
        const std::string pattern = text(n), name = text(n + 1);
        if (pattern.empty() || name.empty())
            break;
        patterns_.push_back(pattern);
        names_.push_back(name);
    }
}

// ---------------------------------------------------------------- TSPIs

TSPIs::TSPIs() {
    if (instance)
        throw ESPIDupCreateSPIs();
    instance = this;
}

TSPIs::~TSPIs() {
    UnloadAll();
    instance = nullptr;
}

TSPIs* TSPIs::Instance() {
    return instance;
}

void TSPIs::UnloadAll() {
    if (OnUnloaded)
        OnUnloaded();
    plugins_.clear();
    extensions_.clear();
}

int TSPIs::IndexOfFile(const std::string& moduleFileName) const {
    // Compared without regard to ASCII case; -1 when no loaded file has that name.
    for (size_t i = 0; i < plugins_.size(); ++i)
        if (SameTextAscii(plugins_[i]->ModuleFileName(), moduleFileName))
            return int(i);
    return -1;
}

void TSPIs::Add(std::unique_ptr<TSPI> plugin) {
    // The reference is taken before the move empties plugin. Every loader is kept, but only import
    // loaders add extensions.
    TSPI& added = *plugin;
    plugins_.push_back(std::move(plugin));
    if (!added.IsImport())
        return;
    for (size_t i = 0; i < added.Patterns().size(); ++i) {
        const std::string& text = added.Patterns()[i];
        size_t start = 0;
        // Each pattern text is split at ';'; a piece's extension is what follows its first '.', or
        // the whole piece when it has none, so "*.png;*.tar.gz" gives "png" and "tar.gz". A
        // trailing ';' yields an empty piece, which is skipped.
        while (start <= text.size()) {
            size_t end = text.find(';', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string pattern = text.substr(start, end - start);
            const size_t dot = pattern.find('.');
            const std::string extension =
                dot == std::string::npos ? pattern : pattern.substr(dot + 1);
            if (!extension.empty() &&
                (!OnPictureRegister ||
                 OnPictureRegister(added, extension, added.FormatNames()[i]))) {
                // Not checked for repeats here: two loaders announcing one extension list it
                // twice.
                extensions_.push_back(extension);
                if (OnFormatAdded)
                    OnFormatAdded(extension);
            }
            start = end + 1;
        }
    }
}

void TSPIs::SearchFolder(const std::string& folder, const std::string& pattern) {
    // base is the folder as named and real its resolved form, both ending in a slash, so
    // "/x/plug/" is not a prefix of a file under "/x/plugins/".
    const std::string base = WithSlash(folder);
    const std::string real = WithSlash(RealFolder(base));
    std::vector<std::string> found;
    for (const FolderEntry& e : ListFolder(base)) {
        if (e.folder || !MatchesPattern(pattern, e.name))
            continue;
        // A link that leads out of the searched folder is not followed.
        const std::string target = RealFolder(base + e.name);
        if (target.rfind(real, 0) != 0 || IndexOfFile(target) >= 0)
            continue;
        found.push_back(base + e.name);
    }
    // Names are gathered before loading; the check is repeated because two gathered names can lead
    // to one file, which the first load adds.
    for (const std::string& path : found) {
        // A file that cannot be opened or lacks an entry point is passed over; other exceptions go
        // to the caller.
        try {
            if (IndexOfFile(RealFolder(path)) >= 0)
                continue;
            Add(TSPI::Create(path));
        } catch (const ESPIFOpenErrorSPI&) {
        } catch (const ESPIInvalidAPI&) {
        }
    }
}

namespace {

// The loaders built with the program, in its folder: its own PNG, GIF, WebP, TIFF, HEIF and
// JPEG XL support, not plug-ins a user added. The program folder's setting is for those.
constexpr const char* kShippedLoaders[] = {"ifpng.spi",  "ifgif.spi",  "ifwebp.spi",
                                           "iftiff.spi", "ifheif.spi", "ifjxl.spi"};

} // namespace

// A mask with a folder part searches just that folder. Otherwise the folders are searched in the
// order built here, and FindReaders keeps load order, so a loader from an earlier folder is
// offered before one from a later folder.
void TSPIs::LoadPlugins(const std::string& mask) {
    const size_t slash = mask.rfind('/');
    if (slash != std::string::npos) {
        SearchFolder(mask.substr(0, slash + 1), mask.substr(slash + 1));
        return;
    }
    const std::string program = ProgramFolder();
    std::vector<std::string> folders;
    // Code never loads from a folder named relative to wherever a command happens to run.
    const std::string pluginFolder =
        !PluginFolder.empty() && PluginFolder.front() == '/' ? PluginFolder : std::string();
    // The user's chosen folder first, so a plug-in there can stand in for one of ours.
    if (!pluginFolder.empty())
        folders.push_back(pluginFolder);
    if (SearchOptions & (1u << spsSusieDir)) {
        try {
            // A failing registry read only leaves that folder out; a value that is not a non-empty
            // string is ignored.
            const auto value = SettingsRegistry().ReadValue(
                RegistryRoot::CurrentUser, "Software\\Oriel\\Susie\\Plug-in", "Path");
            if (value && value->type == ValueType::String && !value->data.empty())
                folders.push_back(FromStored(value->data));
        } catch (const RegistryError&) {
        }
    }
    // When the program folder is searched whole, the mask finds the shipped loaders there as long
    // as it matches their names.
    if (SearchOptions & (1u << spsAppDir))
        folders.push_back(program);
    else // the program's own formats load whatever the folders chosen
        for (const char* shipped : kShippedLoaders)
            SearchFolder(program, shipped);
    if (SearchOptions & (1u << spsCurrentDir)) {
        // Code is only loaded from the current folder when it is one of ours anyway.
        if (const std::string cwd = CurrentFolder(); !cwd.empty()) {
            const std::string current = WithSlash(RealFolder(cwd));
            if (current == WithSlash(RealFolder(program)) ||
                (!pluginFolder.empty() && current == WithSlash(RealFolder(pluginFolder))))
                folders.push_back(current);
        }
    }
    if (SearchOptions & (1u << spsSystemDir))
        folders.push_back(SystemFolder());
    if (SearchOptions & (1u << spsWindowsDir))
        folders.push_back(UserDataFolder());
    for (const std::string& folder : folders)
        SearchFolder(folder, mask);
}

std::vector<TSPI*> TSPIs::FindReaders(const std::string& fileName) const {
    const std::string extension = ExtensionOf(fileName);
    // A loader whose patterns name the file's extension goes into first, any other import loader
    // into later; a piece without a '.' never counts here. For "a.PNG" with A announcing "*.gif"
    // and B "*.png", the result is B, then A.
    std::vector<TSPI*> first, later;
    for (const auto& plugin : plugins_) {
        if (!plugin->IsImport())
            continue;
        bool announced = false;
        for (const std::string& text : plugin->Patterns()) {
            size_t start = 0;
            while (start <= text.size() && !announced) {
                size_t end = text.find(';', start);
                if (end == std::string::npos)
                    end = text.size();
                const std::string pattern = text.substr(start, end - start);
                const size_t dot = pattern.find('.');
                announced =
                    dot != std::string::npos && SameTextAscii(pattern.substr(dot + 1), extension);
                start = end + 1;
            }
        }
        (announced ? first : later).push_back(plugin.get());
    }
    first.insert(first.end(), later.begin(), later.end());
    return first;
}

bool SPIs1PictureRegister(TSPI&, const std::string& extension, const std::string&) {
    static const char* const refused[] = {"JPG", "JPEG", "PCD",  "MOV", "AVI",
                                          "MPG", "MPEG", "WAVE", "MP3"};
    // Upper-cased, so "jpg" and "Jpeg" are refused as well; the loader and the format name are not
    // consulted.
    const std::string upper = UpperAscii(extension);
    for (const char* r : refused)
        if (upper == r)
            return false;
    return true;
}

unsigned SettingsSearchOptions() {
    // The folders bits 0 to 3 of "SusiePluginLoad" name; bit 4 is "PluginFolder".
    static const std::pair<int, TSPISearchOption> kFolderBits[] = {
        {0, spsSusieDir}, {1, spsAppDir}, {2, spsWindowsDir}, {3, spsSystemDir}};
    unsigned options = 0;
    // Setting bit 2 gives the user-data folder and bit 3 the system folder, so the bit order
    // differs from the enum's.
    for (const auto& [bit, option] : kFolderBits)
        if (Setting().SusiePluginLoadBit(bit))
            options |= 1u << option;
    return options;
}

std::string SettingsPluginFolder() {
    return Setting().SusiePluginLoadBit(4) ? Setting().PluginFolder : std::string();
}

TSPIs& LoadPluginHost() {
    std::unique_ptr<TSPIs>& made = Current<TPictureLoaders>("the picture loaders").host;
    if (!made)
        made = std::make_unique<TSPIs>();
    TSPIs& host = *made;
    // Searched only while the host has no loaders: once any are loaded it is returned as it is,
    // and a host whose search found nothing is searched again at the next call, with the settings
    // read afresh.
    if (host.Count() > 0)
        return host;
    host.SearchOptions = SettingsSearchOptions();
    host.PluginFolder = SettingsPluginFolder();
    // Installed before the search, so refused extensions never reach Extensions().
    host.OnPictureRegister = SPIs1PictureRegister;
    host.LoadPlugins("*.spi");
    return host;
}

std::string PictureFormatMask(const TSPIs& host) {
    // Built-in extensions first, then the host's, lower-cased, when not already there. With
    // built-ins bmp and png and host extensions PNG and Pic, the mask is "*.bmp;*.png;*.pic".
    std::vector<std::string> extensions(std::begin(kBuiltInPictureExtensions),
                                        std::end(kBuiltInPictureExtensions));
    for (const std::string& added : host.Extensions()) {
        const std::string folded = LowerAscii(added);
        if (std::find(extensions.begin(), extensions.end(), folded) == extensions.end())
            extensions.push_back(folded);
    }
    std::string mask;
    for (const std::string& extension : extensions)
        mask += (mask.empty() ? "*." : ";*.") + extension;
    return mask;
}

void UsePictureFormatMask() {
    // The lambda asks for the host and rebuilds the mask each time it runs, so the mask reflects
    // the loaders present at that moment.
    const auto mask = [] { return PictureFormatMask(LoadPluginHost()); };
    WallpaperBuffer().Extention.SetMaskSource(mask);
    TextuerBuffer().Extention.SetMaskSource(mask);
}

} // namespace muralto
