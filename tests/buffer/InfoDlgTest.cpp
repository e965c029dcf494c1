// The properties dialog on Qt's offscreen platform: what a user's keys and clicks write in
// multi-file mode, the sound test and the image page's preview.
#include "buffer/InfoDlg.h"

#include "TestSupport.h"
#include "buffer/AttributeBind.h"
#include "buffer/DataInfKeys.h"
#include "buffer/MWBuf.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace muralto {
namespace {

class InfoDlgTest : public test::ProgramTest {
protected:
    void SetUp() override {
        test::ProgramTest::SetUp();
        for (const char* name : {"a.bmp", "b.bmp"}) {
            paths.push_back(home / name);
            test::WriteBitmap(paths.back(), 4, 3, 0x336699);
        }
        WallpaperBuffer().SetMask("*.bmp");
        WallpaperBuffer().AddFilesEx(paths, 3, true, false, nullptr);
    }
    TDataInf& Record(int i) { return *WallpaperBuffer().Data(WallpaperBuffer().IndexOf(paths[i])); }
    std::vector<std::string> paths;
    TBufFormServices services;
};

// Brightness and contrast move by keys, by the arrows and by a click on the trough as much
// as by a drag; each of them reaches every file of a multi-file dialog, a drag when it ends.
TEST_F(InfoDlgTest, EveryWayOfMovingTheScrollBarsIsWrittenToEveryFile) {
    TFileInfoDlg dialog(services, paths);
    dialog.show();
    auto* brightness = dialog.findChild<QScrollBar*>("BrightnessBar");
    auto* contrast = dialog.findChild<QScrollBar*>("ContrastBar");
    dialog.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(2);
    brightness->setFocus();
    QTest::keyClick(brightness, Qt::Key_Right);
    const int keyed = brightness->value();
    EXPECT_NE(keyed, 0);
    EXPECT_EQ(Record(0).Data.Brightness, keyed);
    EXPECT_EQ(Record(1).Data.Brightness, keyed);
    brightness->triggerAction(QAbstractSlider::SliderSingleStepAdd); // an arrow
    EXPECT_EQ(Record(1).Data.Brightness, keyed + 1);
    contrast->triggerAction(QAbstractSlider::SliderPageStepSub); // the trough
    EXPECT_EQ(Record(0).Data.Contrast, -contrast->pageStep());
    EXPECT_EQ(Record(1).Data.Contrast, -contrast->pageStep());

    contrast->setSliderDown(true); // a drag writes where it ends, not on its way
    contrast->setSliderPosition(-60);
    contrast->setSliderPosition(-70);
    EXPECT_EQ(Record(0).Data.Contrast, -contrast->pageStep());
    contrast->setSliderDown(false);
    EXPECT_EQ(Record(0).Data.Contrast, -70);
    EXPECT_EQ(Record(1).Data.Contrast, -70);
}

// A multi-file dialog shows no value of its own, so the first item of a list is a choice
// like any other.
TEST_F(InfoDlgTest, AMultiFileDialogsListsStartEmptySoTheirFirstItemCanBeChosen) {
    Record(0).Data.CalenderType = 2;
    Record(1).Data.ResizeStyle = 2;
    TFileInfoDlg dialog(services, paths);
    for (const char* name : {"ShowStyleCombo", "ResizeStyleCombo", "CalendarTypeCombo",
                             "DateTypeCombo", "FileNameTypeCombo", "EffectTypeCombo"})
        EXPECT_EQ(dialog.findChild<QComboBox*>(name)->currentIndex(), -1) << name;
    dialog.findChild<QComboBox*>("ShowStyleCombo")->setCurrentIndex(0);
    dialog.findChild<QComboBox*>("CalendarTypeCombo")->setCurrentIndex(0);
    dialog.findChild<QComboBox*>("ResizeStyleCombo")->setCurrentIndex(0);
    for (int i : {0, 1}) {
        EXPECT_EQ(Record(i).Data.ShowStyle, 0) << i;
        EXPECT_EQ(Record(i).Data.CalenderType, 0) << i;
        EXPECT_EQ(Record(i).Data.ResizeStyle, 0) << i;
    }
}

// "テスト" plays the file of the field and, while it plays, stops it.
TEST_F(InfoDlgTest, TheSoundTestPlaysTheFieldsFileAndStopsIt) {
    std::vector<std::vector<std::string>> played;
    std::function<void()> ended;
    int stops = 0;
    services.PlaySounds = [&](const std::vector<std::string>& files, std::function<void()> done) {
        played.push_back(files);
        ended = std::move(done);
    };
    services.StopSounds = [&] { ++stops; };
    const std::string chime = home / "chime.wav";
    std::ofstream(chime) << "RIFF";
    Record(0).SetName(&TRecordNames::WaveFile, chime);
    TFileInfoDlg dialog(services, paths[0]);
    auto* test = dialog.findChild<QToolButton*>("WaveTest");
    ASSERT_TRUE(test);
    test->click();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], std::vector<std::string>{chime});
    test->click(); // while it plays: a stop, no second play
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(played.size(), 1u);
    ended();
    test->click();
    EXPECT_EQ(played.size(), 2u);
    ended();

    dialog.findChild<QLineEdit*>("WaveEdit")->setText(QString::fromStdString(home / "gone.wav"));
    test->click(); // a file that is not there is not played
    EXPECT_EQ(played.size(), 2u);
}

// The image page shows the wallpaper the file would make with the attributes it has now,
// at the page's size, and the picture's own size in the status bar.
TEST_F(InfoDlgTest, TheImagePageShowsTheWallpaperTheAttributesWouldMake) {
    std::vector<int> styles;
    services.PreviewWallpaper = [&](const std::string& path, const TDataInf& data) {
        EXPECT_EQ(path, paths[0]);
        styles.push_back(data.Data.ShowStyle);
        QImage wallpaper(1024, 768, QImage::Format_RGB32);
        wallpaper.fill(Qt::blue);
        return TWallpaperPreview{wallpaper, QSize(4, 3)};
    };
    TFileInfoDlg dialog(services, paths[0]);
    dialog.SetActive(true);
    dialog.show();
    auto* pages = dialog.findChild<QTabWidget*>("PageControl1");
    auto* image = dialog.findChild<QLabel*>("Image1");
    pages->setCurrentWidget(dialog.findChild<QWidget*>("ImagePage"));
    ASSERT_EQ(styles, std::vector<int>{3});
    EXPECT_TRUE(dialog.findChild<QLabel*>("StatusLabel")->text().endsWith("[4 x 3]"));
    const QSize shown = image->pixmap().size();
    EXPECT_TRUE(shown.width() == image->width() || shown.height() == image->height());
    EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0 / 3, 0.02);

    pages->setCurrentIndex(0);
    pages->setCurrentWidget(dialog.findChild<QWidget*>("ImagePage"));
    EXPECT_EQ(styles.size(), 1u); // nothing changed: nothing drawn again
    pages->setCurrentIndex(0);
    dialog.findChild<QComboBox*>("ShowStyleCombo")->setCurrentIndex(1);
    pages->setCurrentWidget(dialog.findChild<QWidget*>("ImagePage"));
    EXPECT_EQ(styles, (std::vector<int>{3, 1}));
}

// Every control of the dialog is bound to an attribute key; loading a record and writing it
// back through them keeps every attribute as it was.
TEST_F(InfoDlgTest, EveryControlWritesThroughItsAttributeKey) {
    services.PatternNames = [](TPatternKind kind) {
        return std::vector<std::string>{kind == pkCalendar ? "Month" : "Other"};
    };
    services.EffectFunctions = [] { return std::vector<std::string>{"Sepia", "Mirror"}; };
    TDataInf& data = Record(0);
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"show", "4"},
                                                          {"resize", "3"},
                                                          {"date", "2"},
                                                          {"calendar", "1"},
                                                          {"filename", "3"},
                                                          {"effect", "1"},
                                                          {"brightness", "-40"},
                                                          {"contrast", "75"},
                                                          {"sound", "1"},
                                                          {"flags", "0x0B"},
                                                          {"transpos", "3"},
                                                          {"transparent", "0x123456"},
                                                          {"back", "0xABCDEF"},
                                                          {"calendarpattern", "Month"},
                                                          {"effectpattern", "Mirror"},
                                                          {"texture", home / "a.bmp"}})
        SetAttributeText(data, key, value);
    const std::string before = AttributesText(data);
    TFileInfoDlg dialog(services, paths[0]);
    std::set<std::string> keys;
    for (QWidget* control : AttributeControls(&dialog))
        keys.insert(control->property("attribute").toString().section(':', 0, 0).toStdString());
    for (const TAttributeKey& row : AttributeKeys())
        EXPECT_EQ(keys.count(row.key), row.settable ? 1u : 0u) << row.key;
    dialog.WriteAll();
    EXPECT_EQ(AttributesText(data), before);
    EXPECT_EQ(dialog.findChild<QScrollBar*>("BrightnessBar")->minimum(), -100);
}

} // namespace
} // namespace muralto
