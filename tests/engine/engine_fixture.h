#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/interpreter.h"
#include "engine/screen_text.h"
#include "platform/headless/headless_display.h"

namespace qw::engine::testing {

class ListedReplies final : public ReplySink {
public:
    bool SendReply(std::string_view bytes) override {
        list.emplace_back(bytes);
        return true;
    }
    std::vector<std::string> list;
};

// Records the tokens handed to other parts of the program.
class RecordedHostFunctions final : public HostFunctions {
public:
    void HostToken(Interpreter&, Token t, const ScanMatch&, std::span<const uint8_t> text) override {
        tokens.push_back(t);
        texts.emplace_back(text.begin(), text.end());
    }
    void ControlStringData(Interpreter&, std::span<const uint8_t> data) override {
        controlData.append(data.begin(), data.end());
    }
    void ControlStringEnd(Interpreter&) override { ++stringEnds; }
    void Bell(Interpreter&, int) override { ++bells; }
    std::vector<Token> tokens;
    std::vector<std::string> texts;
    std::string controlData;
    int stringEnds = 0;
    int bells = 0;
};

// A fresh 80x24 screen with an interpreter of the given type.
struct EngineFixture {
    platform::HeadlessDisplay display;
    Screen s;
    Interpreter in;
    ListedReplies replies;
    RecordedHostFunctions host;

    explicit EngineFixture(std::string_view type = "VT220", int rows = 24) {
        s.sink = &display;
        s.config.jumpScroll = 0;
        InitScreenMemory(s, 0, rows);
        InitInterpreter(in, s, nullptr, &replies, &host);
        SelectTerminalType(in, type, true);
    }
    // Feeds bytes through the receive step, `chunk` bytes at a time.
    void Feed(std::string_view bytes, std::size_t chunk = SIZE_MAX) {
        MemoryInput input(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                   bytes.size()),
                          chunk);
        in.input = &input;
        while (!input.Done() || !in.giveBack.empty()) {
            ReceiveStep(in);
            if (in.waitMatched && !input.Done()) in.waitMatched = false;
        }
        in.input = nullptr;
    }
    std::string Row(int row) const { return ScreenRowText(s, row); }
    uint16_t Attr(int row, int col) const { return CellAt(s, row, col).attr; }
    int CursorRow() const { return s.term.cursorRow; }
    int CursorCol() const { return s.term.cursorCol; }
    // Everything a replay shows: rows, cursor, replies.
    std::string Snapshot() const {
        std::string out;
        for (int r = 1; r <= s.buf.rows; ++r) out += ScreenRowText(s, r) + "|" + ScreenRowAttributes(s, r) + "\n";
        out += "cursor " + std::to_string(CursorRow()) + " " + std::to_string(CursorCol()) + "\n";
        for (const std::string& r : replies.list) out += "reply " + r + "\n";
        return out;
    }
};

inline std::string Esc(std::string_view rest) { return "\x1b" + std::string(rest); }

}  // namespace qw::engine::testing
