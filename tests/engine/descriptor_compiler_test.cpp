#include "descriptor_compiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/descriptor.h"

namespace {

using qw::descc::CompileDescriptor;

// A valid small descriptor; each case below appends rows or breaks a line.
std::string Header(const std::string& rows, int count, bool csi = true) {
    std::string s = "name T\ncsi_mode " + std::string(csi ? "1" : "0") + "\n";
    if (csi) s += "separator ;\ncontrol_strings [ P\n";
    s += "wrap_mode 2\nchar_attributes 1\nattr_masks 00 00 00 00 00 00 00\ng0 0\ng1 2\n"
         "eight_bit 1\nidentification ESC [ c\ntab_rule 1\nwidth_clear 0\n";
    const char* names[] = {"NUL", "^A", "^B", "^C", "^D", "^E", "^F", "^G", "^H", "^I", "^J",
                           "^K", "^L", "^M", "^N", "^O", "^P", "^Q", "^R", "^S", "^T", "^U",
                           "^V", "^W", "^X", "^Y", "^Z", "ESC", "^\\", "^]", "^^", "^_"};
    for (int i = 0; i < 32; ++i)
        s += std::string("control ") + names[i] + (i == 27 || i == 24 ? " SEQUENCE\n" : " IGNORE\n");
    s += "sequences " + std::to_string(count) + "\n" + rows;
    return s;
}

std::vector<std::string> Errors(const std::string& text) {
    std::vector<std::string> errors;
    CompileDescriptor(text, "t.desc", errors);
    return errors;
}

TEST(DescriptorCompiler, AcceptsAValidDescriptor) {
    auto e = Errors(Header("CURSOR_UP csi 1 1 ESC [ A\nSAVE_CURSOR none 0 0 ESC 7\n", 2));
    EXPECT_TRUE(e.empty()) << e[0];
}

TEST(DescriptorCompiler, ReportsEachFault) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"row count", Header("CURSOR_UP csi 1 1 ESC [ A\n", 2), "declares 2 rows, 1 given"},
        {"pattern length", Header("IGNORE fixed 0 0 ESC [ ? 1 0 0 0 0 h\n", 1), "pattern length 9 (must be 1 to 8)"},
        {"unknown token", Header("CURSOR_SIDEWAYS none 0 0 ESC 7\n", 1), "unknown token CURSOR_SIDEWAYS"},
        {"unknown type", Header("CURSOR_UP hex 1 1 ESC [ A\n", 1), "unknown parameter type \"hex\""},
        {"none with parameters", Header("SAVE_CURSOR none 2 0 ESC 7\n", 1), "type none takes no parameters"},
        {"binary without count", Header("DESIGNATE_G0 binary 0 0 ESC (\n", 1), "count of at least 1"},
        {"too many parameters", Header("SGR csi 17 0 ESC [ m\n", 1), "more than 16 parameters"},
        {"omitted outside csi", Header("SAVE_CURSOR none 0 omitted ESC 7\n", 1), "offset of csi rows only"},
        {"unknown byte", Header("SAVE_CURSOR none 0 0 ESC SEVEN\n", 1), "unknown pattern byte \"SEVEN\""},
        {"no final byte", Header("IGNORE fixed 0 0 ESC [ 1 ;\n", 1), "without a final byte"},
        {"prefix row shadows", Header("ERASE_SCREEN_START none 0 0 ESC [ 1 J\nIGNORE fixed 0 0 ESC [ 1 2 J\n", 2),
         "row ESC [ 1 2 J can never match: row ESC [ 1 J"},
        {"list row shadows", Header("PRIVATE_MODE_SET csi 10 0 ESC [ ? h\nMOUSE_ON fixed 0 0 ESC [ ? 1 0 0 0 h\n", 2),
         "can never match"},
        {"duplicate row", Header("IDENTIFY none 0 0 ESC Z\nRESET none 0 0 ESC Z\n", 2), "can never match"},
        {"shorter escape first", Header("IGNORE binary 1 0 ESC #\nSCREEN_ALIGNMENT none 0 0 ESC # 8\n", 2),
         "can never match"},
        {"control byte", Header("IGNORE none 0 0 ^G x\n", 1), "^G is a single-byte control"},
        {"missing control", "name T\ncsi_mode 0\nwrap_mode 0\nchar_attributes 0\nattr_masks 00 00 00 00 00 00 00\n"
                            "g0 0\ng1 0\neight_bit 0\nidentification\ntab_rule 0\nwidth_clear 0\nsequences 0\n",
         "no control token for NUL"},
        {"unknown item", "colour 1\n" + Header("", 0), "unknown item colour"},
    };
    for (const Case& c : cases) {
        auto e = Errors(c.text);
        ASSERT_FALSE(e.empty()) << c.what;
        bool found = false;
        for (const auto& m : e) found |= m.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": got " << e[0];
    }
}

TEST(DescriptorCompiler, OrderedRowsAreNotShadowed) {
    // The specific rows come before the general ones, as the ANSI table has them.
    auto e = Errors(Header("MOUSE_ON fixed 0 0 ESC [ ? 1 0 0 0 h\nPRIVATE_MODE_SET csi 10 0 ESC [ ? h\n"
                           "SCREEN_ALIGNMENT none 0 0 ESC # 8\nIGNORE binary 1 0 ESC #\n"
                           "SCO_REVERSE_FG csi 2 1 ESC [ = H\nCURSOR_POSITION csi 2 1 ESC [ H\n", 6));
    EXPECT_TRUE(e.empty()) << e[0];
}

TEST(DescriptorCompiler, ShippedDescriptorsCheck) {
    for (const char* file : {"vt220.desc"}) {
        std::ifstream in(std::string(QW_SOURCE_DIR) + "/src/engine/descriptors/" + file);
        ASSERT_TRUE(in) << file;
        std::stringstream ss;
        ss << in.rdbuf();
        std::vector<std::string> errors;
        auto d = CompileDescriptor(ss.str(), file, errors);
        EXPECT_TRUE(errors.empty()) << errors[0];
        // What was compiled is what the engine links.
        const qw::engine::TerminalDescriptor* linked = qw::engine::FindDescriptor(d.name);
        ASSERT_NE(linked, nullptr);
        EXPECT_EQ(linked->sequences.size(), d.rows.size());
    }
}

}  // namespace
