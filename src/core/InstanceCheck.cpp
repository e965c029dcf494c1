#include "InstanceCheck.h"

#include "platform/Prompt.h"
#include "platform/Services.h"
#include "platform/SingleInstance.h"

#include <QElapsedTimer>
#include <QThread>

namespace muralto {

namespace {

const char* const kStaleInstance =
    "Muraltoが起動した形跡がありますがウインドウが見つかりません。\r\n"
    "異常終了させられた可能性があります。\r\nMuraltoを再起動しますか？";

bool ownsMarker = false;

// A program that has just started may not have its window yet: give it a moment.
bool WaitForWindow(const InstanceMarker& marker) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        if (SignalRunningInstance(200))
            return true;
        if (!marker.Exists() || marker.OwnerProcess() == 0)
            return false;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

bool CheckSingleInstance(bool skip) {
    InstanceMarker marker;
    if (skip)
        return true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (marker.Exists()) {
            if (SignalRunningInstance(500))
                return false;
            if (marker.OwnerProcess() != 0 && WaitForWindow(marker))
                return false;
            if (!Platform().prompt->AskYesNo(kStaleInstance))
                return false;
            marker.Delete();
        }
        if (marker.Add()) {
            ownsMarker = true;
            return true;
        }
        // Another start made the marker between our look and our write: look again.
    }
    return false;
}

void ReleaseSingleInstance() {
    if (ownsMarker)
        InstanceMarker().Delete();
    ownsMarker = false;
}

} // namespace muralto
