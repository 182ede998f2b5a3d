// The descriptors of the terminal families with fixed-prefix sequences, and
// the compiler's check of rows that an earlier row always takes first.
#include <gtest/gtest.h>

#include <sstream>

#include "descriptor_compiler.h"
#include "engine/descriptor.h"
#include "engine/tokens.h"

namespace {

using namespace qw::engine;

std::string Keys(const TerminalDescriptor& d, DefaultKey key) {
    for (const KeyDefault& k : d.keys)
        if (k.key == key) return std::string(reinterpret_cast<const char*>(k.bytes), k.length);
    return "(none)";
}

TEST(FamilyDescriptors, FieldsAndDefaultKeys) {
    struct Case {
        const char* name;
        int csi, charAttributes;
        uint8_t masks[7];
        int g0, g1, eightBit;
        const char* identification;
        int tabRule, widthClear;
        std::string home, up, down, del;
    } cases[] = {
        {"N7900", 0, 0, {0x01, 0x02, 0x10, 0x20, 0x04, 0, 0}, 0, 1, 0, "", 0, 0, "\x01", "\x1a", "\n", "\x7f"},
        {"VIEWPOINT", 0, 1, {0x40, 0x02, 0x04, 0x08, 0x01, 0, 0}, 3, 4, 1, "", 0, 0, "\x01", "\x1a", "\n", "\x7f"},
        {"WYSE60", 0, 0, {0x40, 0x02, 0x04, 0x08, 0x01, 0, 0}, 3, 6, 1, "60\r", 1, 1, "\x1e", "\x0b", "\n", "\x7f"},
        {"C332", 0, 0, {0x04, 0x40, 0x08, 0x00, 0x10, 0x02, 0}, 3, 12, 0, "", 2, 0, "\x1d", "\x0b", "\n", "\x7f"},
        {"TV965", 1, 1, {0x40, 0x02, 0x04, 0x08, 0x01, 0, 0}, 0, 2, 1, "TVS965 1.0\r", 1, 1, "\x1e", "\x0b", "\x16", "\x7f"},
        {"ibm3161", 0, 0, {0x08, 0x04, 0x01, 0x02, 0x10, 0, 0}, 3, 18, 1, "", 1, 1, "\x1bH", "\x1b" "A", "\x1b" "B", "\x1bQ"},
    };
    for (const Case& c : cases) {
        const TerminalDescriptor* d = FindDescriptor(c.name);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(d->csiMode, c.csi) << c.name;
        EXPECT_EQ(d->defaultWrapMode, 0) << c.name;
        EXPECT_EQ(d->charAttributes, c.charAttributes) << c.name;
        for (int j = 0; j < 7; ++j) EXPECT_EQ(d->attrMasks[j], c.masks[j]) << c.name << " mask " << j;
        EXPECT_EQ(d->g0, c.g0) << c.name;
        EXPECT_EQ(d->g1, c.g1) << c.name;
        EXPECT_EQ(d->eightBitData, c.eightBit) << c.name;
        EXPECT_EQ(d->identification, c.identification) << c.name;
        EXPECT_EQ(d->tabRule, c.tabRule) << c.name;
        EXPECT_EQ(d->widthClearRule, c.widthClear) << c.name;
        EXPECT_EQ(Keys(*d, DefaultKey::Home), c.home) << c.name;
        EXPECT_EQ(Keys(*d, DefaultKey::Up), c.up) << c.name;
        EXPECT_EQ(Keys(*d, DefaultKey::Down), c.down) << c.name;
        EXPECT_EQ(Keys(*d, DefaultKey::Delete), c.del) << c.name;
        EXPECT_EQ(d->controlTokens[27], kNotAControl) << c.name;  // ESC starts a sequence
    }
    const TerminalDescriptor* w = FindDescriptor("WYSE60");
    EXPECT_EQ(Keys(*w, DefaultKey::PageDown), "\x1bK");
    EXPECT_EQ(Keys(*w, DefaultKey::CtrlHome), "\x1b{");
    EXPECT_EQ(Keys(*FindDescriptor("C332"), DefaultKey::End), "\x1c");
    EXPECT_EQ(Keys(*FindDescriptor("ibm3161"), DefaultKey::BackTab), "\x1b" "2");
}

TEST(FamilyDescriptors, ControlMaps) {
    struct Case {
        const char* name;
        uint8_t byte;
        Token token;
    } cases[] = {
        {"N7900", 0x0b, Token(kNotAControl)}, {"N7900", 0x0c, Token::CLEAR_SCREEN},
        {"N7900", 0x15, Token::CURSOR_LEFT_WRAP}, {"VIEWPOINT", 0x0e, Token::WRITE_PROTECT_ON},
        {"VIEWPOINT", 0x1e, Token::HOST_COMMAND}, {"WYSE60", 0x0b, Token::CURSOR_UP_WRAP},
        {"WYSE60", 0x1e, Token::CURSOR_HOME}, {"WYSE60", 0x1f, Token::NEXT_LINE},
        {"WYSE60", 0x1a, Token::CLEAR_SCREEN}, {"C332", 0x0e, Token::SHIFT_OUT},
        {"C332", 0x09, Token::FIELD_TAB}, {"TV965", 0x16, Token::LINE_FEED},
        {"TV965", 0x05, Token::ANSWERBACK}, {"ibm3161", 0x08, Token::CURSOR_LEFT_ROW_WRAP},
        {"ibm3161", 0x0c, Token::LINE_FEED}, {"ibm3161", 0x10, Token(kNotAControl)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindDescriptor(c.name)->controlTokens[c.byte], uint16_t(c.token))
            << c.name << " byte " << int(c.byte);
}

// A small descriptor of fixed prefixes; the cases add rows.
std::string Prefixes(const std::string& rows, int count) {
    std::string s = "name T\ncsi_mode 0\nseparator ;\nwrap_mode 0\nchar_attributes 1\n"
                    "attr_masks 00 00 00 00 00 00 00\ng0 0\ng1 2\neight_bit 1\nidentification\n"
                    "tab_rule 0\nwidth_clear 0\n";
    for (int i = 0; i < 32; ++i) {
        std::string name = i == 0 ? "NUL" : i == 27 ? "ESC" : std::string("^") + char('@' + i);
        s += "control " + name + (i == 27 ? " SEQUENCE\n" : " IGNORE\n");
    }
    return s + "sequences " + std::to_string(count) + "\n" + rows;
}

std::vector<std::string> Errors(const std::string& text) {
    std::vector<std::string> errors;
    qw::descc::CompileDescriptor(text, "t.desc", errors);
    return errors;
}

TEST(FamilyDescriptors, ShadowedRowsAreReported) {
    struct Case {
        const char* what;
        std::string rows;
        bool shadowed;
    } cases[] = {
        {"text rows with other terminators", "HOST_STATUS_TEXT text 1 0 ESC f ^Y\nHOST_STATUS_TEXT text 1 0 ESC f ^M\n", false},
        {"text rows with the same terminator", "HOST_STATUS_TEXT text 1 0 ESC f ^M\nSET_TITLE text 1 0 ESC f ^M\n", true},
        {"a row within a text row's prefix", "HOST_STATUS_TEXT text 1 0 ESC f ^M\nIGNORE none 0 0 ESC f x\n", true},
        {"numbered modes before a fixed mode", "C332_MODE_SET csi 2 0 ESC [ ? h\nCOLUMNS_132 none 0 0 ESC [ ? 3 h\n", true},
        {"a fixed mode before numbered modes", "COLUMNS_132 none 0 0 ESC [ ? 3 h\nC332_MODE_SET csi 2 0 ESC [ ? h\n", false},
        {"a lone ESC before ESC x", "ESC_GRAPHIC binary 1 0 ESC\nCURSOR_HOME none 0 0 ESC {\n", true},
        {"a lone ESC after ESC x", "CURSOR_HOME none 0 0 ESC {\nESC_GRAPHIC binary 1 0 ESC\n", false},
        {"a short row before a longer one", "IGNORE binary 1 0 ESC e\nIBM_COMPAT_ON none 0 0 ESC e 0\n", true},
        {"a longer row before a short one", "IBM_COMPAT_ON none 0 0 ESC e 0\nIGNORE binary 1 0 ESC e\n", false},
    };
    for (const Case& c : cases) {
        const auto e = Errors(Prefixes(c.rows, 2));
        bool found = false;
        for (const std::string& m : e) found = found || m.find("can never match") != std::string::npos;
        EXPECT_EQ(found, c.shadowed) << c.what << (e.empty() ? "" : ": " + e[0]);
    }
}

TEST(FamilyDescriptors, GeneratedCommentsEndBeforeABackslash) {
    std::vector<std::string> errors;
    auto d = qw::descc::CompileDescriptor(
        Prefixes("IGNORE none 0 0 ESC \\\nCURSOR_HOME none 0 0 ESC {\n", 2), "t.desc", errors);
    ASSERT_TRUE(errors.empty()) << errors[0];
    std::istringstream out(qw::descc::EmitTables({d}));
    std::string line;
    int rowLines = 0;
    while (std::getline(out, line)) {
        EXPECT_TRUE(line.empty() || line.back() != '\\') << line;  // would carry the comment onto the next row
        rowLines += line.find("ParamType(") != std::string::npos;
    }
    EXPECT_EQ(rowLines, 2);
}

}  // namespace
