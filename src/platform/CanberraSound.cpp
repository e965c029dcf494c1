#include "CanberraSound.h"

#include "SharedLibrary.h"

#include <canberra.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace muralto {

// libcanberra was chosen over a full media framework: it talks to the sound server
// directly, plays the WAV files users give, and adds a few hundred kilobytes to a
// program that stays resident. It is opened when the first player is made, so a start
// that plays nothing does not load it and the libraries it needs.
namespace {

#define CANBERRA_FUNCTIONS(F)                                                                      \
    F(ca_context_create)                                                                           \
    F(ca_context_change_props)                                                                     \
    F(ca_context_open)                                                                             \
    F(ca_context_destroy)                                                                          \
    F(ca_context_cancel)                                                                           \
    F(ca_context_play_full)                                                                        \
    F(ca_proplist_create)                                                                          \
    F(ca_proplist_sets)                                                                            \
    F(ca_proplist_destroy)                                                                         \
    F(ca_strerror)

struct Canberra {
    CANBERRA_FUNCTIONS(LIBRARY_FUNCTION_POINTER)
};

// Null when the library is missing or lacks a function. It is never closed: its
// sound-server thread may outlive every player (see the destructor below).
const Canberra* Library() {
    static const LazyLibrary* const library = new LazyLibrary(MURALTO_CANBERRA_SONAME);
    static Canberra api;
    static const bool complete = LIBRARY_BIND(CANBERRA_FUNCTIONS, *library, api);
    return complete ? &api : nullptr;
}

// One waiting play: the finish callback (on libcanberra's thread) wakes the caller.
struct Finish {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int result = CA_SUCCESS;
};

void TellOnce(const char* what) {
    static bool told = false;
    if (!told) {
        std::fprintf(stderr, "Muralto: sound: %s\n", what);
        told = true;
    }
}

} // namespace

struct CanberraSoundPlayer::Context {
    ca_context* context = nullptr;
    uint32_t lastId = 0;
    // The waiting plays by id. The callback takes its share from here, so neither side
    // frees what the other still uses, whether or not a callback comes.
    std::mutex waitingMutex;
    std::map<uint32_t, std::shared_ptr<Finish>> waiting;

    std::shared_ptr<Finish> Take(uint32_t id) {
        std::lock_guard lock(waitingMutex);
        const auto found = waiting.find(id);
        if (found == waiting.end())
            return nullptr;
        auto finish = found->second;
        waiting.erase(found);
        return finish;
    }
};

namespace {

void OnFinished(ca_context*, uint32_t id, int errorCode, void* userdata) {
    const auto finish = static_cast<CanberraSoundPlayer::Context*>(userdata)->Take(id);
    if (!finish)
        return;
    std::lock_guard lock(finish->mutex);
    finish->result = errorCode;
    finish->done = true;
    finish->ended.notify_all();
}

} // namespace

CanberraSoundPlayer::CanberraSoundPlayer() {
    const Canberra* ca = Library();
    ca_context* context = nullptr;
    if (!ca || ca->ca_context_create(&context) != CA_SUCCESS)
        return;
    ca->ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Muralto",
                                CA_PROP_APPLICATION_ID, "muralto", nullptr);
    if (ca->ca_context_open(context) != CA_SUCCESS) {
        ca->ca_context_destroy(context);
        return;
    }
    context_ = new Context;
    context_->context = context;
}

// Destroying a context unloads libcanberra's sound-server module while the server
// connection's thread may still be running in it (a crash seen under load). A player's
// context is therefore stopped and kept for the rest of the process, reachable from here;
// a program has one player.
CanberraSoundPlayer::~CanberraSoundPlayer() {
    if (!context_)
        return;
    Library()->ca_context_cancel(context_->context, context_->lastId);
    static std::mutex retiredMutex;
    static auto* const retired = new std::vector<Context*>; // never freed: see above
    std::lock_guard lock(retiredMutex);
    retired->push_back(context_);
}

void CanberraSoundPlayer::Play(const std::string& path, bool wait) {
    if (!context_) {
        silent_.Play(path, wait);
        return;
    }
    ca_proplist* properties = nullptr;
    if (Library()->ca_proplist_create(&properties) != CA_SUCCESS)
        return;
    Library()->ca_proplist_sets(properties, CA_PROP_MEDIA_FILENAME, path.c_str());
    Library()->ca_proplist_sets(properties, CA_PROP_MEDIA_ROLE, "event");
    // Users change their sound files; never play a stale cached copy.
    Library()->ca_proplist_sets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, "never");
    const uint32_t id = ++context_->lastId;
    const auto finish = std::make_shared<Finish>();
    if (wait) {
        std::lock_guard lock(context_->waitingMutex);
        context_->waiting[id] = finish;
    }
    const int started = Library()->ca_context_play_full(context_->context, id, properties,
                                                        wait ? OnFinished : nullptr, context_);
    Library()->ca_proplist_destroy(properties);
    if (started != CA_SUCCESS) {
        context_->Take(id);
        TellOnce(Library()->ca_strerror(started));
        return;
    }
    if (wait) {
        std::unique_lock lock(finish->mutex);
        finish->ended.wait(lock, [&] { return finish->done; });
        if (finish->result != CA_SUCCESS && finish->result != CA_ERROR_CANCELED)
            TellOnce(Library()->ca_strerror(finish->result));
    }
}

void CanberraSoundPlayer::Stop() {
    if (context_ && context_->lastId)
        Library()->ca_context_cancel(context_->context, context_->lastId);
}

} // namespace muralto
