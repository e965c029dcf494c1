// Sound through the desktop's sound server: where none answers, playing (also waiting)
// returns at once and stopping is harmless.
#include "platform/CanberraSound.h"

#include "TestSupport.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace muralto {
namespace {

// A 16-bit mono PCM WAV file of the given length in samples (8 kHz), silent.
void WriteWave(const std::string& path, uint32_t samples) {
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    put32(36 + samples * 2);
    out << "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    put32(16000);
    put16(2);
    put16(16);
    out << "data";
    put32(samples * 2);
    out << std::string(samples * 2, '\0');
}

// A private sound server with a null output: a waiting play lasts as long as the sound.
TEST(SoundTest, AWaitingPlayEndsWhenTheSoundHasPlayed) {
    ASSERT_EQ(std::system("command -v pulseaudio >/dev/null 2>&1"), 0)
        << "pulseaudio is installed with the test dependencies";
    test::TempDir dir;
    WriteWave(dir / "half.wav", 4000); // half a second
    const std::string socket = dir / "pulse.sock";
    const std::string start = "PULSE_RUNTIME_PATH='" + dir.Path() +
                              "' pulseaudio -n --daemonize=yes --use-pid-file=no "
                              "--exit-idle-time=3 -L module-null-sink -L "
                              "'module-native-protocol-unix socket=" +
                              socket + " auth-anonymous=1' >/dev/null 2>&1";
    ASSERT_EQ(std::system(start.c_str()), 0);
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    {
        CanberraSoundPlayer player;
        ASSERT_TRUE(player.Available());
        const auto began = std::chrono::steady_clock::now();
        player.Play(dir / "half.wav", true);
        EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(450));
    }
    std::system(("pkill -f 'socket=" + socket + "'").c_str());
    unsetenv("PULSE_SERVER");
}

// Run after the one above: a context that fell back to the sound card is kept for the
// process, and a later context in the same process would not reach a server.
TEST(SoundTest, WithoutASoundServerPlayingNeitherHangsNorFails) {
    test::TempDir dir;
    WriteWave(dir / "a.wav", 4000);
    const char* saved = std::getenv("PULSE_SERVER");
    const std::string savedValue = saved ? saved : "";
    setenv("PULSE_SERVER", (dir / "no-server").c_str(), 1);
    {
        CanberraSoundPlayer player;
        player.Play(dir / "a.wav", true); // returns: the test would time out otherwise
        player.Play(dir / "missing.wav", true);
        player.Play(dir / "a.wav", false);
        player.Stop();
    }
    if (saved)
        setenv("PULSE_SERVER", savedValue.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}

} // namespace
} // namespace muralto
