#pragma once
// The notification-area icon. A single click is told only after the double-click time
// (plus 50 ms) has passed without a second click, so a double click never also counts as
// a click. The tip is cut to 62 characters. Where no tray exists, or while the panel
// restarts, Available() says so and the icon waits to be shown again. The notification
// area is only reached when the icon is first shown: a run that ends without showing it
// (an automatic change) never connects to the session's bus for it.
#include <QIcon>
#include <QObject>
#include <QTimer>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace muralto {

class TTrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxIcons = 100;
    static constexpr int kTipLength = 62;
    // Throws "タスクトレイにアイコンを登録できません。" past the hundredth icon.
    explicit TTrayIcon(QObject* parent = nullptr);
    ~TTrayIcon() override;

    void SetIcon(const QIcon& icon);
    void SetTipHelp(const QString& tip);
    QString TipHelp() const { return tip_; }
    void SetVisible(bool visible);
    bool Visible() const { return visible_; }
    // Off: clicks and the menu do nothing (a dialog of the program is open).
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    // The right-button menu, shown when AutoPopup is on.
    void SetRBPopupMenu(QMenu* menu);
    void SetAutoPopup(bool on);
    bool AutoPopup() const { return autoPopup_; }
    static bool Available();

    // The icon's mouse input, as the notification area reports it; public for tests.
    void LeftButtonUp();
    void DoubleClicked();
    // The delay before a single click counts.
    static int SingleClickDelay();
    bool ClickPending() const { return singleClick_.isActive(); }

signals:
    void OnClick();
    void OnDblClick();

private:
    void ApplyMenu();
    // The notification area's icon, made with what was set so far.
    QSystemTrayIcon& Shown();
    std::unique_ptr<QSystemTrayIcon> icon_;
    QIcon image_;
    QTimer singleClick_;
    QMenu* menu_ = nullptr;
    QString tip_;
    bool visible_ = false, enabled_ = true, autoPopup_ = false;
};

} // namespace muralto
