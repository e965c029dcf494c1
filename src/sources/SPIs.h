#pragma once
// The picture-loader plug-in host: finds and loads "*.spi" plug-ins, keeps them by kind
// and collects the extensions of the import plug-ins. Reading pictures through them is
// PluginPictures' part.
#include "base/Errors.h"
#include "compose/Bitmaps.h"
#include "platform/SharedLibrary.h"
#include "platform/mtgdi/Bitmap.h"
#include "sources/loaders/spi.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace muralto {

class ESPIFOpenErrorSPI : public Exception {
public:
    using Exception::Exception;
};
class ESPIInvalidAPI : public Exception {
public:
    using Exception::Exception;
};
class ESPIDupCreateSPIs : public Exception {
public:
    ESPIDupCreateSPIs() : Exception("TSPIs は複数生成できません") {}
};

// One loaded plug-in; its kind follows its interface version.
class TSPI {
public:
    virtual ~TSPI();
    // Loads and checks a plug-in; raises ESPIFOpenErrorSPI or ESPIInvalidAPI.
    static std::unique_ptr<TSPI> Create(const std::string& path);

    const std::string& ModuleFileName() const { return module_; }
    const std::string& Version() const { return version_; }
    const std::string& Description() const { return description_; }
    const std::vector<std::string>& Patterns() const { return patterns_; }
    const std::vector<std::string>& FormatNames() const { return names_; }
    bool IsImport() const { return version_ == "00IN"; }

    SpiIsSupported IsSupported = nullptr;
    SpiGetPictureInfo GetPictureInfo = nullptr;
    SpiGetPicture GetPicture = nullptr;
    // Optional: the picture row by row (our own plug-ins have it); null when missing.
    SpiGetPictureRows GetPictureRows = nullptr;

protected:
    TSPI() = default;
    void Load(const std::string& path, const std::vector<const char*>& required);

private:
    std::unique_ptr<SharedLibrary> library_;
    std::string module_, version_, description_;
    std::vector<std::string> patterns_, names_;
};

enum TSPISearchOption { spsSusieDir, spsAppDir, spsCurrentDir, spsSystemDir, spsWindowsDir };

class TSPIs {
public:
    TSPIs(); // raises ESPIDupCreateSPIs for a second one
    ~TSPIs();
    TSPIs(const TSPIs&) = delete;
    TSPIs& operator=(const TSPIs&) = delete;

    // "*.spi", or a folder and a name pattern; folders by SearchOptions otherwise.
    void LoadPlugins(const std::string& mask);
    void UnloadAll();
    int Count() const { return int(plugins_.size()); }
    TSPI& Items(int index) const { return *plugins_.at(size_t(index)); }
    int IndexOfFile(const std::string& moduleFileName) const;
    void Add(std::unique_ptr<TSPI> plugin);
    // Every import plug-in, those announcing the file's extension first, each group in
    // load order.
    std::vector<TSPI*> FindReaders(const std::string& fileName) const;
    // The extensions the import plug-ins added, in load order, as they spell them.
    const std::vector<std::string>& Extensions() const { return extensions_; }

    unsigned SearchOptions = (1u << spsSusieDir) | (1u << spsAppDir);
    std::string PluginFolder; // searched as well when not empty
    // Before an extension is registered; answering false keeps it out.
    std::function<bool(TSPI& plugin, const std::string& extension, const std::string& name)>
        OnPictureRegister;
    // Told of each extension added, and of the plug-ins' unloading: the program's picture
    // formats follow them.
    std::function<void(const std::string& extension)> OnFormatAdded;
    std::function<void()> OnUnloaded;

    static TSPIs* Instance();

private:
    void SearchFolder(const std::string& folder, const std::string& pattern);
    std::vector<std::unique_ptr<TSPI>> plugins_;
    std::vector<std::string> extensions_;
};

// The registration filter of the program: JPEG, movie and sound extensions are never read
// through plug-ins.
bool SPIs1PictureRegister(TSPI& plugin, const std::string& extension, const std::string& name);

// The run's host: made and loaded at the first call, searching the folders
// "SusiePluginLoad" and "PluginFolder" name; the registration filter installed.
struct TPictureLoaders {
    std::unique_ptr<TSPIs> host;
};
TSPIs& LoadPluginHost();
// Where the settings ("SusiePluginLoad", "PluginFolder") say the run's host searches.
unsigned SettingsSearchOptions();
std::string SettingsPluginFolder();
// "*.ext;..." of every picture the program reads: the built-in formats, then the host's.
std::string PictureFormatMask(const TSPIs& host);
// The picture and texture buffers take that mask, with the run's host loaded when they
// first check a name or list a folder.
void UsePictureFormatMask();

} // namespace muralto
