#pragma once
// Playing a sound file: asynchronously or waiting until it ends.
#include <string>
#include <vector>

namespace muralto {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void Play(const std::string& path, bool wait) = 0;
    virtual void Stop() = 0;
};

// Used where no sound server is reachable: plays nothing, says so once.
class SilentSoundPlayer final : public SoundPlayer {
public:
    void Play(const std::string& path, bool wait) override;
    void Stop() override {}
};

// Plays through the desktop's sound server (PulseAudio or PipeWire) with libcanberra.
// When no server answers it behaves as the silent player.
class CanberraSoundPlayer final : public SoundPlayer {
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;
    // Plays the file; with wait, returns when it has ended (or failed, or was stopped).
    void Play(const std::string& path, bool wait) override;
    // Stops the sound started last.
    void Stop() override;
    bool Available() const { return context_ != nullptr; }
    struct Context; // public for the finish callback

private:
    Context* context_ = nullptr;
    SilentSoundPlayer silent_;
};

class RecordingSoundPlayer final : public SoundPlayer {
public:
    void Play(const std::string& path, bool wait) override { played.push_back({path, wait}); }
    void Stop() override { ++stops; }
    struct Played {
        std::string path;
        bool wait;
    };
    std::vector<Played> played;
    int stops = 0;
};

} // namespace muralto
