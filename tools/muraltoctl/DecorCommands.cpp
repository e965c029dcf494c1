/*
 * Runs the decoration commands: listing, adding and removing named patterns in the calendar, date,
 * filename and effect lists, formatting a date, drawing one pattern onto a plain picture, and
 * printing a year's holidays. Every pattern command resolves its kind through ListOf, which maps
 * the decoration kinds to their lists and "effect" to the effect run list, so an unknown kind
 * fails before anything changes. Commands that change a list open the group's data for change and
 * reach SaveData only after every argument has been accepted; the others open it for reading.
 */
#include "DecorCommands.h"

#include "PictureSupport.h"
#include "compose/MWGraphic.h"
#include "core/ChangePipeline.h"
#include "core/DataFiles.h"
#include "decor/DecorKinds.h"
#include "decor/HolidayCalendar.h"
#include "decor/OptList.h"
#include "decor/OptListKeys.h"
#include "effects/EffectList.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "settings/DateFormat.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

namespace muraltoctl {

using namespace muralto;

namespace {

// The kinds in the order PatternsList prints them, also quoted in the usage messages.
const char* const kKinds = "calendar|date|filename|effect";

// Resolves a kind word to its pattern list; any word that is neither a decoration kind nor
// "effect" becomes a user error naming the accepted kinds.
TOptionList& ListOf(const std::string& kind) {
    if (const TDecorKind* row = DecorKindNamed(kind))
        return row->list();
    if (kind == "effect")
        return EffectList();
    throw UserError("unknown pattern kind " + kind + "; use " + kKinds);
}

// "effect=NAME", once per effect of the run list, in order.
bool SetEffect(TEffectItem& item, const std::string& key, const std::string& v) {
    // Any other key returns false so the caller reports it as unknown; repeated effect= keys
    // append, so "effect=A effect=B" runs A and then B.
    if (key != "effect")
        return false;
    // The name must exist in the effect library when the pattern is added, so a pattern cannot
    // name an effect that is not installed.
    if (EffectList().Library().IndexOfEffect(v) < 0)
        throw UserError("no effect named " + v + "; see muraltoctl effects");
    item.Effects.push_back(v);
    return true;
}

bool SetPatternValue(const std::string& kind, TOptionItem& item, const std::string& key,
                     const std::string& value) {
    // Callers reach this only after ListOf accepted the kind, so for any kind other than "effect"
    // DecorKindNamed finds a row and the dereference below has a target.
    if (kind == "effect")
        return SetEffect(static_cast<TEffectItem&>(item), key, value);
    return SetPatternKey(DecorKindNamed(kind)->kind, item, key, value);
}

} // namespace

// Prints one "KIND<tab>NAME" line per pattern, kinds in kKinds order; with one argument only that
// kind's lines are printed.
int PatternsList(const Arguments& args) {
    if (args.size() > 1)
        throw UserError(std::string("usage: muraltoctl patterns list [") + kKinds + "]");
    // Opened for reading only, since nothing here changes the lists.
    OpenPictureData(true, DataUse::Read);
    for (const char* kind : {"calendar", "date", "filename", "effect"}) {
        if (!args.empty() && args[0] != kind) {
            // For a known kind this just returns and the loop moves on, so "patterns list date"
            // prints only the date lines while an unknown word throws on the first pass.
            ListOf(args[0]); // an unknown kind is an error
            continue;
        }
        const TOptionList& list = ListOf(kind);
        for (int i = 0; i < list.Count(); ++i)
            std::printf("%s\t%s\n", kind, list.Items(i).Name().c_str());
    }
    return 0;
}

// Adds an item to the kind's list, then reads the remaining words: a bare word directly after the
// kind names the item, and every other word must be KEY=VALUE.
int PatternsAdd(const Arguments& args) {
    if (args.empty())
        throw UserError(std::string("usage: muraltoctl patterns add ") + kKinds +
                        " [NAME] [KEY=VALUE...]");
    const std::string kind = args[0];
    OpenPictureData();
    TOptionList& list = ListOf(kind);
    // The item is created before its keys are read; any error below throws before SaveData, so the
    // group's files are not written.
    TOptionItem& item = list.Add();
    try {
        for (size_t i = 1; i < args.size(); ++i) {
            const size_t eq = args[i].find('=');
            if (eq == std::string::npos) {
                // "patterns add date Morning k=v" names the item Morning, but "patterns add date
                // k=v Morning" rejects Morning.
                if (i != 1)
                    throw UserError("expected KEY=VALUE, not " + args[i]);
                item.SetName(args[i]);
                continue;
            }
            // Only the first '=' splits, so a value may itself contain '='.
            const std::string key = args[i].substr(0, eq), value = args[i].substr(eq + 1);
            if (!SetPatternValue(kind, item, key, value))
                throw UserError("unknown key " + key + " for a " + kind + " pattern; see --help");
        }
    } catch (const Exception& e) {
        // Errors raised while setting a key become user errors with the same message.
        throw UserError(e.what());
    }
    SaveData();
    // Prints the name the item has after its keys are set, also when no NAME was given.
    std::printf("%s\n", item.Name().c_str());
    return 0;
}

int PatternsRemove(const Arguments& args) {
    RequireArguments(args, 2, "patterns remove calendar|date|filename|effect NAME");
    OpenPictureData();
    TOptionList& list = ListOf(args[0]);
    // A negative index from IndexOfName means no pattern of that name.
    const int index = list.IndexOfName(args[1]);
    if (index < 0)
        throw UserError("no " + args[0] + " pattern named " + args[1]);
    list.Delete(index);
    SaveData();
    return 0;
}

// Formats the current moment, or the one fixed by --at, with FORMAT; the arguments here must hold
// FORMAT alone.
int FormatDate(const Arguments& args) {
    if (args.size() != 1)
        throw UserError("usage: muraltoctl format-date FORMAT [--at \"YYYY-MM-DD HH:MM:SS\"]");
    OpenSettings();
    std::printf("%s\n", FormatDateTime(args[0], CommandContext("", "").moment).c_str());
    return 0;
}

// Draws one calendar, date or filename pattern onto a screen-sized picture filled with the desktop
// colour and writes it to OUT; without options the screen is 1920x1080 and the context's file is
// the program's sample picture.
int DrawPattern(const Arguments& args) {
    const char* usage = "draw calendar|date|filename NAME -o OUT.png [--screen WxH] "
                        "[--file PATH]";
    std::vector<std::string> words;
    std::string output, screen = "1920x1080", file = ProgramFolder() + "Samples/Dawn Lake.bmp";
    for (size_t i = 0; i < args.size(); ++i) {
        // Takes the word after an option and moves i past it, so option values never land in
        // words.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UserError(args[i] + " needs a value");
            return args[++i];
        };
        if (args[i] == "-o" || args[i] == "--output")
            output = value();
        else if (args[i] == "--screen")
            screen = value();
        else if (args[i] == "--file")
            file = value();
        else
            words.push_back(args[i]);
    }
    // Exactly KIND and NAME must remain besides the options.
    if (words.size() != 2 || output.empty())
        throw UserError(std::string("usage: muraltoctl ") + usage);
    OpenPictureData(true, DataUse::Read);
    // Builds the context here, so a bad --screen fails before the pattern is looked up.
    const TChangeContext context = CommandContext(screen, "", file);
    const std::string& kind = words[0];
    const std::string& name = words[1];
    // Refused before ListOf, so "effect" never reaches the DecorKindNamed dereference at the end.
    if (kind == "effect")
        throw UserError("an effect pattern is run with muraltoctl effect --pattern");
    if (ListOf(kind).IndexOfName(name) < 0)
        throw UserError("no " + kind + " pattern named " + name + "; see muraltoctl patterns list");
    const DesktopGeometry& g = context.geometry;
    // Three bytes per pixel, which the fill below writes.
    BitmapPtr image(mtgdi_create(g.screen.width, g.screen.height, MT_PF24));
    if (!image)
        throw UserError("cannot make a picture of " + screen);
    // The desktop's colour, so the pattern is seen as on an empty desktop.
    for (int y = 0; y < g.screen.height; ++y) {
        uint8_t* row = mtgdi_scanline(image.get(), y);
        for (int x = 0; x < g.screen.width; ++x) {
            // The highest of the three bytes of kDesktopColour goes to each pixel's first byte,
            // the lowest to its third.
            row[3 * x] = uint8_t(kDesktopColour >> 16);
            row[3 * x + 1] = uint8_t(kDesktopColour >> 8);
            row[3 * x + 2] = uint8_t(kDesktopColour);
        }
    }
    // The pipeline holds one decoration per kind, indexed by the kind's value; the name was
    // checked above.
    Pipeline().Decorations[size_t(DecorKindNamed(kind)->kind)]->DrawByName(name, image, context);
    WritePicture(image.get(), output);
    return 0;
}

// Prints the year's national holidays as month*100+day, so the 3rd of May prints as 503; with
// --names each line also carries the zero-padded date and the holiday's name.
int Holidays(const Arguments& args) {
    bool names = false;
    std::string yearText;
    for (const std::string& a : args) {
        if (a == "--names")
            names = true;
        else if (yearText.empty())
            yearText = a;
        else
            throw UserError("unexpected argument: " + a);
    }
    int year = 0;
    // A missing year leaves yearText empty, sscanf then fails and the usage is shown; years
    // outside kFirstHolidayYear to kLastHolidayYear get the same usage.
    if (std::sscanf(yearText.c_str(), "%d", &year) != 1 || year < kFirstHolidayYear ||
        year > kLastHolidayYear)
        throw UserError("usage: muraltoctl holidays YEAR [--names] (YEAR " +
                        std::to_string(kFirstHolidayYear) + " to " +
                        std::to_string(kLastHolidayYear) + ")");
    for (const THoliday& h : NationalHolidays(year)) {
        if (names)
            std::printf("%d\t%04d-%02d-%02d\t%s\n", h.month * 100 + h.day, year, h.month, h.day,
                        h.name.c_str());
        else
            std::printf("%d\n", h.month * 100 + h.day);
    }
    return 0;
}

} // namespace muraltoctl
