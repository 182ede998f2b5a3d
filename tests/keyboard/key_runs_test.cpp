#include "keyboard/key_runs.h"

#include <gtest/gtest.h>

namespace qw::keyboard {
namespace {

using Bytes = std::vector<uint8_t>;
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::string Drain(KeyRuns& runs, const KeyMap& map) {
    std::string out;
    for (int i = 0; i < 100 && RunRunning(runs); ++i) {
        const RunItem item = NextFromRun(runs, map, true);
        if (item.kind == RunItemKind::kCharacter) out += static_cast<char>(item.value);
    }
    return out;
}

TEST(KeyRuns, PushedRunReturnsToTheOneItInterrupted) {
    KeyMap map;
    Define(map, 315, B("ab"), false, KeyLayer::kUser);
    Define(map, 316, B("xy"), false, KeyLayer::kUser);
    KeyRuns runs;
    StartRun(runs, map, 315, false);
    EXPECT_EQ(NextFromRun(runs, map, true).value, 'a');
    StartRun(runs, map, 316, true);  // CALL from inside the first run
    EXPECT_EQ(runs.stack.size(), 2u);
    EXPECT_EQ(Drain(runs, map), "xyb");
    EXPECT_FALSE(AnyRunActive(runs));
    EXPECT_EQ(runs.stack.size(), 1u);
    StartRun(runs, map, 999, true);  // no definition: nothing happens
    EXPECT_FALSE(AnyRunActive(runs));
}

TEST(KeyRuns, ErrorKeyTakesOverEveryRun) {
    KeyMap map;
    Define(map, 315, B("ab"), false, KeyLayer::kUser);
    Define(map, 316, B("xy"), false, KeyLayer::kUser);
    Define(map, 317, B("E"), false, KeyLayer::kUser);
    KeyRuns runs;
    EXPECT_FALSE(DivertToErrorKey(runs, map));
    runs.errorKey = 318;  // not defined
    EXPECT_FALSE(DivertToErrorKey(runs, map));
    runs.errorKey = 317;
    StartRun(runs, map, 315, false);
    StartRun(runs, map, 316, true);
    EXPECT_TRUE(DivertToErrorKey(runs, map));
    EXPECT_EQ(Drain(runs, map), "E");
}

TEST(KeyRuns, ReplacedDefinitionMidRunEndsSafely) {
    KeyMap map;
    Define(map, 315, B("abcdef"), false, KeyLayer::kUser);
    KeyRuns runs;
    StartRun(runs, map, 315, false);
    NextFromRun(runs, map, true);
    NextFromRun(runs, map, true);
    NextFromRun(runs, map, true);
    Define(map, 315, B("z"), false, KeyLayer::kUser);  // READ or DEFINE while it runs
    EXPECT_EQ(Drain(runs, map), "");
    Define(map, 315, {}, false, KeyLayer::kUser);
    StartRun(runs, map, 315, false);
    EXPECT_FALSE(AnyRunActive(runs));
}

TEST(KeyRuns, LocalActionsAndUtf8) {
    KeyMap map;
    Define(map, 315, Bytes{'{', 'A', 0x00, 0x48, '}', 0xC3, 0xA9, '{', 'q'}, true, KeyLayer::kUser);
    KeyRuns runs;
    StartRun(runs, map, 315, false);
    RunItem local = NextFromRun(runs, map, true);
    EXPECT_EQ(local.kind, RunItemKind::kLocal);
    EXPECT_EQ(local.keys, (std::vector<KeyCode>{'A', 328}));
    RunItem e = NextFromRun(runs, map, true);
    EXPECT_EQ(e.kind, RunItemKind::kUnicode);
    EXPECT_EQ(e.value, 0xE9u);
    // An unclosed brace runs to the end; readers that allow no local action skip it.
    EXPECT_EQ(NextFromRun(runs, map, false).kind, RunItemKind::kNothing);
    EXPECT_FALSE(AnyRunActive(runs));
    EXPECT_TRUE(runs.keyboardReady);
}

}  // namespace
}  // namespace qw::keyboard
