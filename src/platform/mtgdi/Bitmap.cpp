/*
 * Reads .bmp files into owned mtgdi bitmaps. The file's bytes go whole into a LargeBlock, read and
 * memory failures become a reason, and mtgdi_read_bmp decodes the bytes.
 */
#include "Bitmap.h"

#include "platform/Files.h"

namespace muralto {

bool ReadPictureBytes(const std::string& path, LargeBlock& bytes, std::string& why) {
    try {
        ReadFileInto(path, bytes);
        return true;
    } catch (const FileError& e) {
        why = e.what();
        return false;
    } catch (const std::bad_alloc&) {
        why = path + ": out of memory";
        return false;
    }
}

BitmapPtr ReadBitmapFile(const std::string& path, std::string& why) {
    LargeBlock bytes;
    if (!ReadPictureBytes(path, bytes, why))
        return nullptr;
    MTBitmap* raw = nullptr;
    const int rc = mtgdi_read_bmp(bytes.data(), bytes.size(), &raw);
    if (rc != MT_OK)
        why = mtgdi_error_text(rc); // the caller names the file
    // raw stays null on any failure, so the pointer returned is then empty.
    return BitmapPtr(raw);
}

} // namespace muralto
