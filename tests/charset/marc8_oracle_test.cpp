// MARC-8 decoding agrees with yaz-iconv on a fixture of base characters,
// ANSEL letters and diacritics. Both sides are compared in the canonical
// decomposed form, since yaz writes base and marks where this program
// composes them into one code. One difference is deliberate and left out
// of the fixture: two or more marks above the base are recorded top first
// and composed inner first here, where yaz keeps them in recorded order.
#include <gtest/gtest.h>
#include <unicode/unorm2.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "charset/charset_state.h"
#include "charset/composition.h"
#include "charset/host_decoding.h"
#include "charset/text_conversion.h"
#include "table_dir.h"

namespace qw::charset {
namespace {

using testing::TableDir;

std::u16string Nfd(const std::u16string& s) {
    UErrorCode e = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&e);
    UChar out[256];
    int32_t n = unorm2_normalize(nfd, reinterpret_cast<const UChar*>(s.data()), int32_t(s.size()), out, 256, &e);
    return U_SUCCESS(e) ? std::u16string(reinterpret_cast<const char16_t*>(out), size_t(n)) : u"(error)";
}

// Base and marks of a code, with made-up codes taken apart.
std::u16string Expand(const CharsetState& state, char16_t c) {
    std::u16string parts = Decompose(state, c);
    if (parts.size() == 1) return parts;
    std::u16string out;
    for (char16_t p : parts) out += Expand(state, p);
    return out;
}

TEST(Marc8Oracle, DecodingAgreesWithYaz) {
    if (system("command -v yaz-iconv >/dev/null 2>&1") != 0) GTEST_SKIP() << "yaz-iconv (package yaz) is not installed";
    // MARC-8 texts: diacritics come before their base.
    const std::vector<std::string> lines = {
        "caf\xE2" "e",
        "\xA1\xB1\xA2\xB2\xA5\xB5\xA6\xB6\xC3\xB9\xC7",
        "\xE1" "a\xE3" "o\xE4n\xE8u\xE9" "c\xEA" "a\xF0" "c\xF1" "e",
        "\xE2\xA1",                  // acute over an ANSEL letter
        "\xF2" "e\xE2\xF2" "e",      // below, and acute with below
        "\xE5" "a\xE6" "g\xE7z\xEE" "o\xF2" "h\xF3u\xF4" "a\xF6" "d",
        "\xE8q",                     // no precomposed form
    };
    TableDir dir;
    dir.Copy("usmarc.uni");
    const auto input = dir.dir / "marc8.txt";
    {
        std::ofstream out(input, std::ios::binary);
        // yaz drops line ends, so the texts are joined with "|".
        for (const auto& l : lines) out << l << "|";
    }
    std::string cmd = "yaz-iconv -f marc8 -t utf8 " + input.string();
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string yaz;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) yaz.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0);
    std::vector<std::string> expected;
    std::stringstream s(yaz);
    for (std::string l; std::getline(s, l, '|');) expected.push_back(l);
    ASSERT_EQ(expected.size(), lines.size());

    CharsetState state = dir.State();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::u16string ours;
        for (char16_t c : DecodeHostText(state, lines[i], kUsmarc)) ours += Expand(state, c);
        EXPECT_EQ(Nfd(ours), Nfd(Utf8ToWide(expected[i]))) << "line " << i;
    }
}

}  // namespace
}  // namespace qw::charset
