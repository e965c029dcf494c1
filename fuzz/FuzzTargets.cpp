#include "FuzzTargets.h"
#include "base/ComponentStream.h"
#include "script/CmdScript.h"

#include "decor/OptList.h"
#include "effects/EffectList.h"

#include "buffer/MWBuf.h"
#include "buffer/StmList.h"
#include "compose/IconReader.h"
#include "compose/JpegCodec.h"
#include "platform/Services.h"
#include "platform/mtgdi/Bitmap.h"
#include "sources/ImgCache.h"
#include "sources/PluginPictures.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

using namespace muralto;

// A whole "BUFFERS.MWF": the outer container and the three buffers in it.
int FuzzBufferFile(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Platform().prompt = std::make_unique<RecordingPrompt>();
        return true;
    }();
    (void)quiet;
    TMemoryStream source(std::string(reinterpret_cast<const char*>(data), size));
    try {
        TStreamList outer;
        outer.LoadFromStream(source);
        TFileBuffer wallpapers;
        TWaveBuffer sounds;
        TTextuerBuffer textures;
        wallpapers.LoadFromStream(outer.Streams(0));
        sounds.LoadFromStream(outer.Streams(1));
        textures.LoadFromStream(outer.Streams(2));
        TMemoryStream again;
        wallpapers.SaveToStream(again);
    } catch (const std::exception&) {
    }
    return 0;
}

int FuzzPatternFile(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TCalenderList calendars("");
    TAnnoList dates;
    TDrawNameList names;
    TEffectList effects(std::make_unique<TEffectLibrary>(std::vector<std::string>{}));
    for (TOptionList* list :
         {static_cast<TOptionList*>(&calendars), static_cast<TOptionList*>(&dates),
          static_cast<TOptionList*>(&names), static_cast<TOptionList*>(&effects)}) {
        TMemoryStream source(bytes);
        try {
            list->LoadFromStream(source);
        } catch (const std::exception&) {
        }
        TMemoryStream again;
        list->SaveToStream(again);
    }
    return 0;
}

int FuzzBitmapFile(const uint8_t* data, size_t size) {
    // Run-length files a row at a time, as the wallpaper reader takes them; one of many
    // pixels is not read whole as well, which would cost a gigabyte and show nothing more.
    MTRleRows* rle = nullptr;
    if (mtgdi_rle_open(data, size, &rle) == MT_OK) {
        const int32_t width = mtgdi_rle_width(rle), height = mtgdi_rle_height(rle);
        std::vector<uint8_t> line(static_cast<size_t>(width));
        for (int32_t y = 0; y < height; ++y)
            mtgdi_rle_row(rle, y, line.data());
        mtgdi_rle_free(rle);
        if (uint64_t(width) * uint64_t(height) > (uint64_t(1) << 24))
            return 0;
    }
    MTBitmap* bitmap = nullptr;
    if (mtgdi_read_bmp(data, size, &bitmap) == MT_OK) {
        BitmapPtr owned(bitmap);
        BitmapPtr converted(mtgdi_convert(bitmap, MT_PF24));
        uint8_t* bytes = nullptr;
        size_t written = 0;
        if (mtgdi_write_bmp(converted.get(), &bytes, &written) == MT_OK)
            mtgdi_free_memory(bytes);
    }
    return 0;
}

// A JPEG, read whole and read scaled to a wallpaper while it is decoded.
int FuzzJpegFile(const uint8_t* data, size_t size) {
    BitmapPtr bitmap;
    std::string why;
    DecodeJpeg(data, size, TLoadHint{}, bitmap, why);
    TLoadHint hint;
    hint.fitWidth = 64;
    hint.fitHeight = 48;
    hint.fit = [](int, int, int& w, int& h) {
        w = 64;
        h = 48;
        return true;
    };
    DecodeJpeg(data, size, hint, bitmap, why);
    return 0;
}

int FuzzIconFile(const uint8_t* data, size_t size) {
    BitmapPtr bitmap;
    std::string why;
    DecodeIcon(data, size, bitmap, why);
    return 0;
}

int FuzzCompiledScript(const uint8_t* data, size_t size) {
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    TCommandScript script;
    try {
        script.LoadCompiled(stream);
    } catch (const EStreamFormat&) {
        return 0;
    }
    TMemoryStream written;
    script.SaveCompiled(written);
    return 0;
}

int FuzzThumbIndex(const uint8_t* data, size_t size) {
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    TImageRWCompo compo;
    try {
        compo.LoadFromStream(stream);
    } catch (const EStreamFormat&) {
        return 0;
    }
    // What was read is written back the same way every time.
    TMemoryStream written;
    compo.SaveToStream(written);
    written.Seek(0);
    TImageRWCompo again;
    again.LoadFromStream(written);
    TMemoryStream rewritten;
    again.SaveToStream(rewritten);
    if (rewritten.Bytes() != written.Bytes())
        std::abort();
    return 0;
}

#ifdef FUZZ_PLUGIN
// The plug-in comes from MURALTO_PLUGIN_DIR when set, else from the build's program folder.
int FuzzPlugin(const uint8_t* data, size_t size) {
    static const std::unique_ptr<TSPI> plugin = [] {
        const char* folder = std::getenv("MURALTO_PLUGIN_DIR");
        return TSPI::Create(std::string(folder ? folder : FUZZ_PLUGIN_DIR) + "/" + FUZZ_PLUGIN);
    }();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    BitmapPtr bitmap;
    std::string why;
    // Rows at the picture's own size, and shrunk on the way as a wallpaper would be.
    ReadBytesThroughPlugins("fuzz.input", bytes, bitmap, why, plugin.get());
    TLoadHint shrink;
    shrink.fitWidth = shrink.fitHeight = 1;
    shrink.fit = [](int w, int h, int& toWidth, int& toHeight) {
        toWidth = std::max(1, w / 3);
        toHeight = std::max(1, h / 3);
        return true;
    };
    ReadBytesThroughPlugins("fuzz.input", bytes, bitmap, why, plugin.get(), nullptr, shrink);
    // From a file, which the plug-in reads itself, and with a picture starting further in.
    static const std::string file = (std::filesystem::temp_directory_path() /
                                     ("muralto-fuzz-" + std::to_string(getpid()) + ".input"))
                                        .string();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(size));
    ReadThroughPlugins(file, bitmap, why, plugin.get(), nullptr, shrink);
    // And through the interface's own entry, as an outside host calls it.
    for (const auto& [data, length, flag] :
         {std::tuple{bytes.data(), intptr_t(size), SPI_INPUT_MEMORY},
          std::tuple{file.c_str(), intptr_t(size / 2), SPI_INPUT_FILE}}) {
        MTLocalHandle info = nullptr, bits = nullptr;
        plugin->GetPicture(data, length, flag, &info, &bits, nullptr, 0);
        mtgdi_local_free(info);
        mtgdi_local_free(bits);
    }
    std::remove(file.c_str());
    return 0;
}
#endif
