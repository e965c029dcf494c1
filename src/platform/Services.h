#pragma once
// The outside services the program uses, chosen in one place. Programs call
// UseDesktopServices (DesktopServices.h) or keep the console defaults; tests put fakes in.
#include "DateTime.h"
#include "Desktop.h"
#include "Keyboard.h"
#include "Prompt.h"
#include "Sound.h"

#include <memory>

namespace muralto {

struct Services {
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<Prompt> prompt;
    // Made on first use by SessionDesktop, with the chooser below.
    std::unique_ptr<DesktopBackend> desktop;
    std::unique_ptr<SoundPlayer> sound;
    // Installed by the programs that reach the desktop (UseSessionDesktop): the back-ends
    // link the X11 and D-Bus libraries, which the data commands never load.
    std::unique_ptr<DesktopBackend> (*chooseDesktop)() = nullptr;
};

// Created on first use with console defaults: system clock, no Shift, prompts on standard
// error, no sound; the desktop is chosen when first asked for.
Services& Platform();
// The run's desktop back-end, chosen on first use; a program that installed no chooser
// and no back-end has no desktop, which is a fault of that program (std::logic_error).
DesktopBackend& SessionDesktop();
// Tests: a fixed clock, a fake keyboard, a recording prompt, a fake desktop and a
// recording sound player.
void UseFakeServices();

} // namespace muralto
