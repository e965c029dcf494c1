// The transparent-colour picker: the colour under a pixel, red in the low byte as the
// records keep it; files it cannot show are refused with their messages.
#include "compose/SelColor.h"

#include "TestSupport.h"
#include "buffer/MWBuf.h"

#include <gtest/gtest.h>

namespace muralto {
namespace {

class SelColorTest : public test::ProgramTest {};

TEST_F(SelColorTest, PicksTheColourUnderThePointer) {
    const std::string picture = home / "a.bmp";
    test::WriteBitmap(picture, 4, 3, 0x336699); // 0xRRGGBB
    WallpaperBuffer().AddFileEx(picture, 0, true, false);
    TSelColorDlg dialog(picture);
    if (!qEnvironmentVariableIsEmpty("MURALTO_SCREENSHOT_DIR")) {
        dialog.Pick({1, 1});
        dialog.show();
        dialog.grab().save(qEnvironmentVariable("MURALTO_SCREENSHOT_DIR") + "/colour-picker.png");
    }
    dialog.Pick({2, 1});
    EXPECT_EQ(dialog.Colour(), 0x996633u);
    dialog.Pick({40, 40}); // outside the picture: the colour stays
    EXPECT_EQ(dialog.Colour(), 0x996633u);

    const struct {
        std::string file;
        const char* message;
    } refused[] = {{home / "unregistered.bmp", "このファイルのデータは存在しません。"},
                   {home / "gone.bmp", "ファイルが無いか又は未対応のフォーマットです。"}};
    WallpaperBuffer().AddFileEx(home / "gone.bmp", 0, true, false);
    for (const auto& r : refused) {
        try {
            TSelColorDlg bad(r.file);
            ADD_FAILURE() << r.file;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
}

} // namespace
} // namespace muralto
