#pragma once
// Option dialogs bind their controls to the settings table: a control names its setting in
// the dynamic property "setting", and its range and value come from the table, so a setting
// added later is bound by naming it in a form.
//
// "setting" holds a registry name ("Hour") or a flag set and the name of one of its bits
// ("SystemBools:VerticalBar", "FileWindowBools:ShowProgress"). A check box shows a flag or a 0/1
// setting; a radio button is on when the setting equals its "settingValue"; a spin box or a slider
// shows the number, limited to the setting's range; a combo box shows the list position,
// the setting being position × "settingScale" (default 1) + "settingOffset" (default 0);
// a line edit shows the text.
#include "Options.h"

class QWidget;

namespace muralto {

// Copies the store into every bound control below root.
void LoadControls(QWidget* root, TSetting& setting);
// Writes every bound control below root back into the store.
void StoreControls(QWidget* root, TSetting& setting);

} // namespace muralto
