#pragma once
// The properties dialog binds its controls to the attribute keys: a control names its key
// in the dynamic property "attribute" and is read and written through the key's row, so the
// dialog holds each value to the range muraltoctl holds it to.
//
// "attribute" holds a key ("show", "calendarpattern") or a bit of the flags by name
// ("flags:TexRandom"). A check box shows a flag or a 0/1 key; a radio button is on when the
// key equals its "attributeValue"; a combo box shows a number as its position and a name as
// the item of that text (none when absent: it writes an empty name); a list shows a name
// as its current item; a scroll bar shows a number in the key's range; a line edit shows a
// name or a file; a push button shows a colour as "R:%d, G:%d, B:%d". A disabled control
// writes nothing: of two controls for one key, the one in use is the enabled one.
#include "DataInf.h"

#include <QString>

#include <cstdint>
#include <vector>

class QWidget;

namespace muralto {

// The controls below root that name a key, in the order of the keys' rows (so a run type
// is written before the name it decides about).
std::vector<QWidget*> AttributeControls(QWidget* root);
// Shows the record's value in the control.
void LoadAttributeControl(QWidget* control, const TDataInf& data);
// Writes the control's value into the record; raises with the message for a value outside
// the key's range.
void StoreAttributeControl(QWidget* control, TDataInf& data);

// The colour a push button holds, and sets it (shown as its text).
uint32_t ButtonColour(const QWidget* button);
void SetButtonColour(QWidget* button, uint32_t colour);
QString ColourText(uint32_t colour);

} // namespace muralto
