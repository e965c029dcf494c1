#pragma once
// A registered picture's attributes by key: one row per key, in the order they are printed,
// with the range a value may take and a line of help. muraltoctl prints and takes them as
// KEY=VALUE text; the registration window and the properties dialog write through the same
// rows, so every face holds a value to the same range.
#include "DataInf.h"

#include <string>
#include <vector>

namespace muralto {

enum class TAttributeForm {
    Decimal, // a number, written in decimal
    Hex2,    // a number, written as 0xHH
    Hex6,    // a colour, written as 0xBBGGRR
    Name,    // a pattern name, written quoted, only when not empty
    Path,    // a file, written quoted, only when not empty; given relative, made absolute
};

struct TAttributeKey {
    const char* key;
    TAttributeForm form;
    long long low, high; // the numbers a value may take
    bool settable;       // "reserved" is shown, never set
    const char* help;
    // The number of a numeric key; the name of a text key.
    long long (*number)(const TDataInf&);
    void (*setNumber)(TDataInf&, long long);
    std::string TRecordNames::*text;
};

const std::vector<TAttributeKey>& AttributeKeys();
// Null for a key that is not one.
const TAttributeKey* FindAttributeKey(const std::string& key);
// The row of a key; raises for a key that is not one.
const TAttributeKey& AttributeKey(const std::string& key);

// The bits of "flags" by name, as a form binds them ("flags:TexRandom").
struct TAttributeFlag {
    const char* name;
    TDataInfFlag bit;
};
const std::vector<TAttributeFlag>& AttributeFlags();
// The bit of a name; raises for a name that is not one.
TDataInfFlag AttributeFlag(const std::string& name);

// A numeric key's value, and its setter: a value outside the key's range raises with the
// message to show, and changes nothing.
long long AttributeNumber(const TDataInf& data, const TAttributeKey& row);
void SetAttributeNumber(TDataInf& data, const TAttributeKey& row, long long value);
void SetAttributeNumber(TDataInf& data, const std::string& key, long long value);
// One bit of "flags".
void SetAttributeFlag(TDataInf& data, TDataInfFlag bit, bool on);
// A text key's value (a pattern name or a file).
void SetAttributeName(TDataInf& data, const std::string& key, const std::string& text);

// "show=0 resize=0 ... texture="..."": every numeric key, then the names that are set.
std::string AttributesText(const TDataInf& data);
// Sets one key from its text (a path is taken as it is given); raises with the message to
// show for an unknown key or a value outside its range.
void SetAttributeText(TDataInf& data, const std::string& key, const std::string& value);
// The keys and their forms, for a command's help.
std::string AttributesHelp();

} // namespace muralto
