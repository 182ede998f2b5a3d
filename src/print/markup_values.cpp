#include "print/markup_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "text/case.h"
#include "text/utf8.h"

namespace qw::print {
namespace {

struct Named {
    const char* name;
    uint32_t value;
};

// Ordered by name, byte for byte.
constexpr Named kEntities[] = {
    {"AElig", 198}, {"Aacute", 193}, {"Acirc", 194}, {"Agrave", 192}, {"Alpha", 913}, {"Aring", 197},
    {"Atilde", 195}, {"Auml", 196}, {"Beta", 914}, {"Ccedil", 199}, {"Chi", 935}, {"Dagger", 8225},
    {"Delta", 916}, {"ETH", 208}, {"Eacute", 201}, {"Ecirc", 202}, {"Egrave", 200}, {"Epsilon", 917},
    {"Eta", 919}, {"Euml", 203}, {"Euro", 8364}, {"Gamma", 915}, {"Iacute", 205}, {"Icirc", 206},
    {"Igrave", 204}, {"Iota", 921}, {"Iuml", 207}, {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924},
    {"Ntilde", 209}, {"Nu", 925}, {"OElig", 338}, {"Oacute", 211}, {"Ocirc", 212}, {"Ograve", 210},
    {"Omega", 937}, {"Omicron", 927}, {"Oslash", 216}, {"Otilde", 213}, {"Ouml", 214}, {"Phi", 934},
    {"Pi", 928}, {"Prime", 8243}, {"Psi", 936}, {"Rho", 929}, {"Scaron", 352}, {"Sigma", 931},
    {"THORN", 222}, {"Tau", 932}, {"Theta", 920}, {"Uacute", 218}, {"Ucirc", 219}, {"Ugrave", 217},
    {"Upsilon", 933}, {"Uuml", 220}, {"Xi", 926}, {"Yacute", 221}, {"Yuml", 376}, {"Zeta", 918},
    {"aacute", 225}, {"acirc", 226}, {"acute", 180}, {"aelig", 230}, {"agrave", 224}, {"alefsym", 8501},
    {"alpha", 945}, {"amp", 38}, {"and", 8743}, {"ang", 8736}, {"aring", 229}, {"asymp", 8776},
    {"atilde", 227}, {"auml", 228}, {"bdquo", 8222}, {"beta", 946}, {"brvbar", 166}, {"bull", 8226},
    {"cap", 8745}, {"ccedil", 231}, {"cedil", 184}, {"cent", 162}, {"chi", 967}, {"circ", 710},
    {"clubs", 9827}, {"cong", 8773}, {"copy", 169}, {"crarr", 8629}, {"cup", 8746}, {"curren", 164},
    {"dArr", 8659}, {"dagger", 8224}, {"darr", 8595}, {"deg", 176}, {"delta", 948}, {"diams", 9830},
    {"divide", 247}, {"eacute", 233}, {"ecirc", 234}, {"egrave", 232}, {"empty", 8709}, {"emsp", 8195},
    {"ensp", 8194}, {"epsilon", 949}, {"equiv", 8801}, {"eta", 951}, {"eth", 240}, {"euml", 235},
    {"euro", 8364}, {"exist", 8707}, {"fnof", 402}, {"forall", 8704}, {"frac12", 189}, {"frac14", 188},
    {"frac34", 190}, {"frasl", 8260}, {"gamma", 947}, {"ge", 8805}, {"gt", 62}, {"hArr", 8660},
    {"harr", 8596}, {"hearts", 9829}, {"hellip", 8230}, {"iacute", 237}, {"icirc", 238}, {"iexcl", 161},
    {"igrave", 236}, {"image", 8465}, {"infin", 8734}, {"int", 8747}, {"iota", 953}, {"iquest", 191},
    {"isin", 8712}, {"iuml", 239}, {"kappa", 954}, {"lArr", 8656}, {"lambda", 955}, {"lang", 9001},
    {"laquo", 171}, {"larr", 8592}, {"lceil", 8968}, {"ldquo", 8220}, {"le", 8804}, {"lfloor", 8970},
    {"lowast", 8727}, {"loz", 9674}, {"lrm", 8206}, {"lsaquo", 8249}, {"lsquo", 8216}, {"lt", 60},
    {"macr", 175}, {"mdash", 8212}, {"micro", 181}, {"middot", 183}, {"minus", 8722}, {"mu", 956},
    {"nabla", 8711}, {"nbsp", 160}, {"ndash", 8211}, {"ne", 8800}, {"ni", 8715}, {"not", 172},
    {"notin", 8713}, {"nsub", 8836}, {"ntilde", 241}, {"nu", 957}, {"oacute", 243}, {"ocirc", 244},
    {"oelig", 339}, {"ograve", 242}, {"oline", 8254}, {"omega", 969}, {"omicron", 959}, {"oplus", 8853},
    {"or", 8744}, {"ordf", 170}, {"ordm", 186}, {"oslash", 248}, {"otilde", 245}, {"otimes", 8855},
    {"ouml", 246}, {"para", 182}, {"part", 8706}, {"permil", 8240}, {"perp", 8869}, {"phi", 966},
    {"pi", 960}, {"piv", 982}, {"plusmn", 177}, {"pound", 163}, {"prime", 8242}, {"prod", 8719},
    {"prop", 8733}, {"psi", 968}, {"quot", 34}, {"rArr", 8658}, {"radic", 8730}, {"rang", 9002},
    {"raquo", 187}, {"rarr", 8594}, {"rceil", 8969}, {"rdquo", 8221}, {"real", 8476}, {"reg", 174},
    {"rfloor", 8971}, {"rho", 961}, {"rlm", 8207}, {"rsaquo", 8250}, {"rsquo", 8217}, {"sbquo", 8218},
    {"scaron", 353}, {"sdot", 8901}, {"sect", 167}, {"shy", 173}, {"sigma", 963}, {"sigmaf", 962},
    {"sim", 8764}, {"spades", 9824}, {"sub", 8834}, {"sube", 8838}, {"sum", 8721}, {"sup", 8835},
    {"sup1", 185}, {"sup2", 178}, {"sup3", 179}, {"supe", 8839}, {"szlig", 223}, {"tau", 964},
    {"there4", 8756}, {"theta", 952}, {"thetasym", 977}, {"thinsp", 8201}, {"thorn", 254}, {"tilde", 732},
    {"times", 215}, {"trade", 8482}, {"uArr", 8657}, {"uacute", 250}, {"uarr", 8593}, {"ucirc", 251},
    {"ugrave", 249}, {"uml", 168}, {"upsih", 978}, {"upsilon", 965}, {"uuml", 252}, {"weierp", 8472},
    {"xi", 958}, {"yacute", 253}, {"yen", 165}, {"yuml", 255}, {"zeta", 950}, {"zwj", 8205}, {"zwnj", 8204},
};

constexpr Named kColours[] = {
    {"AQUA", 0x00FFFF},   {"BLACK", 0x000000}, {"BLUE", 0x0000FF},   {"CYAN", 0x00FFFF},
    {"FUCHSIA", 0xFF00FF}, {"GREEN", 0x008000},
    {"LIME", 0x00FF00},   {"MAGENTA", 0xFF00FF}, {"MAROON", 0x800000}, {"NAVY", 0x000080},
    {"OLIVE", 0x808000},  {"PURPLE", 0x800080}, {"RED", 0xFF0000},   {"SILVER", 0xC0C0C0},
    {"TEAL", 0x008080},   {"WHITE", 0xFFFFFF}, {"YELLOW", 0xFFFF00},
};

constexpr const char* kPapers[] = {"LETTER", "LETTERSMALL", "TABLOID", "LEDGER", "LEGAL",
                                   "STATEMENT", "EXECUTIVE", "A3", "A4", "A4SMALL",
                                   "A5", "B4", "B5", "FOLIO", "QUARTO"};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::optional<double> Decimal(std::string_view digits) {
    if (digits.empty() || digits.size() > 32) return std::nullopt;
    bool any = false, point = false;
    for (char c : digits) {
        if (c == '.' && !point) point = true;
        else if (std::isdigit(static_cast<unsigned char>(c))) any = true;
        else return std::nullopt;
    }
    if (!any) return std::nullopt;
    return std::strtod(std::string(digits).c_str(), nullptr);
}

}  // namespace

std::optional<double> ParseLength(std::string_view text, double current, double perInch, double lineUnits) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    char sign = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        sign = text[0];
        text.remove_prefix(1);
    }
    std::size_t n = 0;
    while (n < text.size() && (std::isdigit(static_cast<unsigned char>(text[n])) || text[n] == '.')) ++n;
    std::optional<double> value = Decimal(text.substr(0, n));
    if (!value) return std::nullopt;
    const std::string unit = text::AsciiUpper(text.substr(n));
    double v = *value;
    if (unit == "%") {
        if (sign == '+') return current * (1 + v / 100);
        if (sign == '-') return current * (1 - v / 100);
        return current * v / 100;
    }
    if (unit == "IN") v *= perInch;
    else if (unit == "MM") v *= perInch / 25.4;
    else if (unit == "CM") v *= perInch / 2.54;
    else if (unit == "PT") v *= perInch / 72;
    else if (unit == "LI") v *= lineUnits;
    else if (!unit.empty() && unit != "PX" && unit != "EM" && unit != "EX") return std::nullopt;
    if (sign == '+') return current + v;
    if (sign == '-') return current - v;
    return v;
}

std::optional<int> ParseNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 9) return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

uint32_t ParseColour(std::string_view text) {
    const std::string t = text::AsciiUpper(text);
    if (t.size() == 7 && t[0] == '#' &&
        std::all_of(t.begin() + 1, t.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return uint32_t(std::strtoul(t.c_str() + 1, nullptr, 16));
    for (std::string_view grey : {"GREY", "GRAY"}) {
        if (t.size() <= grey.size() || t.compare(0, grey.size(), grey) != 0) continue;
        std::optional<int> percent = ParseNumber(std::string_view(t).substr(grey.size()));
        if (!percent || *percent < 0 || *percent > 100) break;
        // Whole numbers: 50 x 2.55 is 127.49999... in binary floating point.
        uint32_t c = uint32_t((*percent * 255 + 50) / 100);
        return c << 16 | c << 8 | c;
    }
    if (t == "GREY" || t == "GRAY") {
        uint32_t c = (75 * 255 + 50) / 100;
        return c << 16 | c << 8 | c;
    }
    for (const auto& c : kColours)
        if (t == c.name) return c.value;
    return 0xFFFFFF;
}

std::optional<int> ParsePaper(std::string_view text) {
    if (std::optional<int> code = ParseNumber(text)) return *code > 0 ? code : std::nullopt;
    const std::string t = text::AsciiUpper(text);
    for (int i = 0; i < int(std::size(kPapers)); ++i)
        if (t == kPapers[i]) return i + 1;
    return std::nullopt;
}

std::optional<char32_t> EntityCharacter(std::string_view name) {
    if (!name.empty() && name[0] == '#') {
        std::string_view digits = name.substr(1);
        int base = 10;
        if (!digits.empty() && (digits[0] == 'D' || digits[0] == 'd')) digits.remove_prefix(1);
        else if (!digits.empty() && (digits[0] == 'X' || digits[0] == 'x' || digits[0] == 'H' || digits[0] == 'h')) {
            base = 16;
            digits.remove_prefix(1);
        }
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        uint32_t v = 0;
        for (char c : digits) {
            int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) ? (std::toupper(c) - 'A' + 10)
                                                                                    : -1;
            if (d < 0) return std::nullopt;
            v = v * uint32_t(base) + uint32_t(d);
        }
        if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
        return char32_t(v);
    }
    auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                               [](const Named& e, std::string_view n) { return std::string_view(e.name) < n; });
    if (it != std::end(kEntities) && name == it->name) return char32_t(it->value);
    return std::nullopt;
}

std::size_t EntityLength(std::u16string_view text) {
    for (std::size_t i = 1; i < text.size() && i <= kMaxEntity + 1; ++i) {
        if (text[i] == u';') return i > 1 ? i + 1 : 0;
        if (IsBlank(text[i]) || text[i] == u'&' || text[i] == u'<' || text[i] < 0x20) return 0;
    }
    return 0;
}

bool HasExtension(std::string_view name, std::initializer_list<std::string_view> extensions) {
    const std::string upper = text::AsciiUpper(name);
    for (std::string_view ext : extensions)
        if (upper.size() > ext.size() && upper.compare(upper.size() - ext.size(), ext.size(), ext) == 0) return true;
    return false;
}

const std::string* Tag::Find(std::string_view attribute) const {
    for (const auto& [name, value] : attributes)
        if (name == attribute) return &value;
    return nullptr;
}

std::optional<Tag> ParseTag(std::u16string_view text, std::size_t* length) {
    std::size_t i = 1;
    const std::size_t end = std::min(text.size(), kMaxTag);
    Tag tag;
    if (i < end && text[i] == u'/') {
        tag.closing = true;
        ++i;
    }
    auto nameChar = [](char16_t c) {
        return c < 0x80 && (std::isalnum(static_cast<unsigned char>(c)) || c == u'!' || c == u'-' || c == u'_');
    };
    std::size_t start = i;
    while (i < end && nameChar(text[i])) ++i;
    if (i == start) return std::nullopt;
    tag.name = text::AsciiUpper(text::Utf16ToUtf8(text.substr(start, i - start)));
    while (true) {
        while (i < end && IsBlank(text[i])) ++i;
        if (i >= end) return std::nullopt;
        if (text[i] == u'>') break;
        if (text[i] == u'/' && i + 1 < end && text[i + 1] == u'>') {
            ++i;
            break;
        }
        std::size_t nameStart = i;
        while (i < end && !IsBlank(text[i]) && text[i] != u'=' && text[i] != u'>') ++i;
        std::string name = text::AsciiUpper(text::Utf16ToUtf8(text.substr(nameStart, i - nameStart)));
        while (i < end && IsBlank(text[i])) ++i;
        std::string value;
        if (i < end && text[i] == u'=') {
            ++i;
            while (i < end && IsBlank(text[i])) ++i;
            if (i < end && (text[i] == u'"' || text[i] == u'\'')) {
                char16_t quote = text[i++];
                std::size_t valueStart = i;
                while (i < end && text[i] != quote) ++i;
                if (i >= end) return std::nullopt;
                value = text::Utf16ToUtf8(text.substr(valueStart, i - valueStart));
                ++i;
            } else {
                std::size_t valueStart = i;
                while (i < end && !IsBlank(text[i]) && text[i] != u'>') ++i;
                value = text::Utf16ToUtf8(text.substr(valueStart, i - valueStart));
            }
        }
        if (name.empty()) {
            ++i;  // a stray "=" or quote
            continue;
        }
        tag.attributes.emplace_back(std::move(name), std::move(value));
    }
    *length = i + 1;
    return tag;
}

bool SelectsUtf8(const Tag& tag) {
    if (tag.closing || tag.name != "META") return false;
    const std::string* content = tag.Find("CONTENT");
    if (!content) return false;
    std::string c = text::AsciiUpper(*content);
    c.erase(std::remove(c.begin(), c.end(), ' '), c.end());
    return c.find("CHARSET=UTF-8") != std::string::npos;
}

std::size_t MetaTagLength(std::u16string_view text) {
    static constexpr std::u16string_view kOpen = u"<META";
    if (text.size() <= kOpen.size()) return 0;
    for (std::size_t i = 1; i < kOpen.size(); ++i)
        if ((text[i] & ~0x20) != kOpen[i]) return 0;
    std::size_t length = 0;
    std::optional<Tag> tag = ParseTag(text, &length);
    return tag && tag->name == "META" ? length : 0;
}

}  // namespace qw::print
