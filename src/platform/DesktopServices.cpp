/*
 * Installs the Qt keyboard, the Qt prompt and the canberra sound player into the shared services,
 * replacing whatever they held.
 */
#include "DesktopServices.h"

#include "CanberraSound.h"
#include "QtPrompt.h"
#include "Services.h"

namespace muralto {

void UseDesktopServices() {
    Services& s = Platform();
    s.keyboard = std::make_unique<QtKeyboard>();
    s.prompt = std::make_unique<QtPrompt>();
    s.sound = std::make_unique<CanberraSoundPlayer>();
}

} // namespace muralto
