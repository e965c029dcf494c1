/*
 * Keeps the watched folders, one TDirMon each, over a shared FolderWatcher that hands out an
 * integer key per watch and returns the set of changed keys when asked. TMonitoring passes its
 * filter and subtree settings down to each TDirMon, and a monitor reopens its watch when a setting
 * changes while it is active. A QTimer calls Poll every interval, and Poll maps the changed keys
 * back to folder texts for OnChange. Monitors removed by Clear wait in cleared_ until the next
 * poll, so a folder added again gets its open watch back.
 */
#include "DirMon.h"

#include "platform/Services.h"
#include "platform/Text.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace muralto {

namespace {
// Bits 0 to 4 are kept and bit 5, security, moves to 0x100: 0x1F stays 0x1F, and 0x3F becomes
// 0x11F.
unsigned ChangesOf(uint8_t filter) {
    return (filter & 0x1Fu) | ((filter & 0x20u) ? 0x100u : 0u);
}
} // namespace

TDirMon::TDirMon(TMonitoring& owner, std::string folder)
    : owner_(owner), folder_(std::move(folder)) {}

// The watch is closed by its key; a monitor that was never watched passes -1.
TDirMon::~TDirMon() {
    owner_.Watcher().Unwatch(key_);
}

// The old watch is always closed first, so a changed setting never leaves two watches open. An
// inactive monitor keeps key_ at -1, and Poll skips it.
void TDirMon::Restart() {
    owner_.Watcher().Unwatch(key_);
    key_ = -1;
    if (folder_.empty()) {
        active_ = false;
        return;
    }
    if (active_)
        key_ = owner_.Watcher().Watch(folder_, subTree_, ChangesOf(filter_));
}

void TDirMon::SetActive(bool active) {
    // The early return happens only when nothing would change; an active monitor whose key is
    // still below 0 tries to watch again.
    if (active == active_ && (key_ >= 0 || !active))
        return;
    active_ = active;
    Restart();
}

void TDirMon::SetWatchSubTree(bool on) {
    if (on == subTree_)
        return;
    subTree_ = on;
    if (active_)
        Restart();
}

void TDirMon::SetFilter(uint8_t filter) {
    if (filter == filter_)
        return;
    filter_ = filter;
    if (active_)
        Restart();
}

TMonitoring::TMonitoring(std::unique_ptr<FolderWatcher> watcher)
    : watcher_(watcher ? std::move(watcher) : std::make_unique<InotifyFolderWatcher>()) {
    watcher_->OnLimit = [](const std::string& message) { Platform().prompt->ShowError(message); };
}

// Members are destroyed in reverse order, so watcher_ would go before the monitors. Clearing the
// monitors here lets their destructors call Unwatch while the watcher still exists.
TMonitoring::~TMonitoring() {
    folders_.clear();
    cleared_.clear();
}

// An exact text match returns the existing index whatever its active state. A parked monitor is
// taken back only with the same active state, and a new one gets the filter and subtree before
// SetActive, so its first watch opens with them.
int TMonitoring::AddFolder(const std::string& folder, bool active) {
    for (size_t i = 0; i < folders_.size(); ++i)
        if (folders_[i]->Folder() == folder)
            return int(i);
    for (auto it = cleared_.begin(); it != cleared_.end(); ++it)
        if ((*it)->Folder() == folder && (*it)->Active() == active) {
            folders_.push_back(std::move(*it));
            cleared_.erase(it);
            return int(folders_.size()) - 1;
        }
    auto mon = std::make_unique<TDirMon>(*this, folder);
    mon->SetFilter(filter_);
    mon->SetWatchSubTree(subTree_);
    mon->SetActive(active);
    folders_.push_back(std::move(mon));
    return int(folders_.size()) - 1;
}

void TMonitoring::RemoveFolder(int index) {
    // Later indices shift down by one, and the erased monitor closes its watch.
    if (index >= 0 && index < Count())
        folders_.erase(folders_.begin() + index);
}

// Parked watches stay open; they close when Poll or SetActive empties cleared_.
void TMonitoring::Clear() {
    for (auto& f : folders_)
        cleared_.push_back(std::move(f));
    folders_.clear();
}

TDirMon* TMonitoring::Items(int index) const {
    return index >= 0 && index < Count() ? folders_[size_t(index)].get() : nullptr;
}

std::vector<std::string> TMonitoring::SortedFolders() const {
    std::vector<std::string> sorted;
    for (const auto& f : folders_)
        sorted.push_back(f->Folder());
    // stable_sort keeps the list order of folders that CompareTextAscii ranks as equal.
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return CompareTextAscii(a, b) < 0;
    });
    return sorted;
}

void TMonitoring::SetActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    cleared_.clear();
    // Switching on opens every watch afresh, so changes made while off are not reported.
    for (auto& f : folders_) {
        f->SetActive(false);
        if (active)
            f->SetActive(true);
    }
    watcher_->Changed(); // drop what came before
    if (active)
        StartTimer();
    else if (timer_)
        timer_->stop();
}

void TMonitoring::SetResting(bool resting) {
    if (resting == resting_)
        return;
    resting_ = resting;
    // Resting stops only the timer; the watches stay open, so changes collect in the watcher.
    if (resting) {
        if (timer_)
            timer_->stop();
    } else if (active_) {
        StartTimer();
        // What changed during the rest is told at once, not an interval later.
        if (timer_)
            QTimer::singleShot(0, timer_.get(), [this] { Poll(); });
    }
}

void TMonitoring::StartTimer() {
    if (resting_)
        return;
    // The timer is made once, and only while a Qt application object exists; without one, Poll
    // must be called directly.
    if (!timer_ && QCoreApplication::instance()) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(interval_);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { Poll(); });
    }
    if (timer_)
        timer_->start();
}

void TMonitoring::SetWatchSubTree(bool on) {
    if (on == subTree_)
        return;
    subTree_ = on;
    for (auto& f : folders_)
        f->SetWatchSubTree(on);
}

void TMonitoring::SetFilter(uint8_t filter) {
    if (filter == filter_)
        return;
    filter_ = filter;
    for (auto& f : folders_)
        f->SetFilter(filter);
}

void TMonitoring::SetInterval(int milliseconds) {
    if (milliseconds == interval_)
        return;
    interval_ = milliseconds;
    // Before the timer exists, the value is only stored, and StartTimer applies it when it creates
    // the timer.
    if (timer_)
        timer_->setInterval(milliseconds);
}

void TMonitoring::Poll() {
    if (resting_)
        return;
    cleared_.clear(); // not added back: no longer watched
    // With no folders, Changed is not called, so whatever the watcher collected stays for a later
    // poll.
    if (folders_.empty())
        return;
    const std::set<int> changed = watcher_->Changed();
    if (changed.empty())
        return;
    // The handler may change the list: collect the folders first.
    std::vector<std::string> report;
    for (const auto& f : folders_)
        if (f->Key() >= 0 && changed.count(f->Key()))
            report.push_back(f->Folder());
    for (const std::string& folder : report)
        if (OnChange)
            OnChange(folder);
}

} // namespace muralto
