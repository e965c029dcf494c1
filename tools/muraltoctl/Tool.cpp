#include "Tool.h"

#include "platform/Registry.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace muraltoctl {

namespace {

// A session without a usable runtime folder (a service, a container, a stale variable) is
// normal for this tool, which keeps nothing there; Qt's notices about it would only clutter
// the output scripts read.
void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QStringLiteral("QStandardPaths: ")) && text.contains("runtime"))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

} // namespace

void FilterQtMessages() {
    qInstallMessageHandler(FilterMessages);
}

int RunTool(const Arguments& args, const std::function<std::shared_ptr<void>()>& makeState) {
    try {
        const std::shared_ptr<void> state = makeState();
        const int status = Run(args);
        // Everything is written by now: the lists of a large buffer need not be freed
        // one record at a time on the way out. The settings database is closed, though:
        // closed, it folds its log back in, which the next start would otherwise read
        // through whole (megabytes, after many commands).
        muralto::CloseSettingsRegistry();
        std::fflush(nullptr);
        std::_Exit(status);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "muraltoctl: %s\n", e.what());
    }
    return 1;
}

} // namespace muraltoctl
