/*
 * Holds the run's one set of services: console defaults built on the first call to Platform, a
 * desktop back-end made lazily from the installed chooser, and a wholesale swap to fakes for
 * tests.
 */
#include "Services.h"

#include <stdexcept>

namespace muralto {

namespace {

Services MakeConsoleServices() {
    Services s;
    s.clock = std::make_unique<SystemClock>();
    s.keyboard = std::make_unique<FakeKeyboard>();
    s.prompt = std::make_unique<ConsolePrompt>();
    s.sound = std::make_unique<SilentSoundPlayer>();
    return s;
}

} // namespace

Services& Platform() {
    // A function-local static, so the defaults are built once, on the first call, whoever makes
    // it.
    static Services services = MakeConsoleServices();
    return services;
}

DesktopBackend& SessionDesktop() {
    Services& s = Platform();
    // A back-end already set, by an earlier call or by UseFakeServices, is kept and the chooser is
    // not called again.
    if (!s.desktop) {
        if (!s.chooseDesktop)
            throw std::logic_error("this program has no desktop back-end");
        s.desktop = s.chooseDesktop();
    }
    return *s.desktop;
}

void UseFakeServices() {
    Services& s = Platform();
    s.clock = std::make_unique<FixedClock>(EncodeDateTime({2026, 12, 11, 9, 30, 0, 0}));
    s.keyboard = std::make_unique<FakeKeyboard>();
    s.prompt = std::make_unique<RecordingPrompt>();
    s.desktop = std::make_unique<FakeDesktop>();
    s.sound = std::make_unique<RecordingSoundPlayer>();
}

} // namespace muralto
