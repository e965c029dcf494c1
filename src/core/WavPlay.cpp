/*
 * Turns the newline-separated list into files in the constructor. run then plays them in order on
 * the worker thread and posts each name to the label on the main thread. StopAndWait, which the
 * destructor also calls, sets the interruption flag, stops the current sound and joins the thread.
 */
#include "WavPlay.h"

#include "platform/Services.h"

#include <QLabel>

#include <sstream>

namespace muralto {

TWavePlay::TWavePlay(QLabel* label, const std::string& fileNames, QObject* parent)
    : QThread(parent), label_(label) {
    std::istringstream lines(fileNames);
    for (std::string line; std::getline(lines, line);) {
        // A CRLF line end leaves a trailing carriage return, so it is dropped to keep names
        // usable; blank lines are skipped.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            files_.push_back(line);
    }
    connect(this, &QThread::finished, this, &TWavePlay::Done);
}

TWavePlay::~TWavePlay() {
    StopAndWait();
}

void TWavePlay::StopAndWait() {
    requestInterruption();
    // Only a running thread can be inside Play, so the sound is stopped only then; the flag ends
    // the loop before the next file.
    if (isRunning())
        Platform().sound->Stop();
    wait();
}

void TWavePlay::run() {
    for (const std::string& file : files_) {
        if (isInterruptionRequested())
            break;
        // The label belongs to the main thread: it is changed there, and only while it lives.
        if (label_) {
            const QString text = QStringLiteral("再生中：") + QString::fromStdString(file);
            QMetaObject::invokeMethod(
                label_,
                [label = label_, text] {
                    if (label)
                        label->setText(text);
                },
                Qt::QueuedConnection);
        }
        Platform().sound->Play(file, true);
    }
}

} // namespace muralto

#include "moc_WavPlay.cpp"
