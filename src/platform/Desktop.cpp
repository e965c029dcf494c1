/*
 * Forwards a back-end's calls to the wallpaper setter and session it owns from construction; only
 * Geometry adds a rule of its own.
 */
#include "Desktop.h"

namespace muralto {

ComposedDesktop::ComposedDesktop(std::string name, std::unique_ptr<WallpaperSetter> setter,
                                 std::unique_ptr<DesktopSession> session)
    : name_(std::move(name)), setter_(std::move(setter)), session_(std::move(session)) {}

SetResult ComposedDesktop::SetWallpaper(const std::string& path) {
    return setter_->SetWallpaper(path);
}
bool ComposedDesktop::ScreenSaverRunning() {
    return session_->ScreenSaverRunning();
}
bool ComposedDesktop::MaximizedWindowExists() {
    return session_->MaximizedWindowExists();
}
DesktopGeometry ComposedDesktop::Geometry() {
    DesktopGeometry g = session_->Geometry();
    // An empty work area, such as width 0, becomes the whole screen, for example {0,0,1024,768}. A
    // 0 x 0 screen leaves it empty.
    if (g.workArea.Width() <= 0 || g.workArea.Height() <= 0)
        g.workArea = {0, 0, g.screen.width, g.screen.height};
    return g;
}

} // namespace muralto
