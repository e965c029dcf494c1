/*
 * Fills one TChangeContext from the desktop, the settings and the platform clock at a single
 * moment, so a whole change reads one consistent snapshot.
 */
#include "ChangeContext.h"

#include "platform/Services.h"
#include "settings/Options.h"

namespace muralto {

TChangeContext CurrentChangeContext(const std::string& fileName) {
    TChangeContext context;
    TDeskTop& desk = DeskTop();
    context.geometry = desk.Geometry();
    context.calculation = desk.Calculation();
    const TSetting& s = Setting();
    // Any nonzero setting gives quality 1.
    context.quality = s.Resize32Settiing ? 1 : 0;
    context.defaultResizeStyle = s.DefaultResizeStyle;
    context.moment = Platform().clock->Now();
    context.fileName = fileName;
    return context;
}

} // namespace muralto
