#pragma once
// Plays a list of sound files one after another on a thread of its own, showing
// "再生中：" and each name in a label, and tells its owner when it has ended. The owner
// (the option dialog's play button) ends it with StopAndWait before its label goes.
#include <QPointer>
#include <QThread>

#include <string>
#include <vector>

class QLabel;

namespace muralto {

class TWavePlay : public QThread {
    Q_OBJECT
public:
    // fileNames: one per line. label may be null.
    TWavePlay(QLabel* label, const std::string& fileNames, QObject* parent = nullptr);
    ~TWavePlay() override;
    // Stops the sound playing and waits for the thread, so nothing it touches is freed
    // under it.
    void StopAndWait();
    const std::vector<std::string>& Files() const { return files_; }

signals:
    // The list ended (played through or stopped).
    void Done();

protected:
    void run() override;

private:
    QPointer<QLabel> label_;
    std::vector<std::string> files_;
};

} // namespace muralto
