#include "engine/terminal_types.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "engine/charsets.h"
#include "engine/interpreter.h"
#include "engine/interpreter_internal.h"

namespace qw::engine {
namespace {

constexpr TerminalType kTypes[] = {
    {"N7900", "N7900", kColourOther, kEmulationOther, false, ""},
    {"N7901", "VIEWPOINT", kColourOther, kEmulationOther, false, "VWPT.KYS"},
    {"VIEWPOINT", "VIEWPOINT", kColourOther, kEmulationOther, false, "VWPT.KYS"},
    {"VT100", "VT220", kColourVt, kEmulationVt, false, "VT220.KYS"},
    {"VT220", "VT220", kColourVt, kEmulationVt, false, ""},
    {"VT320", "VT220", kColourVt, kEmulationVt, false, "VT220.KYS"},
    {"VT420", "VT220", kColourVt, kEmulationVt, false, "VT220.KYS"},
    {"LINUX", "VT220", kColourLinux, kEmulationLinux, true, "LINUX.KYS"},
    {"QUILL", "VT220", kColourVt, kEmulationNative, true, "QUILLTIC.KYS"},
    {"QUILLWIN", "VT220", kColourVt, kEmulationNative, false, "QUILLTIC.KYS"},
    {"SCOANSI", "VT220", kColourSco, kEmulationSco, true, ""},
    {"AT386", "VT220", kColourAt386, kEmulationAt386, true, ""},
    {"WYSE50", "WYSE60", kColourOther, kEmulationOther, false, "WYSE60.KYS"},
    {"C332", "C332", kColourOther, kEmulationOther, false, ""},
    {"WYSE60", "WYSE60", kColourOther, kEmulationOther, false, ""},
    {"TV965", "TV965", kColourOther, kEmulationOther, false, ""},
    {"IBM3161", "ibm3161", kColourOther, kEmulationOther, false, "IBM3161.KYS"},
};

// Colour table of the PC console types (and, at start, of LINUX).
constexpr ColourTable kPcTable = {0x07, 0x0F, 0x8F, 0x87, 0x70, 0x1B, 0xF8, 0xF0,
                                  0x09, 0x01, 0x89, 0x81, 0x79, 0x71, 0xF9, 0xF1};

uint8_t SupplementalDefault(std::string_view name) {
    if (name == "SCOANSI" || name == "AT386" || name == "LINUX" || name == "WYSE60") return kSetOemHigh;
    if (name == "WYSE50") return kSetAscii;
    if (name == "IBM3161") return kSetIbm3161;
    return kSetLatin1;
}

}  // namespace

std::span<const TerminalType> TerminalTypes() { return kTypes; }

const TerminalType* FindTerminalType(std::string_view name) {
    for (const TerminalType& t : kTypes)
        if (t.name == name) return &t;
    return nullptr;
}

void ConvertColourTable(Interpreter& in, int from, int to) {
    if (from == to) return;
    for (uint16_t& entry : in.screen->term.colourTable) {
        const int c = entry & 0xFF;
        int d;
        if (c < 16) d = 0;
        else if ((c & 0x80) && (c & 0x70) == 0) d = from > 3 ? 8 : 0;
        else if (from > 3) d = c / 16;
        else d = ((c >> 4) & 7) + ((from == 0 || from == 2) ? 8 : 0);
        int out = (c & 15) + 16 * (to > 3 ? d : (d & 7));
        const bool blink = (from == 2 || from == 3) ? (entry & 0x80) : from == 5 ? (entry & 0x100) : false;
        const bool underline = (from == 0 || from == 1) ? (entry & 0x80) : from == 5 ? (entry & 0x200) : false;
        if (blink) {
            if (to == 2 || to == 3) out |= 0x80;
            else if (to == 5) out |= 0x100;
        }
        if (underline) {
            if (to == 0 || to == 1) out |= 0x80;
            else if (to == 5) out |= 0x200;
        }
        entry = uint16_t(out);
    }
    in.displayMode = uint8_t(to);
}

namespace {

// The colour table and the attribute mode a type starts with.
void SelectAttributes(Interpreter& in, std::string_view name, const TerminalType& type, const TerminalDescriptor& d,
                      bool applyDefaults) {
    TerminalState& t = in.screen->term;
    const bool pcConsole = name == "SCOANSI" || name == "AT386" || name == "LINUX";
    if (applyDefaults) {
        if (pcConsole) {
            ConvertColourTable(in, in.displayMode, name == "LINUX" ? 3 : 4);
            t.colourTable = kPcTable;
            t.reverseColour = t.colourTable[4];
        } else if (!type.keepsDisplayMode) {
            ConvertColourTable(in, in.displayMode, 5);
        }
    }
    if (!d.charAttributes && name != "WYSE60") {
        t.attributeIndex = kEmbeddedAttributes;
    } else if (pcConsole) {
        t.attributeIndex = kExplicitColour;
        t.explicitColour = t.colourTable[0];
    } else {
        t.attributeIndex = 0;
    }
    t.renditions = t.extendedColours = 0;
    in.colours.extendedColours = 0;
    t.protectFieldBits = 1;
    t.writeProtection = 0;
}

// Character sets; a multi-byte G2 chosen by the user survives.
void SelectCharsets(Interpreter& in, std::string_view name, const TerminalDescriptor& d) {
    CharsetState cs;
    cs.g[0] = d.g0;
    cs.g[1] = d.g1;
    cs.g[2] = in.charsets.g[2] == kSetMultiByte ? uint8_t(kSetMultiByte) : SupplementalDefault(name);
    cs.g[3] = name.substr(0, 2) == "VT" ? kSetDecSupplemental : kSetLatin1;
    cs.glIndex = 0;
    cs.gl = cs.g[0];
    cs.grIndex = 2;
    cs.gr = cs.g[2];
    in.charsets = cs;
    in.softSetDesignator.clear();
}

// The screen's size, margins and tab stops for the type.
void SelectScreenLayout(Interpreter& in, std::string_view name, const TerminalDescriptor& d, bool applyDefaults) {
    Screen& s = *in.screen;
    TerminalState& t = s.term;
    const bool pcConsole = name == "SCOANSI" || name == "AT386" || name == "LINUX";
    // The PC console types have no separate status line.
    if (pcConsole) {
        if (name != "LINUX") t.wrapMode = WrapMode::Wrap;
        if (s.buf.totalRows < 26) SetScreenSize(s, "80x25");
    } else if (applyDefaults && !in.statusLineShown && s.buf.rows > 1) {
        // The last of the rows becomes the status line again (a page that
        // is returned to keeps the size it had).
        SetScreenSize(s, std::to_string(s.buf.columns) + "x" + std::to_string(s.buf.rows - 1));
    }
    in.statusLineShown = !pcConsole;

    t.topMargin = 1;
    t.bottomMargin = s.buf.rows;
    t.leftMargin = 1;
    t.rightMargin = s.buf.lineLength;
    t.leftRightMargins = false;
    t.marginWrapPending = false;
    t.originMode = false;
    t.protectMode = 0;
    if (d.tabRule == 1) DefaultTabStops(t.tabs, s.buf.lineLength);
    else if (d.tabRule == 2) ClearAllTabStops(t.tabs);
}

}  // namespace

bool SelectTerminalType(Interpreter& in, std::string_view name, bool applyDefaults) {
    const TerminalType* type = FindTerminalType(name);
    if (!type) return false;
    const TerminalDescriptor* d = FindDescriptor(type->descriptor);
    if (!d) return false;  // a family not built into this program
    Screen& s = *in.screen;
    TerminalState& t = s.term;

    // The character-translation state starts again from the screen's set;
    // a designation in progress is dropped.
    in.translationSets = {};
    in.translationSets[0] = in.config.screenCharset;
    in.pendingDesignation = Token::IGNORE;

    in.type = type;
    in.descriptor = d;
    in.colourFamily = type->colourFamily;
    in.emulationFamily = type->emulationFamily;

    SelectAttributes(in, name, *type, *d, applyDefaults);
    SelectCharsets(in, name, *d);
    t.wrapMode = WrapMode(d->defaultWrapMode);
    t.eraseUsesCurrentAttribute = name == "SCOANSI" || name == "LINUX";

    FamilyColours fc;
    fc.normalPair = uint8_t(t.colourTable[0] & 0xFF);
    fc.current = fc.normalPair;
    fc.reversePair = uint8_t(((fc.normalPair & 0x0F) << 4) | ((fc.normalPair >> 4) & 0x0F));
    in.colours = fc;

    SelectScreenLayout(in, name, *d, applyDefaults);

    in.seqLen = 0;
    in.continuation = Continuation::None;
    in.giveBack.clear();
    in.replies8Bit = false;
    // The types of other families have no alternate screen; a reset of the
    // type ends it.
    SwitchScreen(in, false, true);
    in.saved = in.otherSaved = SavedCursor();
    in.reverseWrap = false;
    detail::SelectFamilyDefaults(in, *type, *d);
    BuildScannerTables(*d, in.tables);
    Repaint(s);
    return true;
}

bool SwitchScreen(Interpreter& in, bool alternate, bool clear) {
    Screen& s = *in.screen;
    if (alternate == s.alternateShown) return true;
    if (alternate) {
        if (!ShowAlternateScreen(s, clear)) return false;
    } else {
        ShowNormalScreen(s, clear);
    }
    std::swap(in.saved, in.otherSaved);
    return true;
}

}  // namespace qw::engine
