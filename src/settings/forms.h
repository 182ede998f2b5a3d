#pragma once
// The settings dialogs as data. A form is a list of pages, each a list of
// fields; every field reads its value from a copy of the Settings record
// (the shadow) and writes it back there. A dialog works on the shadow only:
// OK copies the shadow into the record, Cancel drops it, so a cancelled
// dialog leaves every byte of the record as it was. The window builds its
// controls from the fields; nothing here draws.
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "settings/settings_record.h"

namespace qw::settings {

using FieldValue = std::variant<bool, long, std::string>;
struct Form;

struct FormChoice {
    std::string label;
    long value = 0;
};

struct FormField {
    enum class Kind {
        Check,        // bool
        Choice,       // long: one of `choices` by value; another value shows as an entry of its own
        Number,       // long (text that is no number leaves the value as it was)
        Text,         // string, at most maxLength characters (0: no limit)
        CheckedText,  // string: a check box with a field; empty when unchecked
        Button,       // no value: a push button that opens the form `opens` gives
    };
    Kind kind = Kind::Check;
    std::string label;
    std::vector<FormChoice> choices;
    std::size_t maxLength = 0;
    // CheckedText: what the field gets when the box is checked while empty.
    std::string fillWhenChecked;
    std::function<FieldValue(const Record&)> get;
    std::function<void(Record&, const FieldValue&)> set;
    // Whether the control can be used, from the page's values as they stand
    // (null: always).
    std::function<bool(const std::vector<FieldValue>&)> enabledWhen;
    // Button: fills the form it opens from the page's values as they stand;
    // false when there is none. That form works on the same shadow: its OK
    // keeps its values there, its Cancel drops them.
    std::function<bool(const std::vector<FieldValue>&, Form&)> opens;
};

struct FormPage {
    std::string title;
    std::vector<FormField> fields;
    // Run on the shadow whenever the page is left (after its fields).
    std::function<void(Record&)> onLeave;
};

struct Form {
    std::string title;
    std::vector<FormPage> pages;  // one page: a plain dialog; more: a tabbed sheet
    // Whether OK can be pressed, from the first page's values (null: always).
    std::function<bool(const std::vector<FieldValue>&)> okWhen;
};

// Choices valued 0, 1, 2, ... in the order of their labels.
std::vector<FormChoice> Numbered(std::initializer_list<const char*> labels);

// The page's fields into the shadow from `values` (as the controls hold
// them, in field order), then the page's onLeave.
void LeavePage(const FormPage& page, const std::vector<FieldValue>& values, Record& shadow);
// The fields' values as the controls show them when the page opens.
std::vector<FieldValue> PageValues(const FormPage& page, const Record& shadow);

// The Advanced Options sheet: "General", "Screen", "Keys", "Security",
// "Mouse", "Print Wizard". The program adds its own Security fields.
Form AdvancedOptionsForm();
inline constexpr int kMousePage = 4;

// "Delays": the character and line delays, stored directly.
Form DelaysForm();

// "Dial A Number": number, wait and retries, read from the record into the
// shadow; the command is made from the shadow ("Dial "555" 30 3").
Form DialForm();
std::string DialCommand(const Record& shadow);

// "Custom Screen Size": columns and rows; the command ("SCREENMODE 100x40")
// when both are numbers.
struct ScreenSizeChoice {
    long columns = 80, rows = 24;
};
Form CustomScreenSizeForm(ScreenSizeChoice& choice);
std::string CustomScreenSizeCommand(const ScreenSizeChoice& choice);

// "Communication Settings": the kind of connection and what each kind
// needs (host, program, serial line, modem and number). The controls of
// the other kinds are disabled; OK needs a host for the network kinds and a
// number for the modem.
Form CommunicationSettingsForm();
// What the program does with the link after OK.
enum class CommChange { None, Reconfigure, Reopen };
CommChange DecideCommChange(const Record& before, const Record& after, bool linkOpen);

// "Character Set": the 7-bit and 8-bit sets of the screen and of
// passthrough print. The choice is kept in `choice`; CharsetCommands gives
// the commands for what changed (run at once, as typed).
struct CharsetDialogChoice {
    std::vector<std::string> eightBitScreen, eightBitPrinter;  // set names, as listed
    int screen7 = 0, screen8 = 0, printer7 = 0, printer8 = 0;  // indexes
    int was[4] = {0, 0, 0, 0};
};
Form CharacterSetForm(CharsetDialogChoice& choice, const std::vector<std::string>& screenLabels,
                      const std::vector<std::string>& printerLabels);
std::vector<std::string> CharsetCommands(const CharsetDialogChoice& choice);

// The About box's lines: the program and its version, the settings file in
// use ("   NOT FOUND" when it was not found, "NONE" without one) and the keys
// file. Names keep their case: on this system it tells files apart.
struct SettingsState;
std::vector<std::string> AboutLines(std::string_view version, const SettingsState& state,
                                    std::string_view keysFile);

// The euro field's reading: every character a digit (0-9, then letters by
// their place after A = 10, either case), without checking.
long LooseHex(std::string_view text);

// The mouse actions, by value, as the Mouse page lists them.
const std::vector<FormChoice>& MouseActionChoices();

}  // namespace qw::settings
