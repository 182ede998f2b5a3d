#include "settings/settings_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "settings/password.h"
#include "settings_fixture.h"

namespace qw::settings {
namespace {

std::string LineOf(const std::string& dump, std::string_view name) {
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        if (line.find(std::string(" ") + std::string(name) + " ") != std::string::npos) return line;
    return {};
}

TEST(SettingsDump, OneLinePerFieldWithItsValue) {
    Record r = Defaults();
    Set(r, kHostName, "h\"x\x01");
    Set(r, kPassword, ScramblePassword("secret", {1, 2, 3, 4}));
    std::string dump = DumpRecord(r);
    struct Case {
        const char* name;
        const char* line;
    } cases[] = {
        {"Parity", "   0 Parity 'e' (101)"},
        {"Baud", "   5 Baud 19200"},
        {"TerminalType", " 137 TerminalType \"VT220\""},
        {"PrintFontSize", " 174 PrintFontSize 12 (84 00 00 00 00 40)"},
        {"PrintLeftMargin", " 186 PrintLeftMargin 0 (00 00 00 00 00 00)"},
        {"HostName", " 607 HostName \"h\\\"x\\x01\""},
        {"WindowRectNarrow", "1010 WindowRectNarrow 8000 8000 8000 8000"},
        {"HostCodePage", "3421 HostCodePage 1252 (0x000004E4)"},
        {"TabStops", "4974 TabStops 09 11 19 21 29 31 39 41 49 51 ... 0 x 240"},
        {"Password", "2011 Password [set, 10 bytes, not shown]"},
    };
    for (const auto& c : cases) EXPECT_EQ(LineOf(dump, c.name), c.line);
    EXPECT_EQ(dump.find("secret"), std::string::npos);
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), long(std::size(kRows)));
    EXPECT_EQ(LineOf(DumpRecord(r, 3985), "ModemName"), "3985 ModemName -");
}

// The defdump tool: --new writes the defaults as a save would, and the
// listing of that file is the listing of the defaults.
TEST(SettingsDump, DefdumpWritesAndListsDefaults) {
    testing::ScratchDirs t;
    std::string tool = std::string(QW_BINARY_DIR) + "/tools/defdump/defdump";
    std::string file = t.work + "/d.def";
    ASSERT_EQ(std::system((tool + " --new " + file).c_str()), 0);
    EXPECT_EQ(testing::ReadBytes(file), testing::ToBytes(Defaults()));
    EXPECT_NE(std::system((tool + " --new " + file + " 2>/dev/null").c_str()), 0);  // exists

    auto run = [&](const std::string& args) {
        std::string out;
        if (FILE* p = popen((tool + " " + args).c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
            pclose(p);
        }
        return out;
    };
    EXPECT_EQ(run(file), DumpRecord(Defaults()));
    EXPECT_EQ(run("--defaults"), DumpRecord(Defaults()));
    testing::WriteBytes(t.work + "/x.txt", std::vector<uint8_t>(500, 'x'));
    EXPECT_NE(std::system((tool + " " + t.work + "/x.txt 2>/dev/null").c_str()), 0);
}

}  // namespace
}  // namespace qw::settings
