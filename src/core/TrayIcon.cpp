/*
 * Stores the icon, tip, visibility and menu settings in fields and makes the QSystemTrayIcon only
 * on its first show, applying what was stored; later setters also reach it if it exists. Tray
 * activations come in through LeftButtonUp and DoubleClicked, with a one-shot timer holding each
 * single click back.
 */
#include "TrayIcon.h"

#include "base/Errors.h"

#include <QApplication>
#include <QMenu>
#include <QStyleHints>
#include <QSystemTrayIcon>

namespace muralto {

namespace {
// Counts the live TTrayIcon objects in the process; the limit is checked before the increment, so
// a throw leaves the count unchanged.
int iconCount = 0;
}

TTrayIcon::TTrayIcon(QObject* parent) : QObject(parent) {
    if (iconCount >= kMaxIcons)
        throw Exception("タスクトレイにアイコンを登録できません。");
    ++iconCount;
    singleClick_.setSingleShot(true);
    // The timer ran out with no second click, so this was a single click; enabled_ is read at that
    // moment.
    connect(&singleClick_, &QTimer::timeout, this, [this] {
        if (enabled_)
            emit OnClick();
    });
}

QSystemTrayIcon& TTrayIcon::Shown() {
    if (icon_)
        return *icon_;
    icon_ = std::make_unique<QSystemTrayIcon>(image_);
    icon_->setToolTip(tip_);
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    LeftButtonUp();
                else if (reason == QSystemTrayIcon::DoubleClick)
                    DoubleClicked();
            });
    ApplyMenu();
    return *icon_;
}

TTrayIcon::~TTrayIcon() {
    --iconCount;
}

int TTrayIcon::SingleClickDelay() {
    return QApplication::styleHints()->mouseDoubleClickInterval() + 50;
}

void TTrayIcon::LeftButtonUp() {
    if (singleClick_.isActive()) {
        // The second click of a double click that the tray did not report as one.
        DoubleClicked();
        return;
    }
    // With a 400 ms double-click interval, a single click is reported 450 ms after the release.
    singleClick_.start(SingleClickDelay());
}

void TTrayIcon::DoubleClicked() {
    singleClick_.stop();
    if (enabled_)
        emit OnDblClick();
}

void TTrayIcon::SetIcon(const QIcon& icon) {
    image_ = icon;
    if (icon_)
        icon_->setIcon(icon);
}

void TTrayIcon::SetTipHelp(const QString& tip) {
    tip_ = tip.left(kTipLength);
    if (icon_)
        icon_->setToolTip(tip_);
}

void TTrayIcon::SetVisible(bool visible) {
    visible_ = visible;
    // Hiding an icon that was never made does not create one; only showing does.
    if (visible || icon_)
        Shown().setVisible(visible);
}

void TTrayIcon::SetEnabled(bool enabled) {
    enabled_ = enabled;
    // A pending click is dropped so that it cannot fire while disabled.
    if (!enabled)
        singleClick_.stop();
    ApplyMenu();
}

void TTrayIcon::SetRBPopupMenu(QMenu* menu) {
    menu_ = menu;
    ApplyMenu();
}

void TTrayIcon::SetAutoPopup(bool on) {
    autoPopup_ = on;
    ApplyMenu();
}

void TTrayIcon::ApplyMenu() {
    if (icon_)
        icon_->setContextMenu(enabled_ && autoPopup_ ? menu_ : nullptr);
}

bool TTrayIcon::Available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace muralto

#include "moc_TrayIcon.cpp"
