#include "PluginPictures.h"

#include "base/Current.h"
#include "compose/ScaledRows.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace muralto {

namespace {

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The bitmap a plug-in handed back: its information block (a 40-byte header and colour
// table) and its bits. Every size is checked against the blocks' real sizes.
BitmapPtr BuildBitmap(MTLocalHandle infoBlock, MTLocalHandle bitsBlock) {
    const size_t infoSize = mtgdi_local_size(infoBlock), bitsSize = mtgdi_local_size(bitsBlock);
    if (infoSize < 40)
        return nullptr;
    const auto* info = static_cast<const uint8_t*>(mtgdi_local_lock(infoBlock));
    const auto* bits = static_cast<const uint8_t*>(mtgdi_local_lock(bitsBlock));
    const int64_t width = int32_t(U32(info + 4));
    const int64_t height = int32_t(U32(info + 8));
    const int bitCount = info[14] | (info[15] << 8);
    uint64_t colours = U32(info + 32);
    if (colours == 0)
        colours = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    if (bitCount <= 8)
        colours = std::min<uint64_t>(colours, uint64_t(1) << bitCount);
    else
        colours = 0;
    const uint64_t absHeight = uint64_t(height < 0 ? -height : height);
    const uint64_t imageSize =
        ((uint64_t(bitCount) * uint64_t(width > 0 ? width : 0) + 31) / 32) * 4 * absHeight;
    BitmapPtr result;
    if (width > 0 && absHeight > 0 && 40 + 4 * colours <= infoSize && imageSize <= bitsSize &&
        imageSize <= uint64_t(MTGDI_MAX_24BIT_BYTES) * 2) {
        std::string file(14, '\0');
        file[0] = 'B';
        file[1] = 'M';
        const uint64_t offset = 54 + 4 * colours;
        const uint64_t total = offset + imageSize;
        for (int i = 0; i < 4; ++i) {
            file[size_t(2 + i)] = char(total >> (8 * i));
            file[size_t(10 + i)] = char(offset >> (8 * i));
        }
        file.append(reinterpret_cast<const char*>(info), size_t(40 + 4 * colours));
        // The header may claim a larger size of its own: the bitmap reader takes 40.
        file[14] = 40;
        file[15] = file[16] = file[17] = 0;
        file.append(reinterpret_cast<const char*>(bits), size_t(imageSize));
        MTBitmap* raw = nullptr;
        if (mtgdi_read_bmp(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &raw) ==
            MT_OK)
            result.reset(raw);
    }
    mtgdi_local_unlock(infoBlock);
    mtgdi_local_unlock(bitsBlock);
    return result;
}

// What a plug-in's progress calls reach: the reader's handler, and whether it asked to stop.
struct ProgressState {
    const SpiProgress* handler = nullptr;
    bool stopped = false;
    int32_t failure = SPI_SUCCESS;    // what a plug-in that knew the format answered
    int64_t tooWide = 0, tooHigh = 0; // the size of a picture refused as too large
};

// Pictures a wallpaper may be made of: at most 16384 pixels a side (no more than 1 GiB at
// 24 bits). A larger one is refused by its size, before any row is set aside for it.
bool TooLarge(int64_t width, int64_t height, ProgressState& state) {
    if (width <= MTGDI_MAX_SIDE && height <= MTGDI_MAX_SIDE)
        return false;
    state.tooWide = width;
    state.tooHigh = height;
    return true;
}

// The callback handed to GetPicture: 1 to 99 percent to the handler; 1 asks the plug-in to
// stop when the handler wants the reading ended.
int32_t ReportProgress(int32_t current, int32_t total, intptr_t userData) {
    auto* state = reinterpret_cast<ProgressState*>(userData);
    if (!state || !state->handler)
        return 0;
    const int64_t percent = total > 0 ? (int64_t(current) * 98 + total / 2) / total + 1 : 1;
    if ((*state->handler)(int(std::clamp<int64_t>(percent, 1, 99))))
        state->stopped = true;
    return state->stopped ? 1 : 0;
}

// The rows of a plug-in that hands them over, made the size the hint asks for on the way.
struct RowReading {
    TScaledRows rows;
    ProgressState& progress;
    int height = 0;

    static int32_t Size(intptr_t user, int32_t width, int32_t height, int32_t* wishWidth,
                        int32_t* wishHeight) {
        auto* reading = reinterpret_cast<RowReading*>(user);
        if (TooLarge(width, height, reading->progress))
            return 1;
        int w = 0, h = 0;
        reading->rows.Wish(width, height, w, h);
        *wishWidth = w;
        *wishHeight = h;
        return 0;
    }
    static int32_t Start(intptr_t user, int32_t width, int32_t height) {
        auto* reading = reinterpret_cast<RowReading*>(user);
        reading->height = height;
        return reading->rows.Start(width, height) ? 0 : 1;
    }
    static uint8_t* Row(intptr_t user, int32_t y) {
        auto* reading = reinterpret_cast<RowReading*>(user);
        if (y % 64 == 0 && ReportProgress(y, reading->height, intptr_t(&reading->progress)))
            return nullptr;
        return reading->rows.Row(y);
    }
};

// data and length as GetPicture takes them with flag: a block, or a file and an offset.
BitmapPtr ReadRows(TSPI& plugin, const char* data, intptr_t length, uint32_t flag,
                   ProgressState& progress, const TLoadHint& hint) {
    RowReading reading{TScaledRows(hint), progress};
    const SpiRowSink sink{intptr_t(&reading), RowReading::Size, RowReading::Start, RowReading::Row};
    const int32_t rc = plugin.GetPictureRows(data, length, flag, &sink);
    if (rc == SPI_SUCCESS) {
        ReportProgress(reading.height, reading.height, intptr_t(&progress));
        return reading.rows.Finish();
    }
    if (rc != SPI_ABORT)
        progress.failure = rc;
    else if (reading.height > 0 && !progress.stopped) // no memory for the rows
        progress.failure = SPI_NO_MEMORY;
    return nullptr;
}

// One attempt of one plug-in on a block of data.
BitmapPtr TryPlugin(TSPI& plugin, const std::string& path, const char* data, size_t size,
                    ProgressState& progress, const TLoadHint& hint) {
    std::vector<char> header(2048, 0);
    std::memcpy(header.data(), data, std::min<size_t>(size, 2048));
    if (!plugin.IsSupported(path.c_str(), header.data()))
        return nullptr;
    // A block shorter than the header is handed over padded; its length stays real.
    const char* block = size < 2048 ? header.data() : data;
    if (plugin.GetPictureRows)
        return ReadRows(plugin, block, intptr_t(size), SPI_INPUT_MEMORY, progress, hint);
    SpiPictureInfo info{};
    if (plugin.GetPictureInfo(block, intptr_t(size), SPI_INPUT_MEMORY, &info) == SPI_SUCCESS) {
        if (info.hInfo)
            mtgdi_local_free(info.hInfo);
        if (TooLarge(info.width, info.height, progress))
            return nullptr;
    }
    MTLocalHandle infoBlock = nullptr, bitsBlock = nullptr;
    const int32_t rc = plugin.GetPicture(block, intptr_t(size), SPI_INPUT_MEMORY, &infoBlock,
                                         &bitsBlock, ReportProgress, intptr_t(&progress));
    BitmapPtr bitmap;
    if (rc == SPI_SUCCESS && infoBlock && bitsBlock)
        bitmap = BuildBitmap(infoBlock, bitsBlock);
    else if (rc != SPI_SUCCESS)
        progress.failure = rc;
    mtgdi_local_free(infoBlock);
    mtgdi_local_free(bitsBlock);
    return bitmap;
}

void RegisterFormat(const std::string& extension) {
    TPictureFormats* formats = InstalledPictureFormats();
    if (!formats)
        return; // no program state: nothing reads through a table
    formats->Register(extension, {extension, [](const std::string& path, const TLoadHint& hint,
                                                BitmapPtr& bitmap, std::string& why) {
                                      return ReadThroughPlugins(path, bitmap, why, nullptr, nullptr,
                                                                hint);
                                  }});
}

} // namespace

void ReadPicturesThrough(TSPIs& host) {
    host.OnFormatAdded = RegisterFormat;
    // The host may outlive the program state whose table it registered in.
    host.OnUnloaded = [] {
        if (TPictureFormats* formats = InstalledPictureFormats())
            formats->UnregisterPlugins();
    };
    for (const std::string& extension : host.Extensions())
        RegisterFormat(extension);
}

TSPIs& LoadPictureLoaders() {
    TSPIs& host = LoadPluginHost();
    if (!host.OnFormatAdded)
        ReadPicturesThrough(host);
    return host;
}

void LoadPictureLoadersWhenNeeded() {
    if (TPictureFormats* formats = InstalledPictureFormats())
        formats->LoadWhenNeeded([] { LoadPictureLoaders(); });
    UsePictureFormatMask();
}

void ReloadPictureLoadersWhenNeeded() {
    std::unique_ptr<TSPIs>& host = Current<TPictureLoaders>("the picture loaders").host;
    if (host && host->SearchOptions == SettingsSearchOptions() &&
        host->PluginFolder == SettingsPluginFolder())
        return;   // the same folders: the same plug-ins
    host.reset(); // its formats go with it
    LoadPictureLoadersWhenNeeded();
}

TPluginFormats::~TPluginFormats() {
    if (TPictureFormats* formats = InstalledPictureFormats())
        formats->LoadWhenNeeded(nullptr);
}

namespace {

std::vector<TSPI*> ReadersOf(const std::string& path, TSPI* only) {
    if (only)
        return {only};
    if (TSPIs* host = TSPIs::Instance())
        return host->FindReaders(path);
    return {};
}

bool IsBitmapName(const std::string& path) {
    return UpperAscii(ExtensionOf(path)) == "BMP" || ExtensionOf(path).empty();
}

// The first plug-in that hands over rows and knows the file's format reads it from the
// file itself, a little at a time where the format allows, so a picture that will only be
// shrunk is never held whole, not even as its file. Null when there is none, when it
// could not read the file (the reading of the whole file then tells why), or when asked to
// stop.
BitmapPtr ReadFileRows(const std::string& path, TSPI* only, ProgressState& state,
                       const TLoadHint& hint) {
    std::string header = ReadFileHead(path, 2048);
    if (header.empty())
        return nullptr;
    header.resize(2048, '\0');
    for (TSPI* plugin : ReadersOf(path, only))
        if (plugin->GetPictureRows && plugin->IsSupported &&
            plugin->IsSupported(path.c_str(), header.data()))
            return ReadRows(*plugin, path.c_str(), 0, SPI_INPUT_FILE, state, hint);
    return nullptr;
}

} // namespace

int ReadThroughPlugins(const std::string& path, BitmapPtr& bitmap, std::string& why, TSPI* only,
                       const SpiProgress* progress, const TLoadHint& hint) {
    // A bitmap goes to the built-in reader first, which wants the bytes.
    if (!IsBitmapName(path)) {
        ProgressState state{progress};
        if (progress && (*progress)(0))
            state.stopped = true;
        if (BitmapPtr read = state.stopped ? nullptr : ReadFileRows(path, only, state, hint)) {
            if (progress)
                (*progress)(100);
            bitmap = std::move(read);
            return MT_OK;
        }
        if (state.stopped) {
            why = "stopped";
            return MT_ERR_UNSUPPORTED;
        }
    }
    LargeBlock bytes;
    if (!ReadPictureBytes(path, bytes, why))
        return MT_ERR_IO;
    return ReadBytesThroughPlugins(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), bitmap,
        why, only, progress, hint);
}

int ReadBytesThroughPlugins(const std::string& path, std::string_view bytes, BitmapPtr& bitmap,
                            std::string& why, TSPI* only, const SpiProgress* progress,
                            const TLoadHint& hint) {
    ProgressState state{progress};
    if (progress && (*progress)(0))
        state.stopped = true;
    int builtInFailure = MT_OK;
    auto builtIn = [&] {
        MTBitmap* raw = nullptr;
        builtInFailure =
            mtgdi_read_bmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &raw);
        if (builtInFailure != MT_OK)
            return false;
        bitmap.reset(raw);
        return true;
    };
    auto plugins = [&] {
        for (TSPI* plugin : ReadersOf(path, only)) {
            if (state.stopped || !plugin->IsSupported || !plugin->GetPicture)
                continue;
            BitmapPtr read = TryPlugin(*plugin, path, bytes.data(), bytes.size(), state, hint);
            // Some files carry a 128-byte prefix before the picture.
            if (!read && !state.stopped && bytes.size() > 128)
                read =
                    TryPlugin(*plugin, path, bytes.data() + 128, bytes.size() - 128, state, hint);
            if (read) {
                bitmap = std::move(read);
                return true;
            }
        }
        return false;
    };
    const bool read = IsBitmapName(path) ? (builtIn() || plugins()) : (plugins() || builtIn());
    if (progress && !state.stopped)
        (*progress)(100);
    if (read && !state.stopped)
        return MT_OK;
    if (state.stopped) {
        bitmap.reset();
        why = "stopped";
        return MT_ERR_UNSUPPORTED;
    }
    // A plug-in knew the format: say why it could not read it.
    if (state.tooWide > 0) {
        why = "the picture is " + std::to_string(state.tooWide) + "x" +
              std::to_string(state.tooHigh) + " pixels (at most " + std::to_string(MTGDI_MAX_SIDE) +
              " a side)";
        return MT_ERR_TOO_LARGE;
    }
    if (state.failure == SPI_BROKEN_DATA) {
        why = "damaged: the picture's data is broken or cut short";
        return MT_ERR_DAMAGED;
    }
    if (state.failure == SPI_NO_MEMORY || state.failure == SPI_MEMORY_ERROR ||
        builtInFailure == MT_ERR_NO_MEMORY) {
        why = "out of memory";
        return MT_ERR_NO_MEMORY;
    }
    why = "認識できない画像形式です";
    return MT_ERR_UNSUPPORTED;
}

} // namespace muralto
