#include "print/barcode.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "text/case.h"

namespace qw::print {
namespace {

// UPC and EAN digit patterns: the left-hand odd set as 7 module bits; the
// even set is the right-hand set reversed, the right-hand set its complement.
constexpr const char* kEanLeft[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                      "0110001", "0101111", "0111011", "0110111", "0001011"};
// EAN-13: which of the left six digits use the even set, by the first digit.
constexpr const char* kEan13Parity[10] = {"OOOOOO", "OOEOEE", "OOEEOE", "OOEEEO", "OEOOEE",
                                          "OEEOOE", "OEEEOO", "OEOEOE", "OEOEEO", "OEEOEO"};
// UPC-E with number system 0, by the check digit (system 1 swaps them).
constexpr const char* kUpcEParity[10] = {"EEEOOO", "EEOEOO", "EEOOEO", "EEOOOE", "EOEEOO",
                                         "EOOEEO", "EOOOEE", "EOEOEO", "EOEOOE", "EOOEOE"};
constexpr const char* kEan5Parity[10] = {"EEOOO", "EOEOO", "EOOEO", "EOOOE", "OEEOO",
                                         "OOEEO", "OOOEE", "OEOEO", "OEOOE", "OOEOE"};

std::string EanDigit(int d, char set) {
    std::string bits = kEanLeft[d];
    if (set == 'O') return bits;
    for (char& b : bits) b = b == '1' ? '0' : '1';  // right-hand set
    if (set == 'R') return bits;
    std::reverse(bits.begin(), bits.end());          // even set
    return bits;
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The UPC/EAN check digit over the digits given (weights 3, 1, ... from the right).
int EanCheck(std::string_view digits) {
    int sum = 0, weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10;
}

// Runs of equal bits as widths, starting with a bar.
void AppendBits(Barcode& b, std::string_view bits, bool guard) {
    for (char bit : bits) {
        bool bar = bit == '1';
        bool lastIsBar = b.elements.size() % 2 == 1;
        if (!b.elements.empty() && bar == lastIsBar) {
            ++b.elements.back();
            if (guard) b.guard.back() = true;
        } else if (b.elements.empty() && !bar) {
            continue;  // a symbol starts with a bar
        } else {
            b.elements.push_back(1);
            b.guard.push_back(guard);
        }
    }
}

// The sum of values weighted 1, 2, ... from the right, the weights starting
// again after `maxWeight`, modulo `modulus` (Code 11 and Code 93).
int WeightedCheck(const std::vector<int>& values, int maxWeight, int modulus) {
    int sum = 0, weight = 1;
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        sum += *it * weight;
        weight = weight == maxWeight ? 1 : weight + 1;
    }
    return sum % modulus;
}

std::vector<int> BitsToWidths(std::string_view bits) {
    Barcode b;
    AppendBits(b, bits, false);
    return b.elements;
}

// Narrow and wide elements ('n', 'w') as widths; `wide` modules for a wide one.
void AppendPattern(Barcode& b, std::string_view pattern, int wide, bool endsWithBar) {
    for (char e : pattern) {
        b.elements.push_back(e == 'w' || e == '1' ? wide : 1);
        b.guard.push_back(false);
    }
    if (endsWithBar) {  // the narrow gap between characters
        b.elements.push_back(1);
        b.guard.push_back(false);
    }
}

bool Supplement(Barcode& b, const std::string& digits) {
    if (digits.empty()) return true;
    if (!AllDigits(digits) || (digits.size() != 2 && digits.size() != 5)) return false;
    std::string bits = "1011";
    std::string parity;
    if (digits.size() == 2) {
        int v = (digits[0] - '0') * 10 + (digits[1] - '0');
        parity = std::string{"OOOEEOEE"}.substr(std::size_t(v % 4) * 2, 2);
    } else {
        int sum = 3 * (digits[0] - '0' + digits[2] - '0' + digits[4] - '0') + 9 * (digits[1] - '0' + digits[3] - '0');
        parity = kEan5Parity[sum % 10];
    }
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i) bits += "01";
        bits += EanDigit(digits[i] - '0', parity[i]);
    }
    b.supplement = BitsToWidths(bits);
    b.supplementGap = 9;
    b.supplementCaption = digits;
    return true;
}

// EAN-13, UPC-A (EAN-13 with a leading 0) and EAN-8: `digits` complete with the check digit.
Barcode EanSymbol(const std::string& digits) {
    Barcode b;
    const bool eight = digits.size() == 8;
    std::string_view body = digits;
    std::string parity = "OOOO";
    if (!eight) {
        parity = kEan13Parity[digits[0] - '0'];
        body.remove_prefix(1);
    }
    const std::size_t half = body.size() / 2;
    AppendBits(b, "101", true);
    for (std::size_t i = 0; i < half; ++i) AppendBits(b, EanDigit(body[i] - '0', parity[i]), false);
    AppendBits(b, "01010", true);
    for (std::size_t i = half; i < body.size(); ++i) AppendBits(b, EanDigit(body[i] - '0', 'R'), false);
    AppendBits(b, "101", true);
    b.caption = digits;
    return b;
}

// A UPC-E symbol's six digits as the UPC-A number they stand for (without its check).
std::string ExpandUpcE(char system, std::string_view d) {
    std::string m;
    switch (d[5]) {
        case '0': case '1': case '2': m = std::string(d.substr(0, 2)) + d[5] + "0000" + std::string(d.substr(2, 3)); break;
        case '3': m = std::string(d.substr(0, 3)) + "00000" + std::string(d.substr(3, 2)); break;
        case '4': m = std::string(d.substr(0, 4)) + "00000" + d[4]; break;
        default: m = std::string(d.substr(0, 5)) + "0000" + d[5]; break;
    }
    return system + m;
}

std::optional<Barcode> Ean(const BarcodeRequest& r) {
    std::string d = r.data;
    if (!AllDigits(d)) return std::nullopt;
    std::size_t bare = 0;
    switch (r.style) {
        case Symbology::kEan13: bare = 12; break;
        case Symbology::kUpcA: bare = 11; break;
        case Symbology::kEan8: bare = 7; break;
        default: return std::nullopt;
    }
    if (d.size() == bare) {
        d += char('0' + EanCheck(d));
    } else if (d.size() != bare + 1 || EanCheck(std::string_view(d).substr(0, bare)) != d.back() - '0') {
        return std::nullopt;
    }
    Barcode b = EanSymbol(r.style == Symbology::kUpcA ? "0" + d : d);
    b.caption = d;
    if (!Supplement(b, r.supplement)) return std::nullopt;
    return b;
}

std::optional<Barcode> UpcE(const BarcodeRequest& r) {
    std::string d = r.data;
    if (!AllDigits(d)) return std::nullopt;
    if (d.size() == 6) d = "0" + d;
    if (d.size() != 7 && d.size() != 8) return std::nullopt;
    if (d[0] != '0' && d[0] != '1') return std::nullopt;
    const int check = EanCheck(ExpandUpcE(d[0], std::string_view(d).substr(1, 6)));
    if (d.size() == 8 && d[7] - '0' != check) return std::nullopt;
    if (d.size() == 7) d += char('0' + check);
    std::string parity = kUpcEParity[check];
    if (d[0] == '1')
        for (char& p : parity) p = p == 'E' ? 'O' : 'E';
    Barcode b;
    AppendBits(b, "101", true);
    for (int i = 0; i < 6; ++i) AppendBits(b, EanDigit(d[std::size_t(i) + 1] - '0', parity[std::size_t(i)]), false);
    AppendBits(b, "010101", true);
    b.caption = d;
    if (!Supplement(b, r.supplement)) return std::nullopt;
    return b;
}

std::optional<Barcode> Interleaved2of5(const BarcodeRequest& r) {
    static constexpr const char* kDigits[10] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                                "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
    std::string d = r.data;
    if (!AllDigits(d)) return std::nullopt;
    if (r.addCheck) {
        if (d.size() % 2 == 0) d = "0" + d;  // with the check digit the count is even
        d += char('0' + EanCheck(d));
    } else if (d.size() % 2) {
        d = "0" + d;
    }
    Barcode b;
    AppendPattern(b, "nnnn", 3, false);
    for (std::size_t i = 0; i < d.size(); i += 2) {
        const char* bars = kDigits[d[i] - '0'];
        const char* spaces = kDigits[d[i + 1] - '0'];
        for (int k = 0; k < 5; ++k) AppendPattern(b, std::string{bars[k], spaces[k]}, 3, false);
    }
    AppendPattern(b, "wnn", 3, false);
    b.caption = d;
    return b;
}

std::optional<Barcode> Codabar(const BarcodeRequest& r) {
    static constexpr std::string_view kChars = "0123456789-$:/.+ABCD";
    static constexpr const char* kPatterns[20] = {
        "0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001", "0100100", "0110000", "1001000",
        "0001100", "0011000", "1000101", "1010001", "1010100", "0010101", "0011010", "0101001", "0001011", "0001110"};
    std::string d = text::AsciiUpper(r.data);
    if (d.empty()) return std::nullopt;
    auto isStart = [](char c) { return c >= 'A' && c <= 'D'; };
    if (!(d.size() >= 2 && isStart(d.front()) && isStart(d.back()))) d = "A" + d + "B";
    for (std::size_t i = 1; i + 1 < d.size(); ++i)
        if (kChars.find(d[i]) == std::string_view::npos || isStart(d[i])) return std::nullopt;
    if (r.addCheck) {  // modulo 16 over every character, start and stop included
        int sum = 0;
        for (char c : d) sum += int(kChars.find(c));
        d.insert(d.size() - 1, 1, kChars[std::size_t((16 - sum % 16) % 16)]);
    }
    Barcode b;
    for (std::size_t i = 0; i < d.size(); ++i) AppendPattern(b, kPatterns[kChars.find(d[i])], 3, i + 1 < d.size());
    b.caption = r.showGuards ? d : d.substr(1, d.size() - 2);
    return b;
}

std::optional<Barcode> Code11(const BarcodeRequest& r) {
    static constexpr std::string_view kChars = "0123456789-";
    static constexpr const char* kPatterns[11] = {"00001", "10001", "01001", "11000", "00101", "10100",
                                                  "01100", "00011", "10010", "10000", "00100"};
    std::string d = r.data;
    if (d.empty() || d.find_first_not_of(kChars) != std::string::npos) return std::nullopt;
    auto check = [&](int maxWeight) {
        std::vector<int> values;
        for (char c : d) values.push_back(int(kChars.find(c)));
        return kChars[std::size_t(WeightedCheck(values, maxWeight, 11))];
    };
    if (r.addCheck) {
        const bool two = d.size() >= 10;  // K only for long data
        d += check(10);
        if (two) d += check(9);
    }
    Barcode b;
    AppendPattern(b, "00110", 2, true);
    for (char c : d) AppendPattern(b, kPatterns[kChars.find(c)], 2, true);
    AppendPattern(b, "00110", 2, false);
    b.caption = d;
    return b;
}

constexpr std::string_view kCode39Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

std::optional<Barcode> Code39(const BarcodeRequest& r) {
    static constexpr const char* kPatterns[44] = {
        "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
        "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
        "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
        "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
        "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
        "010100010", "010001010", "000101010", "010010100"};
    if (r.data.empty()) return std::nullopt;
    std::optional<std::string> d = Code39FullAscii(r.data);
    if (!d) return std::nullopt;
    if (r.addCheck) {
        int sum = 0;
        for (char c : *d) sum += Code39Value(c);
        *d += kCode39Chars[std::size_t(sum % 43)];
    }
    Barcode b;
    AppendPattern(b, kPatterns[43], 3, true);
    for (char c : *d) AppendPattern(b, kPatterns[Code39Value(c)], 3, true);
    AppendPattern(b, kPatterns[43], 3, false);
    b.caption = r.showGuards ? "*" + r.data + "*" : r.data;
    if (r.addCheck) b.caption.insert(b.caption.size() - (r.showGuards ? 1 : 0), 1, d->back());
    return b;
}

std::optional<Barcode> Code93(const BarcodeRequest& r) {
    static constexpr const char* kPatterns[48] = {
        "100010100", "101001000", "101000100", "101000010", "100101000", "100100100", "100100010", "101010000",
        "100010010", "100001010", "110101000", "110100100", "110100010", "110010100", "110010010", "110001010",
        "101101000", "101100100", "101100010", "100110100", "100011010", "101011000", "101001100", "101000110",
        "100101100", "100010110", "110110100", "110110010", "110101100", "110100110", "110010110", "110011010",
        "101101100", "101100110", "100110110", "100111010", "100101110", "111010100", "111010010", "111001010",
        "101101110", "101110110", "110101110", "100100110", "111011010", "111010110", "100110010", "101011110"};
    if (r.data.empty()) return std::nullopt;
    // Values: the 43 of Code 39, then the shifts ($) (%) (/) (+) as 43 to 46.
    std::vector<int> values;
    for (char c : r.data) {
        if (static_cast<unsigned char>(c) > 127) return std::nullopt;
        if (int v = Code39Value(c); v >= 0) {
            values.push_back(v);
            continue;
        }
        std::string pair = *Code39FullAscii(std::string(1, c));
        values.push_back(std::string_view("$%/+").find(pair[0]) + 43);
        values.push_back(Code39Value(pair[1]));
    }
    // Both check characters belong to the symbol.
    for (int maxWeight : {20, 15}) values.push_back(WeightedCheck(values, maxWeight, 47));
    std::string bits = kPatterns[47];
    for (int v : values) bits += kPatterns[v];
    bits += std::string(kPatterns[47]) + "1";
    Barcode b;
    AppendBits(b, bits, false);
    b.caption = r.data;
    return b;
}

std::optional<Barcode> Code128(const BarcodeRequest& r) {
    static constexpr const char* kPatterns[107] = {
        "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
        "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
        "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
        "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
        "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
        "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
        "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
        "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
        "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
        "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
        "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
    constexpr int kShift = 98, kCodeC = 99, kCodeB = 100, kStartB = 104, kStartC = 105, kStop = 106;
    const std::string& d = r.data;
    if (d.empty()) return std::nullopt;
    for (char c : d)
        if (static_cast<unsigned char>(c) > 127) return std::nullopt;
    auto digitsAt = [&](std::size_t i) {
        std::size_t n = 0;
        while (i + n < d.size() && std::isdigit(static_cast<unsigned char>(d[i + n]))) ++n;
        return n;
    };
    const bool automatic = r.style == Symbology::kCode128;
    std::vector<int> values;
    bool inC = automatic && (digitsAt(0) >= 4 || (digitsAt(0) == d.size() && d.size() % 2 == 0));
    values.push_back(inC ? kStartC : kStartB);
    for (std::size_t i = 0; i < d.size();) {
        if (inC) {
            if (digitsAt(i) >= 2) {
                values.push_back((d[i] - '0') * 10 + (d[i + 1] - '0'));
                i += 2;
                continue;
            }
            values.push_back(kCodeB);
            inC = false;
        }
        const std::size_t run = automatic ? digitsAt(i) : 0;
        // A run of digits is shorter in C when it holds at least four (an
        // odd digit first stays in B); at the end of the data, four as well.
        if (run >= 4) {
            if (run % 2) {
                values.push_back(d[i] - 32);
                ++i;
            }
            values.push_back(kCodeC);
            inC = true;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(d[i++]);
        if (c < 32 || c == 127) {  // a control character through one shift to subset A
            if (c == 127) return std::nullopt;  // DEL has no place in A or B
            values.push_back(kShift);
            values.push_back(c + 64);
        } else {
            values.push_back(c - 32);
        }
    }
    int sum = values[0];
    for (std::size_t i = 1; i < values.size(); ++i) sum += int(i) * values[i];
    values.push_back(sum % 103);
    values.push_back(kStop);
    Barcode b;
    for (int v : values)
        for (const char* p = kPatterns[v]; *p; ++p) {
            b.elements.push_back(*p - '0');
            b.guard.push_back(false);
        }
    for (char c : d) b.caption += (static_cast<unsigned char>(c) < 32) ? ' ' : c;
    return b;
}

std::optional<Barcode> Postnet(const BarcodeRequest& r) {
    static constexpr const char* kDigits[10] = {"11000", "00011", "00101", "00110", "01001",
                                                "01010", "01100", "10001", "10010", "10100"};
    std::string d;
    for (char c : r.data)
        if (c != '-' && c != ' ') d += c;
    if (!AllDigits(d) || (d.size() != 5 && d.size() != 9 && d.size() != 11)) return std::nullopt;
    int sum = 0;
    for (char c : d) sum += c - '0';
    d += char('0' + (10 - sum % 10) % 10);  // the correction digit is not optional
    std::string tall = "1";
    for (char c : d) tall += kDigits[c - '0'];
    tall += "1";
    Barcode b;
    for (std::size_t i = 0; i < tall.size(); ++i) {
        b.elements.push_back(1);
        b.shortBar.push_back(tall[i] == '0');
        b.guard.push_back(false);
        if (i + 1 < tall.size()) {
            b.elements.push_back(1);  // the space
            b.shortBar.push_back(false);
            b.guard.push_back(false);
        }
    }
    b.caption = r.data;
    return b;
}

}  // namespace

int Barcode::Modules() const {
    int n = std::accumulate(elements.begin(), elements.end(), 0);
    if (!supplement.empty()) n += supplementGap + std::accumulate(supplement.begin(), supplement.end(), 0);
    return n;
}

std::optional<Symbology> SymbologyNamed(std::string_view name) {
    static constexpr std::pair<const char*, Symbology> kNames[] = {
        {"UPCA", Symbology::kUpcA},       {"UPCE", Symbology::kUpcE},         {"EAN13", Symbology::kEan13},
        {"EAN8", Symbology::kEan8},       {"2OF5", Symbology::kInterleaved2of5}, {"CODABAR", Symbology::kCodabar},
        {"CODE11", Symbology::kCode11},   {"CODE39", Symbology::kCode39},     {"CODE93", Symbology::kCode93},
        {"CODE128", Symbology::kCode128}, {"CODE128B", Symbology::kCode128B}, {"POSTNET", Symbology::kPostnet}};
    const std::string n = text::AsciiUpper(name);
    for (const auto& [text, style] : kNames)
        if (n == text) return style;
    return std::nullopt;
}

int Code39Value(char c) {
    std::size_t at = kCode39Chars.find(c);
    return at == std::string_view::npos ? -1 : int(at);
}

std::optional<std::string> Code39FullAscii(std::string_view data) {
    // The pairs of the full ASCII table for the characters outside the 43.
    static constexpr const char* kPairs[128] = {
        "%U", "$A", "$B", "$C", "$D", "$E", "$F", "$G", "$H", "$I", "$J", "$K", "$L", "$M", "$N", "$O",
        "$P", "$Q", "$R", "$S", "$T", "$U", "$V", "$W", "$X", "$Y", "$Z", "%A", "%B", "%C", "%D", "%E",
        " ",  "/A", "/B", "/C", "/D", "/E", "/F", "/G", "/H", "/I", "/J", "/K", "/L", "-",  ".",  "/O",
        "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "/Z", "%F", "%G", "%H", "%I", "%J",
        "%V", "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "J",  "K",  "L",  "M",  "N",  "O",
        "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",  "Y",  "Z",  "%K", "%L", "%M", "%N", "%O",
        "%W", "+A", "+B", "+C", "+D", "+E", "+F", "+G", "+H", "+I", "+J", "+K", "+L", "+M", "+N", "+O",
        "+P", "+Q", "+R", "+S", "+T", "+U", "+V", "+W", "+X", "+Y", "+Z", "%P", "%Q", "%R", "%S", "%T"};
    std::string out;
    for (char c : data) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u > 127) return std::nullopt;
        if (Code39Value(c) >= 0) out += c;
        else out += kPairs[u];
    }
    return out;
}

std::optional<Barcode> EncodeBarcode(const BarcodeRequest& r) {
    switch (r.style) {
        case Symbology::kUpcA:
        case Symbology::kEan13:
        case Symbology::kEan8: return Ean(r);
        case Symbology::kUpcE: return UpcE(r);
        case Symbology::kInterleaved2of5: return Interleaved2of5(r);
        case Symbology::kCodabar: return Codabar(r);
        case Symbology::kCode11: return Code11(r);
        case Symbology::kCode39: return Code39(r);
        case Symbology::kCode93: return Code93(r);
        case Symbology::kCode128:
        case Symbology::kCode128B: return Code128(r);
        case Symbology::kPostnet: return Postnet(r);
    }
    return std::nullopt;
}

}  // namespace qw::print
