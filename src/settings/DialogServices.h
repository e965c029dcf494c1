#pragma once
// What the option and defaults dialogs need of the layers above the settings: pattern and
// effect names, the sound and texture buffers, the sound player and the windows the
// options dialog opens. The main form fills it; tests give what they need, and a missing
// entry leaves its control disabled.
#include "base/PatternKind.h"

#include <QImage>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace muralto {

// The file dialogs' filter of picture files for a mask: "*.bmp;*.jpg" gives
// "画像ファイル (*.bmp *.jpg)"; no mask gives every file.
inline QString PictureFileFilter(const std::string& mask) {
    return "画像ファイル (" +
           (mask.empty() ? QString("*") : QString::fromStdString(mask)).replace(';', ' ') + ")";
}

// A registered-file buffer as a list: its files, and additions (files and folders, searched
// with their sub-folders, in the progress window), removals and clearing.
struct TFileListServices {
    std::function<std::vector<std::string>()> Files;
    std::function<void(QWidget* parent, const std::vector<std::string>& paths)> Add;
    std::function<void(const std::vector<std::string>& names)> Remove;
    std::function<void()> Clear;
};

struct TOptionServices {
    // The pattern names of a kind, in list order.
    std::function<std::vector<std::string>(TPatternKind)> PatternNames;
    // The effect functions of the loaded effect libraries.
    std::function<std::vector<std::string>()> EffectFunctions;
    TFileListServices Sounds, Textures;
    // The picture files' mask ("*.bmp;*.jpg;…") for the texture file dialogs.
    std::function<std::string()> PictureMask;
    // Plays sound files one after another, calling done at the end or on a stop.
    std::function<void(const std::vector<std::string>&, std::function<void()> done)> PlaySounds;
    std::function<void()> StopSounds;
    // The windows of "その他" and the texture preview.
    std::function<void(QWidget*parent)> OpenDrawPositions, OpenFolderMonitor;
    std::function<void(QWidget* parent, const std::vector<std::string>&)> PreviewTextures;
    // Whether the scaler module is present (its page is shown only then).
    bool ScalerPresent = false;
    // "自動終了する" is fixed while the command line forces an automatic exit.
    bool AutoExitForced = false;
    // Writes the data files and the settings (after a reset that saves at once).
    std::function<void()> SaveData;
    // Asks the main window to end the program (after the settings were removed).
    std::function<void()> EndProgram;
};

} // namespace muralto
