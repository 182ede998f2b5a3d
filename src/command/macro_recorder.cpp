#include "command/macro_recorder.h"
#include "command/text.h"

#include "command/command_table.h"

namespace qw::command {
namespace {

const std::string kFunctionKey("\0@", 2);

bool EndsWithUpper(const std::string& buffer, std::string_view tail) {
    return buffer.size() >= tail.size() && AsciiUpper(buffer.substr(buffer.size() - tail.size())) == tail;
}

std::string KeyBytes(uint16_t key) {
    if (key < 256) return std::string(1, char(key));
    return std::string(1, '\0') + char(key - 256);
}

}  // namespace

void MacroRecorder::AppendKey(uint16_t code) {
    if (!recording_) return;
    if (code == 13) {
        buffer_ += '|';
    } else if (code == '#' || code == '{' || code == '|' || code == '~') {
        buffer_ += '~';
        buffer_ += char(code);
    } else if (code < 256) {
        buffer_ += char(code);
    } else if (code == kKeyAltF) {
        buffer_ += kFunctionKey;
    } else {
        buffer_ += '\0';
        buffer_ += char(code - 256);
    }
}

void MacroRecorder::AppendCommand(std::string_view command) {
    if (!recording_ || AsciiUpper(command) == "RECORD OFF") return;
    size_t blank = command.find(' ');
    const CommandEntry* e = LookupWord(AsciiUpper(command.substr(0, blank)));
    if (e && (e->action == Action::kPassword || e->action == Action::kPasswordS)) return;
    buffer_ += kFunctionKey;
    buffer_ += command;
    buffer_ += '|';
}

void MacroRecorder::AppendFunctionKey() {
    if (recording_) buffer_ += kFunctionKey;
}

void MacroRecorder::Start() {
    recording_ = true;
    buffer_.clear();
}

void MacroRecorder::Cancel() {
    recording_ = false;
    buffer_.clear();
}

std::string MacroRecorder::StopForPrompt() {
    recording_ = false;
    std::string tail = kFunctionKey + "RECORD OFF|";
    if (EndsWithUpper(buffer_, tail)) buffer_.resize(buffer_.size() - tail.size());
    std::string out;
    out.swap(buffer_);
    return out;
}

std::string MacroRecorder::StopForKey(uint16_t key) {
    recording_ = false;
    std::string keyTail = KeyBytes(key) + "|";
    std::string command = kFunctionKey + "RECORD ";
    if (buffer_.size() >= keyTail.size() + command.size() &&
        buffer_.compare(buffer_.size() - keyTail.size(), keyTail.size(), keyTail) == 0 &&
        AsciiUpper(buffer_.substr(buffer_.size() - keyTail.size() - command.size(), command.size())) ==
            AsciiUpper(command))
        buffer_.resize(buffer_.size() - keyTail.size() - command.size());
    std::string out;
    out.swap(buffer_);
    return out;
}

}  // namespace qw::command
