/*
 * Runs long buffer operations behind a modal progress window that has a spinning-dot animation, or
 * runs them directly when no window is wanted. Run opens the dialog and starts the work from a
 * zero-delay timer once exec's event loop is running. It passes the work two callbacks: one moves
 * the gauge and label at most about every 30 ms and reports a press of Abort through its stop
 * flag, and the other shows which folder is being searched. The Register, Delete, Check and Scan
 * functions each wrap one WallpaperBuffer or buffer operation in RunMaybeInDialog, which chooses
 * between the dialog and a direct call and returns the work's int result.
 */
#include "PrgDlg.h"

#include "platform/Files.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "settings/Options.h"
#include "ui_PrgDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

namespace muralto {

namespace {

// Our own small animation: dots that run round a circle, drawn in the colour of the
// kind of work.
class BusyAnimation : public QObject {
public:
    // The filter on the canvas lets this object paint the dots itself; every 80 ms the timer
    // advances step_ through 12 positions, so the circle turns once in about 960 ms.
    BusyAnimation(QWidget* canvas) : canvas_(canvas) {
        canvas->installEventFilter(this);
        timer_.setInterval(80);
        connect(&timer_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % 12;
            canvas_->update();
        });
        timer_.start();
    }
    // Public so that SetAnimation can recolour a running animation.
    QColor colour = QColor(58, 110, 165);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the canvas's paint events are taken; everything else goes on as usual.
        if (watched != canvas_ || event->type() != QEvent::Paint)
            return false;
        QPainter p(canvas_);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(canvas_->width() / 2.0, canvas_->height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            QColor c = colour;
            // The dot just behind step_ is drawn opaque and each earlier one fainter, down to 0.15
            // for the dot at step_. For example, with step_ = 3, dot 2 gives (2-3+12)%12 = 11, so
            // alpha is 1.0, and dot 3 gives 0, so alpha is 0.15.
            c.setAlphaF(0.15 + 0.85 * ((i - step_ + 12) % 12) / 11.0);
            p.setBrush(c);
            p.setPen(Qt::NoPen);
            p.save();
            p.translate(centre);
            // Twelve dots 30 degrees apart make a full circle; each is drawn 16 pixels above the
            // centre before rotation.
            p.rotate(i * 30.0);
            p.drawEllipse(QPointF(0, -16), 3.5, 3.5);
            p.restore();
        }
        // Returning true keeps the canvas from painting over the dots.
        return true;
    }

private:
    QWidget* canvas_;
    QTimer timer_;
    int step_ = 0;
};

BusyAnimation* AnimationOf(QWidget* canvas) {
    // The animation is found as a direct child of the canvas, which the constructor arranges
    // through setParent; with none, the result is null and SetAnimation leaves the colour alone.
    return canvas->findChild<BusyAnimation*>(QString(), Qt::FindDirectChildrenOnly);
}

bool ShowProgress() {
    return Setting().FileWindowBool(0);
}

int RunMaybeInDialog(QWidget* parent, bool inDialog, const QString& caption,
                     TProgAnimation animation,
                     const std::function<int(const TProgressEvent&, const TFolderEvent&)>& work,
                     const QString& fixedLabel = QString()) {
    // Without the window, the work gets empty callbacks, so callees must test them before calling,
    // as RegisterImageFolders does.
    if (!inDialog)
        return work(nullptr, nullptr);
    TProgDlg dialog(parent);
    // A fixed label also turns Abort off, so such work can't be cancelled from the window.
    if (!fixedLabel.isEmpty()) {
        dialog.SetFixedLabel(fixedLabel);
        dialog.SetAbortEnabled(false);
    }
    return dialog.Run(caption, animation, work);
}

} // namespace

TProgDlg::TProgDlg(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TProgDlg>()) {
    ui_->setupUi(this);
    setWindowFlag(Qt::Tool);
    auto* animation = new BusyAnimation(ui_->Animate1);
    // Parenting to the canvas gives the canvas ownership of the animation and lets AnimationOf
    // find it.
    animation->setParent(ui_->Animate1);
    // Abort only raises the flag; the work sees it on its next progress call, through stop.
    connect(ui_->AbortButton, &QPushButton::clicked, this, [this] { cancelled_ = true; });
}

TProgDlg::~TProgDlg() = default;

QString TProgDlg::LabelText() const {
    return ui_->Label1->text();
}
int TProgDlg::GaugePosition() const {
    return ui_->Gauge1->value();
}
int TProgDlg::GaugeMaximum() const {
    return ui_->Gauge1->maximum();
}

void TProgDlg::SetFixedLabel(const QString& text) {
    fixedLabel_ = true;
    ui_->Label1->setText(text);
}

void TProgDlg::SetAbortEnabled(bool enabled) {
    ui_->AbortButton->setEnabled(enabled);
}

bool TProgDlg::AbortEnabled() const {
    return ui_->AbortButton->isEnabled();
}

void TProgDlg::SetAnimation(TProgAnimation animation) {
    shown_ = animation;
    // Indexed directly by the animation value, so there is one colour for each of the four values
    // used here.
    static const QColor colours[] = {QColor(58, 110, 165), QColor(70, 140, 70),
                                     QColor(170, 120, 40), QColor(170, 60, 60)};
    if (BusyAnimation* a = AnimationOf(ui_->Animate1))
        a->colour = colours[animation];
}

int TProgDlg::Run(const QString& caption, TProgAnimation animation,
                  const std::function<int(const TProgressEvent&, const TFolderEvent&)>& work) {
    setWindowTitle(caption);
    SetAnimation(animation);
    QElapsedTimer sinceShown;
    sinceShown.start();
    const TProgressEvent progress = [this, animation,
                                     &sinceShown](TCustomFileBuffer&, int total, bool& stop,
                                                  const std::string& name, int, int position) {
        // The window is redrawn some 30 times a second, not per file: thousands of files
        // a second would otherwise spend their time painting. A stop shows where it stopped.
        if (sinceShown.elapsed() < 30 && position < total && !cancelled_) {
            // Even while skipping the redraw, a press of Abort is reported at once.
            stop = cancelled_;
            return;
        }
        sinceShown.restart();
        if (shown_ != animation) // back from a folder's search to the work's own
            SetAnimation(animation);
        if (ui_->Gauge1->maximum() != total)
            ui_->Gauge1->setMaximum(total);
        ui_->Gauge1->setValue(position);
        if (!fixedLabel_)
            ui_->Label1->setText(QString::fromStdString(name));
        // The work runs on the GUI thread, so pumping events here is what repaints the window and
        // lets the Abort click arrive.
        QApplication::processEvents();
        stop = cancelled_;
    };
    const TFolderEvent folder = [this](TCustomFileBuffer&, const std::string& name) {
        // The next redraw in the progress callback sets the work's own animation back.
        SetAnimation(paFindFolder);
        ui_->Label1->setText(QString::fromStdString(name) + "内を検索中...");
        QApplication::processEvents();
    };
    // The zero delay starts the work after exec has shown the dialog; capturing by reference holds
    // because exec does not return until accept.
    QTimer::singleShot(0, this, [&] {
        repaint();
        result_ = work(progress, folder);
        accept();
    });
    exec();
    return result_;
}

// Dropped folders stand for the files of their trees.
std::vector<std::string> ExpandFolders(const std::vector<std::string>& paths) {
    // A folder is replaced by ListFiles(name, true) over its tree; any other path is kept as
    // given, existing or not.
    std::vector<std::string> names;
    for (const std::string& name : paths) {
        if (FolderExists(name)) {
            for (std::string& file : ListFiles(name, true))
                names.push_back(std::move(file));
        } else {
            names.push_back(name);
        }
    }
    return names;
}

void RegisterImageFiles(QWidget* parent, const std::vector<std::string>& names, int style,
                        bool setStyle, bool fromStock) {
    if (names.empty())
        return;
    // Whether a window is shown follows ShowProgress.
    RunMaybeInDialog(parent, ShowProgress(), "登録中...", paCopyFiles,
                     [&](const TProgressEvent& progress, const TFolderEvent&) {
                         WallpaperBuffer().AddFilesEx(names, style, setStyle, fromStock, progress);
                         return 0;
                     });
}

void RegisterImageFolders(QWidget* parent, const std::vector<std::string>& folders, bool toStock,
                          int style, bool fromStock) {
    if (folders.empty())
        return;
    // Folder registration always shows the window, whatever the setting.
    RunMaybeInDialog(parent, true, "登録中...", paFindFolder,
                     [&](const TProgressEvent& progress, const TFolderEvent&) {
                         bool stopped = false;
                         // A stop in one folder ends the whole drop.
                         const TProgressEvent watch = [&](TCustomFileBuffer& sender, int total,
                                                          bool& stop, const std::string& name,
                                                          int value, int position) {
                             if (progress)
                                 progress(sender, total, stop, name, value, position);
                             // Once any folder's work sets stop, stopped stays true for the rest
                             // of the drop.
                             stopped = stopped || stop;
                         };
                         for (const std::string& folder : folders) {
                             WallpaperBuffer().AddFolderFiles(folder, true, toStock, style, true,
                                                              fromStock, watch);
                             if (stopped)
                                 break;
                         }
                         return 0;
                     });
}

void RegisterStockFiles(QWidget* parent, const std::vector<std::string>& names, bool inDialog) {
    if (names.empty())
        return;
    // A caller's request for the window wins over the setting.
    RunMaybeInDialog(parent, inDialog || ShowProgress(), "登録中...", paCopyFiles,
                     [&](const TProgressEvent& progress, const TFolderEvent&) {
                         WallpaperBuffer().AddStocks(names, progress);
                         return 0;
                     });
}

void RegisterBufferFiles(QWidget* parent, TCustomFileBuffer& buffer,
                         const std::vector<std::string>& names) {
    if (names.empty())
        return;
    RunMaybeInDialog(parent, ShowProgress(), "登録中...", paCopyFiles,
                     [&](const TProgressEvent& progress, const TFolderEvent&) {
                         buffer.AddFiles(names, progress);
                         return 0;
                     });
}

void DeleteRegisteredFiles(QWidget* parent, const std::vector<std::string>& names) {
    if (names.empty())
        return;
    RunMaybeInDialog(
        parent, ShowProgress(), "消去中...", paDeleteFile,
        [&](const TProgressEvent& progress, const TFolderEvent&) {
            TFileBuffer& buffer = WallpaperBuffer();
            bool stop = false;
            for (size_t i = 0; i < names.size(); ++i) {
                // Each name is reported after it is unregistered, with position i+1, so the last
                // call equals the total and is always drawn.
                buffer.UnregisterName(names[i]);
                if (progress)
                    progress(buffer, int(names.size()), stop, names[i], -1, int(i) + 1);
            }
            return 0;
        },
        "登録データを削除しています。");
}

int CheckVanishedFiles(QWidget* parent) {
    return RunMaybeInDialog(parent, ShowProgress(), "調査中...", paFindFile,
                            [](const TProgressEvent& progress, const TFolderEvent&) {
                                // The count from FindExists comes back through Run or the direct
                                // call unchanged.
                                return WallpaperBuffer().FindExists(progress);
                            });
}

int ScanWatchedFolders(QWidget* parent, TCustomFileBuffer& buffer) {
    return RunMaybeInDialog(parent, ShowProgress(), "調査中...", paFindFile,
                            [&](const TProgressEvent& progress, const TFolderEvent& folder) {
                                // Only folder scanning passes the folder callback on, so only it
                                // switches the animation to the folder search.
                                return buffer.ScanFolders(folder, progress);
                            });
}

} // namespace muralto

#include "moc_PrgDlg.cpp"
