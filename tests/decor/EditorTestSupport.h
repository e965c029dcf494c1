#pragma once
// What the pattern editors' tests share: acting on a modal window once it shows, the
// pattern file muraltoctl writes for the same values, a drag from one item view dropped on
// another, and the pages of a window kept as pictures.
#include "TestSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace muralto::test {

// Acts on the next modal window of type Window as soon as it shows (a colour or font
// dialog, a chooser, an editor); a window of another type is closed so the test goes on.
template <class Window> class OnModal {
public:
    explicit OnModal(std::function<void(Window&)> act) : act_(std::move(act)) {
        clock_.start();
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* window = qobject_cast<Window*>(modal)) {
                poll_.stop();
                seen = true;
                act_(*window);
                if (window->isVisible())
                    window->close();
            } else if (clock_.elapsed() > 10000) {
                poll_.stop();
                if (modal)
                    modal->close();
            }
        });
        poll_.start(10);
    }
    bool seen = false;

private:
    std::function<void(Window&)> act_;
    QTimer poll_;
    QElapsedTimer clock_;
};

// muraltoctl run with folder as its home.
inline test::ProcessResult RunCtl(const std::string& folder, const std::vector<std::string>& args) {
    std::filesystem::create_directories(folder);
    return test::RunProgram(std::string(MURALTO_PROGRAM_DIR) + "/muraltoctl", args,
                            {"MURALTO_HOME=" + folder, "MURALTO_REGISTRY=" + folder + "registry.db",
                             "XDG_DATA_HOME=" + folder + "xdg-data"});
}
// The data file muraltoctl writes for "patterns add ARGS...", with folder as its home.
inline std::string CtlPatternFile(const std::string& folder, const std::vector<std::string>& args,
                                  const char* fileName) {
    std::vector<std::string> all = {"patterns", "add"};
    all.insert(all.end(), args.begin(), args.end());
    const auto r = RunCtl(folder, all);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename() == fileName)
            return test::ReadFile(entry.path().string());
    ADD_FAILURE() << "muraltoctl wrote no " << fileName;
    return {};
}

// The rows of a list view dragged, with the data its own drag carries, and dropped at a
// point of target (a viewport or a button); true when the drop was taken.
inline bool DragRows(QAbstractItemView& from, const QModelIndexList& rows, QWidget* target,
                     QPoint at) {
    std::unique_ptr<QMimeData> data(from.model()->mimeData(rows));
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The action at a path of captions ("パターン編集/西暦描画 ...") in a menu and its sub-menus;
// null when there is none.
inline QAction* MenuAction(QMenu* menu, const QString& path) {
    QAction* action = nullptr;
    for (const QString& caption : path.split('/')) {
        action = nullptr;
        for (QAction* item : menu ? menu->actions() : QList<QAction*>())
            if (item->text() == caption)
                action = item;
        menu = action ? action->menu() : nullptr;
    }
    return action;
}

// Each page of the window as "NAME-PAGE.png", when MURALTO_SCREENSHOT_DIR names a folder.
inline void Look(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("MURALTO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    window.show();
    auto* pages = window.findChild<QTabWidget*>();
    for (int page = 0; page < (pages ? pages->count() : 1); ++page) {
        if (pages)
            pages->setCurrentIndex(page);
        QApplication::processEvents();
        window.grab().save(QString("%1/%2-%3.png").arg(folder, name).arg(page + 1));
    }
}

} // namespace muralto::test
