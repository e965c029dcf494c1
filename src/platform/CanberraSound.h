#pragma once
// Sound through the desktop's sound server, apart from the other players, so that only a
// program that plays sound links the sound library.
#include "Sound.h"

namespace muralto {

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

} // namespace muralto
