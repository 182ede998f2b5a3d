// Every byte, and every double-byte pair, of each Windows code page the
// program offers decodes as Python's codecs say, apart from the deliberate
// differences listed below.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "charset/byte_tables.h"
#include "charset/charset_state.h"
#include "charset/host_decoding.h"
#include "charset/host_encoding.h"
#include "platform/codepage.h"

namespace qw::charset {
namespace {

std::string PythonCodec(uint32_t cp) {
    static const std::map<uint32_t, std::string> names = {
        {20127, "ascii"},       {20866, "koi8_r"},      {21866, "koi8_u"},       {10000, "mac_roman"},
        {10006, "mac_greek"},   {10007, "mac_cyrillic"}, {10029, "mac_latin2"},  {10081, "mac_turkish"},
        {28591, "latin_1"},     {28592, "iso8859_2"},   {28593, "iso8859_3"},    {28594, "iso8859_4"},
        {28595, "iso8859_5"},   {28596, "iso8859_6"},   {28597, "iso8859_7"},    {28598, "iso8859_8"},
        {28599, "iso8859_9"},   {28603, "iso8859_13"},  {28605, "iso8859_15"},
    };
    auto it = names.find(cp);
    return it != names.end() ? it->second : "cp" + std::to_string(cp);
}

struct Oracle {
    std::vector<char16_t> single;               // 256
    std::vector<std::vector<char16_t>> pairs;   // lead 0x80-0xFF, each 256; empty for single-byte
};

std::map<uint32_t, Oracle> RunOracle(const std::vector<uint32_t>& pages) {
    std::string cmd = "python3 " QW_SOURCE_DIR "/tests/charset/code_page_oracle.py";
    for (uint32_t cp : pages) cmd += " " + std::to_string(cp) + "=" + PythonCodec(cp);
    std::map<uint32_t, Oracle> result;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return result;
    std::string text;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    if (pclose(pipe) != 0) return {};
    std::istringstream in(text);
    std::string word;
    Oracle* current = nullptr;
    auto readLine = [&](std::vector<char16_t>& into) {
        for (int i = 0; i < 256; ++i) {
            in >> word;
            into.push_back(char16_t(std::stoul(word, nullptr, 16)));
        }
    };
    while (in >> word) {
        if (word == "CP") {
            in >> word;
            current = &result[uint32_t(std::stoul(word))];
            readLine(current->single);
        } else if (word == "PAIRS" && current) {
            current->pairs.resize(128);
            for (auto& line : current->pairs) readLine(line);
        }
    }
    return result;
}

// Where the program follows the Windows tables (as ICU carries them) and
// Python's codecs do not:
//  - bytes 0x80-0x9F that Windows maps to the C1 control of the same value;
//  - bytes and user-defined (EUDC) areas that Windows maps into the
//    private-use area, and lead bytes whose pairs are all such (or none:
//    the lead bytes 932 reserves);
//  - the euro sign at 0x80 of 936 and ICU's U+00AA at 0xAA of 1253.
bool IsPrivateUse(char16_t c) { return c >= 0xE000 && c <= 0xF8FF; }

bool DeliberateByte(uint32_t cp, unsigned b, char16_t ours, char16_t python) {
    if (python == 0xFFFF && b >= 0x80 && b <= 0x9F && ours == b) return true;
    if (IsPrivateUse(ours) && (cp == 874 || cp == 936 || cp == 949 || cp == 950)) return true;
    return (cp == 936 && b == 0x80 && ours == 0x20AC) || (cp == 1253 && b == 0xAA && ours == 0xAA);
}

bool DeliberatePair(char16_t ours) { return IsPrivateUse(ours); }

bool DeliberateLead(CharsetState& state, uint32_t cp, unsigned lead) {
    for (unsigned trail = 0x40; trail < 0x100; ++trail) {
        DecodeResult r = DecodeHostChar(state, std::string{char(lead), char(trail)}, CharsetId(cp));
        if (r.code != 0xFFFF && !IsPrivateUse(r.code)) return false;
    }
    return true;
}

TEST(CodePageOracle, EveryByteAndPairDecodesAsPythonSays) {
    if (system("python3 -c 'import codecs' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    std::vector<uint32_t> pages;
    for (uint32_t cp : platform::InstalledCodePages())
        if (cp != platform::kUtf8CodePage) pages.push_back(cp);
    ASSERT_GE(pages.size(), 40u);
    auto oracle = RunOracle(pages);
    ASSERT_EQ(oracle.size(), pages.size()) << "Python lacks a codec";
    CharsetState state;
    for (uint32_t cp : pages) {
        const Oracle& o = oracle[cp];
        const ByteTable* table = CodePageTable(state, cp);
        ASSERT_NE(table, nullptr) << cp;
        int mismatches = 0;
        for (unsigned b = 0; b < 256 && mismatches < 8; ++b) {
            if ((*table)[b] == o.single[b] || DeliberateByte(cp, b, (*table)[b], o.single[b])) continue;
            ++mismatches;
            ADD_FAILURE() << "code page " << cp << " byte " << std::hex << b << ": ours " << int((*table)[b])
                          << ", Python " << int(o.single[b]);
        }
        for (unsigned lead = 0x80; lead < 0x100 && !o.pairs.empty() && mismatches < 8; ++lead) {
            bool pythonLead = false;
            for (char16_t c : o.pairs[lead - 0x80]) pythonLead |= c != 0xFFFF;
            pythonLead &= o.single[lead] == 0xFFFF;
            if (platform::IsLeadByte(cp, uint8_t(lead)) != pythonLead) {
                if (!pythonLead && DeliberateLead(state, cp, lead)) continue;
                ++mismatches;
                ADD_FAILURE() << "code page " << cp << " lead byte " << std::hex << lead << ": ours "
                              << platform::IsLeadByte(cp, uint8_t(lead));
                continue;
            }
            if (!pythonLead) continue;
            for (unsigned trail = 0x40; trail < 0x100 && mismatches < 8; ++trail) {
                std::string bytes = {char(lead), char(trail)};
                DecodeResult r = DecodeHostChar(state, bytes, CharsetId(cp));
                char16_t expected = o.pairs[lead - 0x80][trail];
                if (r.status == DecodeStatus::Complete && (r.code == expected || DeliberatePair(r.code))) continue;
                ++mismatches;
                ADD_FAILURE() << "code page " << cp << " pair " << std::hex << lead << " " << trail << ": ours "
                              << int(r.code) << ", Python " << int(expected);
            }
        }
    }
}

// The ISO 8859 sets through the translation files made at build time: every
// byte of the upper half decodes as Python's codec says and encodes back.
TEST(CodePageOracle, ShippedIsoTablesDecodeAsPythonSays) {
    if (system("python3 -c 'import codecs' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const struct {
        CharsetId set;
        uint32_t codePage;
    } parts[] = {{IsoPart(2), 28592}, {IsoPart(3), 28593}, {IsoPart(4), 28594},
                 {IsoPart(5), 28595}, {IsoPart(6), 28596}, {IsoPart(7), 28597},
                 {IsoPart(8), 28598}, {IsoPart(9), 28599}, {kIso885915, 28605}};
    std::vector<uint32_t> pages;
    for (const auto& p : parts) pages.push_back(p.codePage);
    auto oracle = RunOracle(pages);
    ASSERT_EQ(oracle.size(), pages.size()) << "Python lacks a codec";
    CharsetState state;
    state.config.tableDirs = {QW_BINARY_DIR "/share/quillwin"};
    for (const auto& p : parts) {
        for (unsigned b = 0xA0; b < 0x100; ++b) {
            const std::string byte(1, char(b));
            DecodeResult r = DecodeHostChar(state, byte, p.set);
            ASSERT_EQ(r.status, DecodeStatus::Complete) << BuiltInTableFile(p.set);
            EXPECT_EQ(int(r.code), int(oracle[p.codePage].single[b]))
                << BuiltInTableFile(p.set) << " byte " << std::hex << b;
            if (r.code != 0xFFFF) {
                EXPECT_EQ(EncodeHostChar(state, r.code, p.set, false), byte);
            }
        }
    }
}

}  // namespace
}  // namespace qw::charset
