#include "charset/charset_id.h"

#include <array>

#include "charset/charset_state.h"
#include "platform/codepage.h"
#include "text/case.h"

namespace qw::charset {
namespace {

struct NamedSet {
    const char* name;
    CharsetId id;
};

// The program's own names, upper case. The first name of an identifier is
// the one CharsetName gives.
constexpr NamedSet kNames[] = {
    {"ISO", kIso},           {"ISO-8859-1", kIso},      {"NONE", kNone},
    {"T160E", kT160e},       {"CCCII", kCccii},         {"UTF8", kUtf8},
    {"DEC", kDec},           {"USMARC", kUsmarc},       {"OEM", kOem},
    {"OTHER_CRT", kOtherCrt}, {"OTHER_PRT", kOtherPrt}, {"CCCII-2", kCccii2},
    {"ISO-8859-2", IsoPart(2)}, {"ISO-8859-3", IsoPart(3)}, {"ISO-8859-4", IsoPart(4)},
    {"ISO-8859-5", IsoPart(5)}, {"ISO-8859-6", IsoPart(6)}, {"ISO-8859-7", IsoPart(7)},
    {"ISO-8859-8", IsoPart(8)}, {"ISO-8859-9", IsoPart(9)}, {"CUSTOM", kCustom},
    {"ISO-8859-15", kIso885915},
};

}  // namespace

bool IsByteTableSet(CharsetId id) {
    return (id >= IsoPart(2) && id <= IsoPart(9) && (id & 0xFFFF) == 0) || id == kCustom ||
           id == kIso885915;
}

std::string BuiltInTableFile(CharsetId id) {
    if (id == kT160e) return "t160e.uni";
    if (id == kCccii || id == kCccii2) return "cccii.uni";
    if (id == kUsmarc) return "usmarc.uni";
    if (id == kCustom) return "custom.uni";
    if (id == kIso885915) return "i-885915.uni";
    if (IsByteTableSet(id)) return "i-8859-" + std::to_string(SetNumber(id) - 16) + ".uni";
    return {};
}

namespace {

// A code page that one of the program's own sets stands for is that set:
// the ISO 8859 parts it has tables for, Latin-1 and UTF-8.
CharsetId SetOfCodePage(uint32_t codePage) {
    if (codePage == platform::kUtf8CodePage) return kUtf8;
    if (codePage == 28591) return kIso;
    if (codePage >= 28592 && codePage <= 28599) return IsoPart(int(codePage - 28590));
    if (codePage == 28605) return kIso885915;
    return CharsetId(codePage);
}

}  // namespace

CharsetId CharsetFromName(std::string_view name) {
    const std::string upper = text::AsciiUpper(name);
    for (const auto& n : kNames)
        if (upper == n.name) return n.id;
    constexpr std::string_view kCp = "CP-";
    if (upper.starts_with(kCp)) {
        std::string_view digits = std::string_view(upper).substr(kCp.size());
        if (digits.empty() || digits.size() > 5) return kUnknownCharset;
        uint32_t number = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return kUnknownCharset;
            number = number * 10 + uint32_t(c - '0');
        }
        if (number <= 0xFFFF && platform::IsValidCodePage(number)) return CharsetId(number);
        return kUnknownCharset;
    }
    // The names a Linux user types: "UTF-8", "latin2", "IBM437", ...
    if (auto codePage = platform::CodePageOfName(name)) return SetOfCodePage(*codePage);
    return kUnknownCharset;
}

std::string CharsetName(const CharsetState& state, CharsetId id, bool longForm) {
    if (id == kOtherCrt) return state.config.screenTableName;
    if (id == kOtherPrt) return state.config.printerTableName;
    for (const auto& n : kNames)
        if (n.id == id) return n.name;
    if (IsCodePageId(id)) {
        std::string name = longForm ? platform::CodePageName(uint32_t(id)) : std::string();
        return "CP-" + (name.empty() ? std::to_string(id) : name);
    }
    return {};
}

}  // namespace qw::charset
