/*
 * Shows a named JPEG from the resource bundle in a borderless, always-on-top dialog sized to the
 * picture and centred on the primary screen. It also runs a modal countdown. A repeating timer
 * reads a monotonic clock on each tick, updates the label and the gauge, and ends exec with accept
 * when the time is up or reject once Cancel has set the flag. ShowPicture sets the window size, so
 * it comes before the countdown.
 */
#include "PictureForm.h"

#include "QXGaugeEx.h"
#include "ResourceLibrary.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

namespace muralto {

TPictureForm::TPictureForm(const char* pictureName, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      pictureName_(pictureName) {}

bool TPictureForm::ShowPicture(QLabel* image) {
    TMemoryStream stream;
    LoadResourceData(stream, pictureName_);
    QPixmap picture;
    const bool loaded = stream.Size() > 0 &&
                        picture.loadFromData(reinterpret_cast<const uchar*>(stream.Bytes().data()),
                                             static_cast<uint>(stream.Size()), "JPEG");
    // Sharp on a scaled display: the picture drawn at twice the size, where there is one.
    if (loaded && devicePixelRatioF() > 1) {
        // The stream is reused here. LoadResourceData clears it first, so a missing @2x picture
        // leaves it empty and the 1x pixmap is kept.
        LoadResourceData(stream, std::string(pictureName_) + "@2x");
        QPixmap sharp;
        if (stream.Size() > 0 &&
            sharp.loadFromData(reinterpret_cast<const uchar*>(stream.Bytes().data()),
                               static_cast<uint>(stream.Size()), "JPEG")) {
            // With ratio 2 the device-independent size used below is half the pixel size of this
            // pixmap.
            sharp.setDevicePixelRatio(2);
            picture = sharp;
        }
    }
    image->setPixmap(picture);
    const QSize size = loaded ? picture.deviceIndependentSize().toSize() : QSize(320, 240);
    image->setGeometry(QRect(QPoint(0, 0), size));
    setFixedSize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    return loaded;
}

bool TPictureForm::RunCountdown(qint64 ms, QLabel* status, TQXGaugeEx* gauge,
                                const QString& format) {
    // A Cancel made before this call is forgotten; only one made during the countdown counts.
    cancelled_ = false;
    // A zero or negative time returns true at once, as if it had run out, and the dialog is never
    // shown.
    if (ms <= 0)
        return true;
    gauge->SetMaximum(ms);
    QElapsedTimer clock;
    clock.start();
    auto showProgress = [&] {
        const qint64 elapsed = clock.elapsed();
        status->setText(format.arg(std::max<qint64>(ms - elapsed, 0)));
        gauge->SetPosition(elapsed);
        return elapsed;
    };
    QTimer step;
    connect(&step, &QTimer::timeout, this, [&] {
        const qint64 elapsed = showProgress();
        if (cancelled_)
            reject();
        else if (elapsed >= ms)
            accept();
    });
    showProgress();
    step.start(kStepMs);
    return exec() == QDialog::Accepted;
}

} // namespace muralto

#include "moc_PictureForm.cpp"
