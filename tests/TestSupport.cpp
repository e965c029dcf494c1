/*
 * Helpers shared by the tests: a temporary folder that is removed afterwards, fixture paths, file
 * reading and writing, one-colour bitmap files, pixel comparisons, a fit-within load hint and
 * running a built program. ProgramTest::SetUp first points MURALTO_HOME, MURALTO_REGISTRY and the
 * XDG folders at the fixture's TempDir. Only then does it close the settings registry and build a
 * fresh TProgramState, whose state it then sets as the tests expect. TearDown drops that state,
 * closes the registry again and unsets the two MURALTO variables.
 */
#include "TestSupport.h"

#include "decor/OptList.h"

#include "buffer/MWBuf.h"
#include "compose/MWGraphic.h"
#include "core/ChangePipeline.h"
#include "core/CmdParam.h"
#include "core/DataFiles.h"
#include "core/ProgramState.h"
#include "desktop/DeskTop.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/mtgdi/Bitmap.h"
#include "settings/Options.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace muralto::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "muralto-test-XXXXXX").string();
    // mkdtemp replaces the six X's in the buffer itself, so pattern holds the new folder's name
    // afterwards. A null return means no folder was made.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Owner rights are added back first, so that folders a test made unreadable (perms::none) can
    // still be removed. Errors go into ignored, so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string Fixture(const std::string& relative) {
    return std::string(MURALTO_TEST_DATA) + "/" + relative;
}

std::string ReadFile(const std::string& path) {
    return ReadWholeFile(path);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WriteBitmap(const std::string& path, int width, int height, uint32_t rgb) {
    BitmapPtr bitmap(mtgdi_create(width, height, MT_PF24));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = mtgdi_scanline(bitmap.get(), y);
        for (int x = 0; x < width; ++x) {
            // Bytes are written blue, green, red from the low byte up: 0x336699 gives 0x99, 0x66,
            // 0x33.
            row[3 * x] = uint8_t(rgb);
            row[3 * x + 1] = uint8_t(rgb >> 8);
            row[3 * x + 2] = uint8_t(rgb >> 16);
        }
    }
    SaveBitmapFile(bitmap.get(), path);
}

void ProgramTest::SetUp() {
    setenv("MURALTO_HOME", home.Path().c_str(), 1);
    // The runtime folder is created here; the xdg-data and xdg-cache folders are only named.
    const std::string runtime = home / "runtime";
    std::filesystem::create_directories(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "xdg-data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "xdg-cache").c_str(), 1); // the desktop's thumbnails
    setenv("MURALTO_REGISTRY", (home / "registry.db").c_str(), 1);
    CloseSettingsRegistry();
    UseFakeServices();
    SeedRandom(12345);
    state_ = std::make_unique<TProgramState>();
    // What the tests assume of the state they start from: a group, any file name, sorted
    // lists, no holidays, and a pipeline whose decorations and effects a test adds itself.
    Setting().CurrentUser = "Default";
    for (TCustomFileBuffer* buffer : {static_cast<TCustomFileBuffer*>(&WallpaperBuffer()),
                                      static_cast<TCustomFileBuffer*>(&WaveBuffer()),
                                      static_cast<TCustomFileBuffer*>(&TextuerBuffer())}) {
        buffer->Files.SetSorted(true);
        buffer->Remain.SetSorted(true);
        buffer->SetMask("*.*");
    }
    CalenderList().Holidays().LoadFromText("");
    Pipeline().Decorations = {nullptr, nullptr, nullptr};
    Pipeline().Effects = nullptr;
}

void ProgramTest::TearDown() {
    state_.reset();
    CloseSettingsRegistry();
    unsetenv("MURALTO_HOME");
    unsetenv("MURALTO_REGISTRY");
}

bool SamePixels(const MTBitmap* a, const MTBitmap* b) {
    if (mtgdi_width(a) != mtgdi_width(b) || mtgdi_height(a) != mtgdi_height(b))
        return false;
    for (int y = 0; y < mtgdi_height(a); ++y)
        for (int x = 0; x < mtgdi_width(a); ++x)
            if (mtgdi_get_pixel(a, x, y) != mtgdi_get_pixel(b, x, y))
                return false;
    return true;
}

TLoadHint FitWithin(int width, int height) {
    TLoadHint hint;
    hint.fitWidth = width;
    hint.fitHeight = height;
    // The callback computes the target size with its aspect kept, within the captured width and
    // height, and always accepts.
    hint.fit = [width, height](int w, int h, int& toWidth, int& toHeight) {
        TGraphicServer::KeepAspectSize(w, h, width, height, toWidth, toHeight);
        return true;
    };
    return hint;
}

long DifferentPixels(const MTBitmap* a, const MTBitmap* b, int tolerance) {
    if (mtgdi_width(a) != mtgdi_width(b) || mtgdi_height(a) != mtgdi_height(b))
        return -1;
    long n = 0;
    for (int y = 0; y < mtgdi_height(a); ++y)
        for (int x = 0; x < mtgdi_width(a); ++x) {
            const uint32_t p = mtgdi_get_pixel(a, x, y), q = mtgdi_get_pixel(b, x, y);
            // Only the three low bytes are compared. A pixel counts once, at the first channel
            // beyond tolerance: with tolerance 2, channels differing by 3 and 5 add 1.
            for (int s = 0; s < 24; s += 8)
                if (std::abs(int((p >> s) & 255) - int((q >> s) & 255)) > tolerance) {
                    ++n;
                    break;
                }
        }
    return n;
}

BitmapPtr ReadBmpFile(const std::string& path) {
    const std::string bytes = ReadFile(path);
    MTBitmap* b = nullptr;
    // The reader's result is not checked. b starts null, so the returned BitmapPtr is empty unless
    // the reader set it.
    mtgdi_read_bmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &b);
    return BitmapPtr(b);
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const std::string& setting : environment) {
        // The setting is split at its first '=', so "A=b=c" sets A to "b=c". These entries are
        // inserted after QT_QPA_PLATFORM, so they can override it.
        const size_t eq = setting.find('=');
        env.insert(QString::fromStdString(setting.substr(0, eq)),
                   QString::fromStdString(setting.substr(eq + 1)));
    }
    process.setProcessEnvironment(env);
    QStringList arguments;
    for (const std::string& a : args)
        arguments << QString::fromStdString(a);
    // A name without a leading '/' is looked up in MURALTO_PROGRAM_DIR.
    const std::string path =
        program.front() == '/' ? program : std::string(MURALTO_PROGRAM_DIR) + "/" + program;
    process.start(QString::fromStdString(path), arguments);
    ProcessResult result;
    // The process gets 120000 ms, two minutes. After that it is killed and reaped, and the result
    // keeps status -1 with empty output.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash also gives status -1, the same as a timeout. Output is read only after the process
    // has finished.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

} // namespace muralto::test
