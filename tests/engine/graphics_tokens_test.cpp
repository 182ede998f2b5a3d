// The graphics screen's sequences as the host sends them: the engine keeps
// whether it is shown and hands the picture and what acts on it to the
// program, which keeps the image.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace qw::engine::testing {
namespace {

const std::string kEnter = Esc("[?38h");
const std::string kRedColumn = Esc("Pq") + "#1;2;100;0;0#1~" + Esc("\\");

TEST(GraphicsTokens, EnteringClearsTheTextAndThePictureIsHandedOn) {
    EngineFixture f;
    f.Feed("text" + kEnter + kRedColumn);
    EXPECT_TRUE(f.s.graphicsShown);
    EXPECT_EQ(f.Row(1), "");
    const std::vector<Token> want = {Token::GRAPHICS_ENTER, Token::DCS_REQUEST};
    EXPECT_EQ(f.host.tokens, want);
    EXPECT_EQ(f.host.controlData, "#1;2;100;0;0#1~");
    EXPECT_EQ(f.host.stringEnds, 1);
}

TEST(GraphicsTokens, WhatActsOnTheImageAndWhatReturnsToTheText) {
    struct Case {
        const char* name;
        std::string after;  // sent after a picture
        bool shown;
        Token handed;       // the last token handed on
        std::string row1;
    };
    const Case cases[] = {
        {"clear", Esc("[2J"), true, Token::ERASE_SCREEN_ALL, ""},
        {"home", Esc("[5;7H"), true, Token::CURSOR_POSITION, ""},
        {"renditions", Esc("[1;31m"), true, Token::DCS_REQUEST, ""},
        {"character", "A", false, Token::DCS_REQUEST, "A"},
        {"line feed", "\n", false, Token::DCS_REQUEST, ""},
        {"carriage return after a move", Esc("[2B") + "\r", false, Token::DCS_REQUEST, ""},
        {"erasure", Esc("[K"), false, Token::DCS_REQUEST, ""},
        {"leave", Esc("[?38l"), false, Token::GRAPHICS_LEAVE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        f.Feed("ab" + kEnter + kRedColumn + c.after);
        EXPECT_EQ(f.s.graphicsShown, c.shown);
        ASSERT_FALSE(f.host.tokens.empty());
        EXPECT_EQ(f.host.tokens.back(), c.handed);
        EXPECT_EQ(f.Row(1), c.row1);
    }
}

TEST(GraphicsTokens, TheTextStaysUnderTheImageAndTextReturnsToIt) {
    EngineFixture f;
    f.Feed("kept" + Esc("[H") + kEnter);
    f.Feed("x" + kEnter + Esc("[2J") + Esc("[H"));  // the text is cleared on entering only
    EXPECT_TRUE(f.s.graphicsShown);
    f.Feed("Hi");
    EXPECT_FALSE(f.s.graphicsShown);
    EXPECT_EQ(f.Row(1), "Hi");
    EXPECT_EQ(f.CursorCol(), 3);
}

TEST(GraphicsTokens, TheStringEndsThePictureAndTheCharacterSetStays) {
    // Line drawing in G0 before the picture, text after it: the text is
    // written in the same set, and none of it is picture data.
    EngineFixture f;
    f.Feed(Esc("(0") + kEnter + Esc("Pq") + "#1;2;100;0;0#1~" + Esc("\\") + "qx");
    EXPECT_FALSE(f.s.graphicsShown);
    EXPECT_EQ(f.Row(1), "\u2500\u2502");
    EXPECT_EQ(f.host.controlData, "#1;2;100;0;0#1~");
    // 8-bit ST, CAN and an ESC that starts a sequence end it too.
    for (const std::string& end : {std::string("\x9c"), std::string("\x18"), Esc("[0m")}) {
        EngineFixture g;
        g.Feed(kEnter + Esc("Pq") + "#1" + end + "~");
        EXPECT_EQ(g.host.controlData, "#1");
        EXPECT_EQ(g.host.stringEnds, 1);
        EXPECT_EQ(g.Row(1), "~");
    }
}

TEST(GraphicsTokens, TodaysEncodersFormsAreHandedOnWhole) {
    // Parameters before q and raster attributes first, as encoders send
    // them, in pieces of every size.
    const std::string data = "\"1;1;12;6#0;2;0;0;0#5;2;0;100;0#5!12~";
    for (std::size_t chunk : {std::size_t(1), std::size_t(7), SIZE_MAX}) {
        EngineFixture f;
        f.Feed(kEnter + Esc("P0;1;0q") + data + Esc("\\"), chunk);
        EXPECT_EQ(f.host.controlData, data) << chunk;
        EXPECT_TRUE(f.s.graphicsShown);
    }
}

}  // namespace
}  // namespace qw::engine::testing
