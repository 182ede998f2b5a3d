// Random host bytes, biased towards control sequences, must never crash the
// engine, hang it, or leave the cursor or margins outside the screen.
#include <gtest/gtest.h>

#include <random>

#include "engine_fixture.h"

namespace {

using qw::engine::testing::EngineFixture;

std::string RandomStream(std::mt19937& rng, size_t size) {
    static const char* pieces[] = {"\x1b[", "\x1b", "\x1bP", "\x1b]", ";", "?", "$", "\"", "'", "*",
                                   "\x9b", "\x90", "\x9c", "\x18", "\x1a", "\r\n", "\x1b(", "\x1b#"};
    std::string s;
    std::uniform_int_distribution<int> kind(0, 9), byte(0, 255), piece(0, int(std::size(pieces)) - 1),
        digits(0, 99999);
    while (s.size() < size) {
        switch (kind(rng)) {
        case 0: case 1: case 2: s += pieces[piece(rng)]; break;
        case 3: case 4: s += std::to_string(digits(rng)); break;
        case 5: s += char(byte(rng) % 32); break;
        case 6: s += char(64 + byte(rng) % 63); break;
        default: s += char(byte(rng)); break;
        }
    }
    return s;
}

TEST(InterpreterFuzz, RandomStreamsStayInBounds) {
    std::mt19937 rng(20261224);
    for (const char* type : {"VT220", "VT420", "QUILL", "SCOANSI", "AT386", "LINUX"}) {
        EngineFixture f(type);
        for (int round = 0; round < 8; ++round) {
            const std::string stream = RandomStream(rng, 16384);
            f.Feed(stream, size_t(1 + round * 37));
            const auto& t = f.s.term;
            ASSERT_GE(t.cursorRow, 1) << type;
            ASSERT_LE(t.cursorRow, f.s.buf.totalRows) << type;
            ASSERT_GE(t.cursorCol, 1) << type;
            ASSERT_LE(t.cursorCol, f.s.buf.lineLength + 1) << type;
            ASSERT_LE(t.topMargin, t.bottomMargin) << type;
            ASSERT_LE(t.bottomMargin, f.s.buf.rows) << type;
            ASSERT_LE(f.in.seqLen, qw::engine::kSequenceBufferSize) << type;
        }
    }
}

}  // namespace
