#pragma once
// The image view: one picture drawn as a change would draw it, with only the decorations
// and effects a pattern editor asks for, shown modally at its own size within the desktop.
// The drawing itself is the change's, handed in by the caller.
#include "buffer/BufServices.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TImageView1;
}

namespace muralto {

// The wallpaper a file with these attributes would make (null when its picture cannot be
// read) and the picture's own size.
using TPreviewRenderer =
    std::function<TWallpaperPreview(const std::string& path, const TDataInf& data)>;

// What a view draws besides the picture.
enum TPreviewPart { ppEffects = 1, ppCalendar = 2, ppDate = 4, ppFileName = 8 };

class TImageView1 : public QDialog {
    Q_OBJECT
public:
    explicit TImageView1(TPreviewRenderer render, QWidget* parent = nullptr);
    ~TImageView1() override;

    // Draws the file with its registered attributes (those of a new registration when it
    // is not registered), keeping of its effects and decorations only the parts asked for,
    // and sizes the window to it. Raises with the message when the file does not exist or
    // its picture cannot be read.
    // adjust, when given, changes the copy of the attributes drawn.
    void Render(const std::string& path, int parts,
                const std::function<void(TDataInf&)>& adjust = {});
    void Render(const std::string& path, const TDataInf& data, int parts);
    QImage Image() const { return image_; }

    // Renders and shows the view modally; a failure is said in a message box instead.
    static void Execute(const std::string& path, int parts, TPreviewRenderer render,
                        QWidget* parent, const std::function<void(TDataInf&)>& adjust = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SizeToPicture();

    std::unique_ptr<Ui::TImageView1> ui_;
    TPreviewRenderer render_;
    QImage image_;
};

// The attributes with the effects and decorations outside parts switched off.
void KeepPreviewParts(TDataInf& data, int parts);

} // namespace muralto
