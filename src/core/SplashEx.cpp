/*
 * Puts the start-up windows behind static calls. Only the splash is remembered, in one
 * function-local QPointer, so a later close or query can find it; the about box and the wait and
 * countdown windows are made anew on each call.
 */
#include "SplashEx.h"

#include "AutoExitUnit.h"
#include "SuspendUnit.h"
#include "Verinfo.h"
#include "controls/ResourceLibrary.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace muralto {

namespace {

// QPointer turns null once the widget is destroyed, so the checks below never touch a deleted
// splash.
QPointer<TVersionInfo1>& Splash() {
    static QPointer<TVersionInfo1> splash;
    return splash;
}

} // namespace

void TSplashEx::ShowSplash(bool show) {
    if (!show)
        return;
    CloseSplash();
    Splash() = new TVersionInfo1;
    Splash()->show();
}

void TSplashEx::CloseSplash() {
    if (Splash())
        Splash()->close();
}

bool TSplashEx::SplashOpen() {
    return Splash() && Splash()->isVisible();
}

void TSplashEx::ShowAbout(bool show) {
    if (!show)
        return;
    auto* about = new TVersionInfo1;
    about->ShowAsAbout();
    about->show();
    about->activateWindow();
}

void TSplashEx::RunSlowStartWait(int64_t ms, bool show) {
    if (show) {
        TSuspend1 window;
        window.RunWait(ms);
    } else if (ms > 0) {
        // Silent wait: a local event loop quits on a single-shot timer, so events keep being
        // handled during the wait; a zero or negative ms skips it.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

bool TSplashEx::RunAutoExitCountdown(int64_t ms, bool show) {
    if (!show)
        return true;
    TAutoExit1 window;
    return window.RunCountdown(ms);
}

void TSplashEx::LoadResourceData(TMemoryStream& stream, const std::string& name) {
    // Qualified, because an unqualified call inside the member would find this static member
    // itself and recurse.
    muralto::LoadResourceData(stream, name);
}

} // namespace muralto
