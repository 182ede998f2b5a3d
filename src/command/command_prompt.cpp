#include "command/command_prompt.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qw::command {

bool RegionMarker::Key(uint16_t code, int cols, int rows, bool& accepted) {
    int& c = cornerCol[active];
    int& r = cornerRow[active];
    switch (code) {
        case keys::kLeft: c = std::max(1, c - 1); break;
        case keys::kRight: c = std::min(cols, c + 1); break;
        case keys::kUp: r = std::max(1, r - 1); break;
        case keys::kDown: r = std::min(rows, r + 1); break;
        case keys::kHome: c = 1; break;
        case keys::kEnd: c = cols; break;
        case keys::kPgUp: r = 1; break;
        case keys::kPgDn: r = rows; break;
        case keys::kF7: active ^= 1; break;
        case keys::kReturn: accepted = true; return true;
        case keys::kEsc: accepted = false; return true;
        default: break;
    }
    return false;
}

std::string RegionMarker::Text() const {
    int x1 = std::min(cornerCol[0], cornerCol[1]), x2 = std::max(cornerCol[0], cornerCol[1]);
    int y1 = std::min(cornerRow[0], cornerRow[1]), y2 = std::max(cornerRow[0], cornerRow[1]);
    return std::to_string(x1) + " " + std::to_string(x2) + " " + std::to_string(y1) + " " + std::to_string(y2);
}

CommandPrompt::CommandPrompt(Interpreter& interp, PromptView& view, bool insertMode)
    : interp_(interp), view_(view), insertMode_(insertMode) {}

void CommandPrompt::Open() {
    int width = view_.Columns() - int(std::string(kFunctionPrompt).size());
    editors_.emplace_back(width, editors_.empty() ? insertMode_ : editors_.back().InsertMode());
    Draw();
}

void CommandPrompt::Draw() {
    if (marker_) {
        view_.ShowPromptLine("Use arrows to move corners, F7 to swap corners, ESC, or RETURN", "", 0, false);
        int x1 = std::min(marker_->cornerCol[0], marker_->cornerCol[1]);
        int x2 = std::max(marker_->cornerCol[0], marker_->cornerCol[1]);
        int y1 = std::min(marker_->cornerRow[0], marker_->cornerRow[1]);
        int y2 = std::max(marker_->cornerRow[0], marker_->cornerRow[1]);
        view_.HighlightRegion(x1, x2, y1, y2);
        return;
    }
    const LineEditor& e = editors_.back();
    std::string visible;
    for (size_t i = e.ViewStart(); i < e.Text().size(); ++i) {
        unsigned char c = static_cast<unsigned char>(e.Text()[i]);
        visible += c == 0 ? '^' : char(c);
    }
    int cursorCol = int(std::string(kFunctionPrompt).size() + (e.Cursor() - e.ViewStart())) + 1;
    view_.ShowPromptLine(kFunctionPrompt, visible, cursorCol, e.InsertMode());
}

bool CommandPrompt::Key(uint16_t code) {
    if (editors_.empty()) return false;
    if (marker_) {
        bool accepted = false;
        if (marker_->Key(code, view_.Columns(), view_.Rows(), accepted)) {
            std::string region = marker_->Text();
            marker_.reset();
            view_.HighlightRegion(0, 0, 0, 0);
            LineEditor& e = editors_.back();
            if (accepted) {
                bool needBlank = e.Cursor() > 0 && e.Text()[e.Cursor() - 1] != ' ';
                e.Insert((needBlank ? " " : "") + region);
            }
        }
        Draw();
        return true;
    }
    switch (editors_.back().Key(code)) {
        case LineEditor::Result::kEditing: break;
        case LineEditor::Result::kDone: Finish(false); return IsOpen();
        case LineEditor::Result::kEscaped: Finish(true); return IsOpen();
        case LineEditor::Result::kNestedPrompt: Open(); return true;
        case LineEditor::Result::kMarkRegion:
            marker_ = std::make_unique<RegionMarker>(view_.Columns(), view_.Rows());
            break;
        case LineEditor::Result::kShowIndex:
            if (showIndex) showIndex();
            break;
    }
    Draw();
    return true;
}

void CommandPrompt::Finish(bool escaped) {
    LineEditor done = editors_.back();
    editors_.pop_back();
    std::string line = escaped ? std::string() : done.Text();
    interp_.Execute(line, done.CapturedKey(), Source::kUser);
    const CommandState& st = interp_.State();
    if (editors_.empty()) {
        view_.EndPrompt();
        interp_.ReportIfFailed();
        return;
    }
    // A nested prompt: its reply goes into the outer line.
    if (st.result == kResultDiverted) {
        editors_.clear();  // the error key took over: the outer line is abandoned
        view_.EndPrompt();
        return;
    }
    if (!st.ok) {
        interp_.User().Status("INVALID FUNCTION");
    } else {
        std::string reply = interp_.State().lineReply;
        interp_.State().lineReply.clear();
        editors_.back().Insert(reply);
    }
    Draw();
}

namespace {

void Put(std::string& line, int col, const std::string& text) {
    if (line.size() < size_t(col - 1 + text.size())) line.resize(col - 1 + text.size(), ' ');
    line.replace(col - 1, text.size(), text);
}

// Finds `word` after `after` in a line and highlights it.
void Mark(FunctionScreenText& t, int row, const std::string& item, const std::string& choice) {
    const std::string& line = t.lines[row - 1];
    size_t at = line.find(item);
    if (at == std::string::npos) return;
    size_t c = line.find(choice, at + item.size());
    if (c == std::string::npos) return;
    t.highlighted.push_back({row, int(c) + 1, int(choice.size())});
}

}  // namespace

FunctionScreenText BuildFunctionScreen(const settings::Record& rec, int columns, const FunctionScreenFacts& f) {
    FunctionScreenText t;
    t.lines = {
        "HELP SCREEN",
        "LOCAL FUNCTIONS     Printer             Log",
        "Calc      Keys      Stop      End       Defaults             Interpret",
        "Delete[/n] <filename>         Review    Printer-setup",
        "Dir <path>          Print [<text>]      Read <keyfile>       Rename <old> <new>",
        "Save <keyfile>      Type <filename>     Define x <text>      Help [<command>]",
        "OPERATING ENVIRONMENT",
        "                    Status line on/off                           Timeout <x>",
        "Scroll on/off       Sync on/off/fast              Screenmode",
        "Beep on/off/slow    Beep idle on/off    Color     Gauge on/off    Width 80/132",
        "Tab on/off          Tab character x     Tab nn",
        "FILE TRANSFER",
        "Monitor on/off                Keep[/n] [<x1> <x2> <y1> <y2>]",
        "Openi <filename>              Closei    Openo[/n] <filename>       Closeo",
        "Play NCR on/off               Pick <x1> <x2> <y1> <y2> <type>      Retransmit",
        "Transmit on/off     Capture on/long/off    Receive quiet on/off    Purge",
        "COMMUNICATION PARAMETERS",
        "Backspace nnn    Break                                      Term",
        "Baud <nnn>       Data bits 5/6/7/8   Stop bits 1/1.5/2      Parity even/odd/off",
        "Port             Delay <nnn>         Line delay <nnn>       IMOS/IRX/ITX/RMCOS/",
        "Lock on/off      Auto-LF on/off      Full dup/Half dup      UNIX/VRX/TTY",
        "Free memory =            Largest piece =            Received data =",
        "FOR A LIST OF SPECIAL KEYS, TYPE \"KEYS\"",
        "ENTER A FUNCTION, OR ENTER TO RETURN: ",
    };
    for (int row : {1, 7, 12, 17}) {
        std::string& l = t.lines[row - 1];
        if (int(l.size()) < columns) l.append(size_t(columns) - l.size(), '-');
    }
    Put(t.lines[0], 41, "QuillWin " + f.versionText);
    Put(t.lines[21], 15, "65520");
    Put(t.lines[21], 43, "65520");
    Put(t.lines[21], 68, std::to_string(f.receivedBytes));

    using namespace settings;
    auto onOff = [&](int row, const std::string& item, bool on) { Mark(t, row, item, on ? "on" : "off"); };
    onOff(8, "Status line", Get(rec, kStatusLine));
    onOff(9, "Scroll", Get(rec, kSmoothScroll));
    const char* sync[] = {"off", "on", "fast"};
    Mark(t, 9, "Sync", sync[std::min<int>(Get(rec, kSync), 2)]);
    const char* bell[] = {"off", "on", "slow"};
    Mark(t, 10, "Beep ", bell[std::min<int>(Get(rec, kBell), 2)]);
    onOff(10, "Beep idle", Get(rec, kBeepIdle));
    onOff(10, "Gauge", Get(rec, kColumnGauge));
    onOff(11, "Tab ", Get(rec, kTabsActive));
    onOff(16, "Receive quiet", Get(rec, kReceiveQuiet));
    onOff(21, "Lock", !Get(rec, kKeyboardLockDisabled));
    onOff(21, "Auto-LF", Get(rec, kAutoLineFeed));
    Mark(t, 21, "Full", Get(rec, kFullDuplex) ? "Full dup" : "Half dup");
    char parity = char(std::toupper(static_cast<unsigned char>(Get(rec, kParity))));
    Mark(t, 19, "Parity", parity == 'E' ? "even" : parity == 'O' ? "odd" : "off");
    Mark(t, 19, "Data bits", std::to_string(Get(rec, kDataBits)));

    auto replace = [&](int row, const std::string& placeholder, size_t from, const std::string& value) {
        std::string& l = t.lines[row - 1];
        size_t at = l.find(placeholder, from);
        if (at == std::string::npos || value.empty()) return;
        l.replace(at, placeholder.size(), value + std::string(placeholder.size() > value.size()
                                                                  ? placeholder.size() - value.size()
                                                                  : 0, ' '));
    };
    uint32_t baud = Get(rec, kBaud);
    if (baud == 1152 || baud == 1280 || baud == 2560) baud *= 100;
    replace(19, "<nnn>", 0, std::to_string(baud));
    replace(20, "<nnn>", 0, std::to_string(Get(rec, kCharDelay)));
    replace(20, "<nnn>", t.lines[19].find("Line delay"), std::to_string(Get(rec, kLineDelay)));
    replace(14, "<filename>", 0, f.inputFile);
    replace(14, "<filename>", t.lines[13].find("Openo"), f.outputFile);
    for (auto& l : t.lines)
        if (int(l.size()) > columns) l.resize(size_t(columns));
    return t;
}

bool FunctionScreenClosesAfter(Action a) {
    switch (a) {
        case Action::kColor: case Action::kDir: case Action::kDirS: case Action::kHelp:
        case Action::kInterpret: case Action::kKeys: case Action::kReview: case Action::kScreenmode:
        case Action::kType: case Action::kRun: case Action::kRunN: case Action::kWidth:
        case Action::kTerm: case Action::kInvoke:
            return true;
        default:
            return false;
    }
}

}  // namespace qw::command
