// Windows code pages on ICU converters. ICU carries the Windows tables
// themselves (byte 0x81 of 1252 is U+0081, as on Windows), where iconv
// leaves such bytes undefined; the map below names, for every Windows code
// page number this program offers, the ICU converter that holds its table.
#include "platform/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <map>
#include <memory>

namespace qw::platform {
namespace {

struct CodePageInfo {
    uint32_t number;
    const char* icuName;
    const char* description;
};

// Sorted by number.
constexpr CodePageInfo kCodePages[] = {
    {437, "ibm-437_P100-1995", "OEM - United States"},
    {720, "ibm-720_P100-1997", "Arabic - Transparent ASMO"},
    {737, "ibm-737_P100-1997", "OEM - Greek 437G"},
    {775, "ibm-775_P100-1996", "OEM - Baltic"},
    {850, "ibm-850_P100-1995", "OEM - Multilingual Latin I"},
    {852, "ibm-852_P100-1995", "OEM - Latin II"},
    {855, "ibm-855_P100-1995", "OEM - Cyrillic"},
    {857, "ibm-857_P100-1995", "OEM - Turkish"},
    {858, "ibm-858_P100-1997", "OEM - Multilingual Latin I + Euro"},
    {860, "ibm-860_P100-1995", "OEM - Portuguese"},
    {861, "ibm-861_P100-1995", "OEM - Icelandic"},
    {862, "ibm-862_P100-1995", "OEM - Hebrew"},
    {863, "ibm-863_P100-1995", "OEM - Canadian French"},
    {864, "ibm-864_X110-1999", "OEM - Arabic"},
    {865, "ibm-865_P100-1995", "OEM - Nordic"},
    {866, "ibm-866_P100-1995", "OEM - Russian"},
    {869, "ibm-869_P100-1995", "OEM - Modern Greek"},
    {874, "windows-874-2000", "ANSI/OEM - Thai"},
    {932, "ibm-943_P15A-2003", "ANSI/OEM - Japanese Shift-JIS"},
    {936, "windows-936-2000", "ANSI/OEM - Simplified Chinese GBK"},
    {949, "windows-949-2000", "ANSI/OEM - Korean"},
    {950, "windows-950-2000", "ANSI/OEM - Traditional Chinese Big5"},
    {1250, "ibm-5346_P100-1998", "ANSI - Central Europe"},
    {1251, "ibm-5347_P100-1998", "ANSI - Cyrillic"},
    {1252, "ibm-5348_P100-1997", "ANSI - Latin I"},
    {1253, "ibm-5349_P100-1998", "ANSI - Greek"},
    {1254, "ibm-5350_P100-1998", "ANSI - Turkish"},
    {1255, "ibm-9447_P100-2002", "ANSI - Hebrew"},
    {1256, "ibm-9448_X100-2005", "ANSI - Arabic"},
    {1257, "ibm-9449_P100-2002", "ANSI - Baltic"},
    {1258, "ibm-5354_P100-1998", "ANSI/OEM - Viet Nam"},
    {10000, "macos-0_2-10.2", "MAC - Roman"},
    {10006, "macos-6_2-10.4", "MAC - Greek I"},
    {10007, "macos-7_3-10.2", "MAC - Cyrillic"},
    {10029, "macos-29-10.2", "MAC - Latin II"},
    {10081, "macos-35-10.2", "MAC - Turkish"},
    {20127, "US-ASCII", "US-ASCII"},
    {20866, "ibm-878_P100-1996", "Russian - KOI8"},
    {21866, "ibm-1168_P100-2002", "Ukrainian - KOI8-U"},
    {28591, "ISO-8859-1", "ISO 8859-1 Latin I"},
    {28592, "ibm-912_P100-1995", "ISO 8859-2 Central Europe"},
    {28593, "ibm-913_P100-2000", "ISO 8859-3 Latin 3"},
    {28594, "ibm-914_P100-1995", "ISO 8859-4 Baltic"},
    {28595, "ibm-915_P100-1995", "ISO 8859-5 Cyrillic"},
    {28596, "ibm-1089_P100-1995", "ISO 8859-6 Arabic"},
    {28597, "ibm-9005_X110-2007", "ISO 8859-7 Greek"},
    {28598, "ibm-5012_P100-1999", "ISO 8859-8 Hebrew: Visual Ordering"},
    {28599, "ibm-920_P100-1995", "ISO 8859-9 Latin 5"},
    {28603, "ibm-921_P100-1995", "ISO 8859-13 Latin 7"},
    {28605, "ibm-923_P100-1998", "ISO 8859-15 Latin 9"},
    {65001, "UTF-8", "UTF-8"},
};

const CodePageInfo* FindInfo(uint32_t number) {
    auto it = std::lower_bound(std::begin(kCodePages), std::end(kCodePages), number,
                               [](const CodePageInfo& i, uint32_t n) { return i.number < n; });
    return it != std::end(kCodePages) && it->number == number ? &*it : nullptr;
}

// Where ICU's tables for the IBM code pages differ from the Windows tables,
// the Windows mapping wins: code page, byte, Unicode (0xFFFF: undefined).
struct Correction {
    uint32_t codePage;
    uint8_t byte;
    char16_t unicode;
};
constexpr Correction kCorrections[] = {
    {437, 0xE6, 0x00B5}, {860, 0xE6, 0x00B5}, {861, 0xE6, 0x00B5}, {862, 0xE6, 0x00B5},
    {863, 0xE6, 0x00B5}, {865, 0xE6, 0x00B5}, {852, 0xAA, 0x00AC}, {869, 0x88, 0x00B7},
    {869, 0xEF, 0x0384}, {720, 0x80, 0x0080}, {720, 0x81, 0x0081}, {720, 0x84, 0x0084},
    {720, 0x86, 0x0086}, {720, 0x8D, 0x008D}, {720, 0x8E, 0x008E}, {720, 0x8F, 0x008F},
    {720, 0x90, 0x0090}, {864, 0x25, 0x066A}, {864, 0x9F, 0xFFFF}, {864, 0xD7, 0xFEC1},
    {864, 0xD8, 0xFEC5}, {864, 0xF1, 0x0651}, {932, 0x80, 0x0080}, {932, 0xA0, 0xF8F0},
    {932, 0xFD, 0xF8F1}, {932, 0xFE, 0xF8F2}, {932, 0xFF, 0xF8F3},
};

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

constexpr char16_t kUndefined = 0xFFFF;

// One opened code page. Single bytes decode through a table built once from
// the converter; the C0 controls and DEL are themselves, as in the Windows
// tables (some of ICU's IBM tables swap 0x1A, 0x1C and 0x7F). Only the
// pairs of double-byte pages, and UTF-8, go through the converter.
struct OpenCodePage {
    std::unique_ptr<UConverter, ConverterCloser> converter;
    std::array<char16_t, 256> table{};
    std::bitset<256> leadBytes;
    std::map<char16_t, uint8_t> corrected;  // Unicode -> byte of the corrections
};

bool IsControlByte(uint32_t b) { return b < 0x20 || b == 0x7F; }

OpenCodePage* Open(uint32_t codePage) {
    // The program is single-threaded; opened code pages live for its run.
    static std::map<uint32_t, std::unique_ptr<OpenCodePage>> cache;
    codePage = ResolveCodePage(codePage);
    if (auto it = cache.find(codePage); it != cache.end()) return it->second.get();
    const CodePageInfo* info = FindInfo(codePage);
    if (!info) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* raw = ucnv_open(info->icuName, &status);
    if (U_FAILURE(status) || !raw) return nullptr;
    auto page = std::make_unique<OpenCodePage>();
    page->converter.reset(raw);
    UConverter* cnv = raw;
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    for (uint32_t b = 0; b < 256; ++b) {
        char byte = char(b);
        const char* src = &byte;
        UChar out[4];
        UChar* dst = out;
        UErrorCode e = U_ZERO_ERROR;
        ucnv_reset(cnv);
        ucnv_toUnicode(cnv, &dst, out + 4, &src, &byte + 1, nullptr, true, &e);
        if (e == U_TRUNCATED_CHAR_FOUND && codePage != kUtf8CodePage) page->leadBytes.set(b);
        if (IsControlByte(b))
            page->table[b] = char16_t(b);
        else
            page->table[b] = (U_SUCCESS(e) && dst - out == 1) ? char16_t(out[0]) : kUndefined;
    }
    for (const auto& c : kCorrections) {
        if (c.codePage != codePage) continue;
        page->table[c.byte] = c.unicode;
        if (c.unicode != kUndefined) page->corrected[c.unicode] = c.byte;
    }
    ucnv_reset(cnv);
    OpenCodePage* result = page.get();
    cache.emplace(codePage, std::move(page));
    return result;
}

// UTF-8 through the converter, which rejects overlong forms and surrogates.
std::optional<std::u16string> Utf8ToUtf16(UConverter* cnv, std::string_view bytes, bool strict) {
    std::u16string out;
    ucnv_reset(cnv);
    const char* src = bytes.data();
    const char* end = bytes.data() + bytes.size();
    UChar buffer[256];
    while (true) {
        UChar* dst = buffer;
        UErrorCode e = U_ZERO_ERROR;
        ucnv_toUnicode(cnv, &dst, buffer + 256, &src, end, nullptr, true, &e);
        out.append(reinterpret_cast<const char16_t*>(buffer), size_t(dst - buffer));
        if (e == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_SUCCESS(e)) break;
        ucnv_reset(cnv);
        if (strict) return std::nullopt;
        out.push_back(0xFFFD);  // what the converter rejected; go on after it
        if (src >= end) break;
    }
    ucnv_reset(cnv);
    return out;
}

}  // namespace

uint32_t ResolveCodePage(uint32_t codePage) {
    if (codePage == 0) return kAnsiCodePage;
    if (codePage == 1) return kOemCodePage;
    return codePage;
}

bool IsValidCodePage(uint32_t codePage) { return Open(codePage) != nullptr; }

std::vector<uint32_t> InstalledCodePages() {
    std::vector<uint32_t> result;
    for (const auto& info : kCodePages)
        if (IsValidCodePage(info.number)) result.push_back(info.number);
    return result;
}

std::string CodePageName(uint32_t codePage) {
    codePage = ResolveCodePage(codePage);
    const CodePageInfo* info = FindInfo(codePage);
    if (!info || !IsValidCodePage(codePage)) return {};
    return std::to_string(codePage) + "  (" + info->description + ")";
}

std::optional<uint32_t> CodePageOfName(std::string_view name) {
    if (name.empty() || name.size() > 64) return std::nullopt;
    // ICU's alias table compares names without regard to case, blanks,
    // "-" and "_"; both sides go to their converter's canonical name.
    const std::string wanted(name);
    UErrorCode e = U_ZERO_ERROR;
    const char* canonical = ucnv_getAlias(wanted.c_str(), 0, &e);
    if (U_FAILURE(e) || !canonical) return std::nullopt;
    for (const auto& info : kCodePages) {
        UErrorCode f = U_ZERO_ERROR;
        const char* ours = ucnv_getAlias(info.icuName, 0, &f);
        if (U_SUCCESS(f) && ours && ucnv_compareNames(ours, canonical) == 0) return info.number;
    }
    return std::nullopt;
}

std::string LocaleCodeSet() {
    // A locale object of its own: the program's global locale stays "C".
    locale_t loc = newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (loc == locale_t(0)) return {};
    const char* set = nl_langinfo_l(CODESET, loc);
    std::string result = set ? set : "";
    freelocale(loc);
    return result;
}

bool IsLeadByte(uint32_t codePage, uint8_t byte) {
    OpenCodePage* page = Open(codePage);
    return page && page->leadBytes.test(byte);
}

std::optional<std::u16string> MultiByteToWide(uint32_t codePage, std::string_view bytes,
                                              bool strict) {
    OpenCodePage* page = Open(codePage);
    if (!page) return std::nullopt;
    if (ResolveCodePage(codePage) == kUtf8CodePage) return Utf8ToUtf16(page->converter.get(), bytes, strict);
    std::u16string out;
    out.reserve(bytes.size());
    UConverter* cnv = page->converter.get();
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t b = uint8_t(bytes[i]);
        char16_t c = kUndefined;
        size_t used = 1;
        if (page->leadBytes.test(b) && i + 1 < bytes.size()) {
            // A trail byte below 0x40 exists in no double-byte code page; it
            // is not swallowed with the broken lead byte.
            if (uint8_t(bytes[i + 1]) >= 0x40) {
                used = 2;
                const char* src = bytes.data() + i;
                UChar unit[4];
                UChar* dst = unit;
                UErrorCode e = U_ZERO_ERROR;
                ucnv_reset(cnv);
                ucnv_toUnicode(cnv, &dst, unit + 4, &src, src + 2, nullptr, true, &e);
                if (U_SUCCESS(e) && dst - unit == 1) c = char16_t(unit[0]);
            }
        } else if (!page->leadBytes.test(b)) {
            c = page->table[b];
        }
        if (c == kUndefined) {
            if (strict) return std::nullopt;
            c = 0xFFFD;
        }
        out.push_back(c);
        i += used;
    }
    return out;
}

std::optional<MultiByteResult> WideToMultiByte(uint32_t codePage, std::u16string_view text) {
    OpenCodePage* page = Open(codePage);
    if (!page) return std::nullopt;
    UConverter* cnv = page->converter.get();
    MultiByteResult result;
    size_t i = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        size_t units = 1;
        if (U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) units = 2;
        if (units == 1 && ResolveCodePage(codePage) != kUtf8CodePage) {
            if (IsControlByte(c)) {
                result.bytes.push_back(char(c));
                ++i;
                continue;
            }
            if (auto it = page->corrected.find(c); it != page->corrected.end()) {
                result.bytes.push_back(char(it->second));
                ++i;
                continue;
            }
        }
        // One character at a time, so that an unmapped one becomes "?"
        // without disturbing its neighbours.
        char out[16];
        char* dst = out;
        const UChar* src = reinterpret_cast<const UChar*>(text.data() + i);
        UErrorCode e = U_ZERO_ERROR;
        ucnv_reset(cnv);
        ucnv_fromUnicode(cnv, &dst, out + sizeof out, &src, src + units, nullptr, true, &e);
        if (U_SUCCESS(e) && dst > out) {
            result.bytes.append(out, size_t(dst - out));
        } else {
            result.bytes.push_back('?');
            result.usedDefault = true;
        }
        i += units;
    }
    ucnv_reset(cnv);
    return result;
}

}  // namespace qw::platform
