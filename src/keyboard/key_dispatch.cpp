#include "keyboard/key_dispatch.h"

#include <algorithm>

#include "text/utf8.h"
#include "platform/codepage.h"

namespace qw::keyboard {

namespace {

constexpr size_t kMaxBlock = 255;
constexpr size_t kMaxCommandLine = 255;

bool Send(KeyboardState& kb, std::span<const uint8_t> bytes) {
    if (bytes.empty()) return true;
    if (kb.transmitted) {
        kb.transmitted->append(bytes.begin(), bytes.end());
        return true;
    }
    return kb.services.send ? kb.services.send(bytes) : false;
}

bool SendByte(KeyboardState& kb, uint8_t b) { return Send(kb, std::span<const uint8_t>(&b, 1)); }

void Status(KeyboardState& kb, std::string_view text) {
    if (kb.services.status) kb.services.status(text);
}

TerminalKeys Terminal(const KeyboardState& kb) {
    TerminalKeys t = kb.services.terminal ? kb.services.terminal() : TerminalKeys{};
    t.layout = &kb.layout;
    return t;
}

std::vector<uint8_t> EncodeForHost(KeyboardState& kb, char32_t c) {
    if (kb.services.encodeForHost) return kb.services.encodeForHost(c);
    const std::string bytes = text::Utf8(c);
    return {bytes.begin(), bytes.end()};
}

// One character of the keyboard's code page (one byte, or a lead byte and
// its trail byte).
std::optional<char32_t> DecodeKeyboardBytes(const KeyboardState& kb, std::span<const uint8_t> bytes) {
    const auto wide = platform::MultiByteToWide(
        kb.config.keyboardCodePage, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        true);
    if (!wide || wide->empty()) return std::nullopt;
    const char16_t first = (*wide)[0];
    if (first >= 0xD800 && first <= 0xDBFF && wide->size() > 1)
        return 0x10000 + ((char32_t(first) - 0xD800) << 10) + ((*wide)[1] - 0xDC00);
    return first;
}

char32_t UpperCase(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    return c;
}

void ShowCommandLine(KeyboardState& kb) { Status(kb, std::string(kFunctionPrompt) + *kb.commandLine); }

void StartCommandLine(KeyboardState& kb) {
    kb.commandLine = std::string();
    ShowCommandLine(kb);
}

void ExecuteCommandLine(KeyboardState& kb) {
    std::string line = std::move(*kb.commandLine);
    kb.commandLine.reset();
    Status(kb, "");
    if (line.empty()) return;
    kb.runs.keyboardReady = false;
    const auto& run = TopRun(kb.runs).forHost ? kb.services.runHostCommand : kb.services.runCommand;
    const bool ready = run ? run(line) : true;
    if (ready) kb.runs.keyboardReady = true;
}

// DLE and two hexadecimal digits stand for a byte in the texts of WRITE,
// PRINTLINE and PRINTER-SETUP: the only control character a command keeps.
constexpr uint32_t kDle = 0x10;

// A key for the command line being collected.
void CommandLineKey(KeyboardState& kb, uint32_t item, bool unicode) {
    std::string& line = *kb.commandLine;
    if (!unicode && item == key::kReturn) {
        ExecuteCommandLine(kb);
        return;
    }
    if (!unicode && item == key::kEsc) {
        kb.commandLine.reset();
        Status(kb, "");
        return;
    }
    if (!unicode && (item == 8 || item == key::kBackspace)) {
        // Remove one character, with the continuation bytes of a UTF-8 one.
        line.resize(text::Utf8Boundary(line, line.empty() ? 0 : line.size() - 1));
    } else if (unicode || (item >= 32 && item < 127) || item == kDle) {
        const std::string bytes = text::Utf8(item);
        if (line.size() + bytes.size() <= kMaxCommandLine) line += bytes;
    }
    ShowCommandLine(kb);
}

void ShowLocal(KeyboardState& kb, const std::vector<KeyCode>& keys) {
    if (!kb.services.showLocally) return;
    const TerminalKeys terminal = Terminal(kb);
    for (KeyCode k : keys) {
        const auto seq = HostSequence(terminal, k);
        if (!seq.empty()) kb.services.showLocally(seq);
    }
}

// Sends a character typed on the keyboard (step 8 of the key path).
void SendCharacter(KeyboardState& kb, KeyCode code) {
    uint8_t b = static_cast<uint8_t>(code);
    if (b < 0x80 && kb.pendingCharacter.empty()) {
        if (kb.config.upperCase) b = static_cast<uint8_t>(UpperCase(b));
        SendByte(kb, b);
        return;
    }
    if (kb.config.keyboardUtf8) {
        if (b < 0x80 || (kb.pendingCharacter.empty() && text::Utf8SequenceLength(b) == 0) ||
            (!kb.pendingCharacter.empty() && !text::IsUtf8Trail(b))) {
            // Not part of a valid UTF-8 sequence: what was pending is dropped.
            kb.pendingCharacter.clear();
            if (b < 0x80) SendCharacter(kb, b);
            return;
        }
        kb.pendingCharacter.push_back(b);
        if (kb.pendingCharacter.size() < text::Utf8SequenceLength(kb.pendingCharacter[0])) return;
    } else {
        kb.pendingCharacter.push_back(b);
        if (kb.pendingCharacter.size() == 1 && platform::IsLeadByte(kb.config.keyboardCodePage, b)) {
            // A double-byte lead byte takes the next queued byte with it.
            const auto next = RingTake(kb.ring);
            if (!next) return;
            if (*next >= 256) {
                kb.pendingCharacter.clear();
                return;
            }
            kb.pendingCharacter.push_back(static_cast<uint8_t>(*next));
        }
        if (kb.pendingCharacter.size() == 1 && b == 0x80 && kb.config.euroByte != 0) {
            kb.pendingCharacter.clear();
            SendByte(kb, kb.config.euroByte);
            return;
        }
    }
    std::optional<char32_t> c;
    if (kb.config.keyboardUtf8) {
        char32_t u = 0;
        if (text::DecodeUtf8At(kb.pendingCharacter, 0, u) == kb.pendingCharacter.size()) c = u;
    } else {
        c = DecodeKeyboardBytes(kb, kb.pendingCharacter);
    }
    kb.pendingCharacter.clear();
    if (!c) return;
    if (*c == 0x20AC && kb.config.euroByte != 0) {
        SendByte(kb, kb.config.euroByte);
        return;
    }
    if (kb.config.upperCase) c = UpperCase(*c);
    Send(kb, EncodeForHost(kb, *c));
}

// The items of a running key definition (the main key path's reader).
void TransmitFromRun(KeyboardState& kb) {
    RunItem first = PeekRun(kb.runs, kb.map);
    // Plain characters below 128 (and host-layer bytes) go out as one block,
    // ending after a Return or before anything else.
    const bool plain = first.kind == RunItemKind::kCharacter && first.value < 128 &&
                       first.value != key::kTab;
    if (!kb.commandLine && (plain || first.kind == RunItemKind::kLiteral)) {
        std::vector<uint8_t> block;
        while (block.size() < kMaxBlock && RunRunning(kb.runs)) {
            const RunItem next = PeekRun(kb.runs, kb.map);
            if (next.kind != first.kind) break;
            if (plain && (next.value >= 128 || next.value == key::kTab)) break;
            NextFromRun(kb.runs, kb.map, true);
            block.push_back(static_cast<uint8_t>(next.value));
            if (plain && next.value == key::kReturn) break;
        }
        Send(kb, block);
        return;
    }
    const RunItem item = NextFromRun(kb.runs, kb.map, true);
    switch (item.kind) {
        case RunItemKind::kNothing:
            return;
        case RunItemKind::kLocal:
            ShowLocal(kb, item.keys);
            return;
        case RunItemKind::kLiteral:
            if (kb.commandLine) return;  // a NUL written as ~ has no place in a command
            SendByte(kb, static_cast<uint8_t>(item.value));
            return;
        case RunItemKind::kUnicode:
            if (kb.commandLine) {
                CommandLineKey(kb, item.value, true);
            } else {
                Send(kb, EncodeForHost(kb, item.value));
            }
            return;
        case RunItemKind::kCharacter:
            if (kb.commandLine) {
                CommandLineKey(kb, item.value, false);
            } else if (item.value >= 0x80) {
                // A definition without the text flag: a character of the
                // keyboard's code page, converted like a typed one.
                const uint8_t b = static_cast<uint8_t>(item.value);
                if (const auto c = DecodeKeyboardBytes(kb, std::span<const uint8_t>(&b, 1))) {
                    Send(kb, EncodeForHost(kb, *c));
                } else {
                    SendByte(kb, b);
                }
            } else {
                SendByte(kb, static_cast<uint8_t>(item.value));
            }
            return;
        case RunItemKind::kKey: {
            const KeyCode code = static_cast<KeyCode>(item.value);
            if (kb.commandLine) {
                CommandLineKey(kb, code, false);
                return;
            }
            if ((code == key::kF6 || code == key::kF4) && SystemKey(kb, code, true)) return;
            Send(kb, HostSequenceOf(kb, code));
            return;
        }
    }
}

void ReplayIfDefined(KeyboardState& kb, KeyCode code) {
    if (IsDefined(kb.map, code)) StartRun(kb.runs, kb.map, code, false);
}

// One key typed on the keyboard, taken from the ring.
void TransmitTyped(KeyboardState& kb, KeyCode code) {
    if (code == key::kReturn && ResumeOnReturn(kb.runs)) return;
    if (kb.commandLine) {
        CommandLineKey(kb, code, false);
        return;
    }
    if (kb.awaitingTransmitKey) {
        kb.awaitingTransmitKey = false;
        Status(kb, "");
        if (code >= 32 && code < 256) ReplayIfDefined(kb, code);
        return;
    }
    if (kb.services.builtInMapping) {
        if (auto seq = kb.services.builtInMapping(code)) {
            Send(kb, *seq);
            return;
        }
    }
    if ((code < 32 || code >= 256) && IsDefined(kb.map, code)) {
        StartRun(kb.runs, kb.map, code, false);
        return;
    }
    const TerminalKeys terminal = Terminal(kb);
    if (InKeyTable(terminal, code)) {
        Send(kb, HostSequence(terminal, code));
        return;
    }
    if (IsFunctionKey(key::kF3, code) && kb.services.function7900 && kb.services.function7900()) return;
    if (IsFunctionKey(key::kF1, code)) {
        if (auto next = RingTake(kb.ring)) {
            ReplayIfDefined(kb, *next);
        } else {
            kb.awaitingTransmitKey = true;
            Status(kb, kTransmitKeyPrompt);
        }
        return;
    }
    if (code >= 256) {
        Send(kb, HostSequence(terminal, code));
        return;
    }
    SendCharacter(kb, code);
}

}  // namespace

std::vector<uint8_t> HostSequenceOf(const KeyboardState& kb, KeyCode code) {
    return HostSequence(Terminal(kb), code);
}

bool IsInterruptKey(KeyCode code) { return IsFunctionKey(key::kF9, code) || code == key::kAltA; }

void FlushKeyboard(KeyboardState& kb) {
    DiscardRuns(kb.runs);
    RingClear(kb.ring);
    kb.pendingCharacter.clear();
    kb.awaitingTransmitKey = false;
    if (kb.commandLine) {
        kb.commandLine.reset();
        Status(kb, "");
    }
}

void MarkKeyboardReady(KeyboardState& kb) { kb.runs.keyboardReady = true; }

bool SystemKey(KeyboardState& kb, KeyCode code, bool fromDefinition) {
    if (kb.config.restricted && (!fromDefinition || !kb.config.allowFunctionsInKiosk)) return false;
    auto call = [](const std::function<void()>& f) {
        if (f) f();
    };
    if (IsFunctionKey(key::kF1, code)) {
        // Send defined key: back into the ring, where the key path handles it.
        return RingPut(kb.ring, code);
    }
    if (IsFunctionKey(key::kF4, code) || code == key::kAltU) {
        MarkKeyboardReady(kb);
        call(kb.services.unlock);
        return true;
    }
    if (IsFunctionKey(key::kF5, code) || code == key::kAltM) {
        if (kb.services.help) {
            kb.services.help();
        } else if (kb.services.runCommand) {
            kb.services.runCommand("HELP");
        }
        return true;
    }
    if (IsFunctionKey(key::kF6, code) || code == key::kAltF) {
        if (!fromDefinition && kb.services.openCommandPrompt) {
            kb.services.openCommandPrompt();
        } else {
            StartCommandLine(kb);
        }
        return true;
    }
    if (IsInterruptKey(code)) {
        FlushKeyboard(kb);
        call(kb.services.interrupt);
        return true;
    }
    if (IsFunctionKey(key::kF10, code) || code == key::kPause) {
        call(kb.services.sendBreak);
        RingClear(kb.ring);
        MarkKeyboardReady(kb);
        call(kb.services.unlock);
        return true;
    }
    return false;
}

bool PumpKey(KeyboardState& kb, KeyCode code, bool fromMainLoop) {
    if (code == 0) return false;
    if (kb.secretUntilReturn) {
        if (code == key::kReturn) {
            kb.secretUntilReturn = false;
            if (kb.services.recordPause) kb.services.recordPause();
        }
    } else if (kb.services.record && !kb.secretEntry) {
        kb.services.record(code);
    }
    if (code == 19 || code == 17) {
        if (code == 17) kb.hold = false;
        if (kb.services.flowControl && kb.services.flowControl(code)) return true;
    }
    if (code >= 256 && !IsDefined(kb.map, code) && !InKeyTable(Terminal(kb), code) &&
        (fromMainLoop || IsInterruptKey(code)) && SystemKey(kb, code, false))
        return true;
    return RingPut(kb.ring, code);
}

void PumpKeyWords(KeyboardState& kb, KeyTranslator& tr, bool fromMainLoop) {
    kb.capsLock = tr.capsLock;
    kb.numLock = tr.numLock;
    kb.scrollLock = tr.scrollLock;
    while (const auto code = ReadKey(tr)) PumpKey(kb, *code, fromMainLoop);
}

bool TransmitKeys(KeyboardState& kb) {
    if (RunRunning(kb.runs)) {
        if (!kb.runs.keyboardReady) return false;
        TransmitFromRun(kb);
        return true;
    }
    // A character whose bytes are still arriving waits for the rest.
    const auto code = RingTake(kb.ring);
    if (!code) return false;
    TransmitTyped(kb, *code);
    return true;
}

bool TransmitKeys(KeyboardState& kb, std::string& bytes) {
    std::string* outer = kb.transmitted;
    kb.transmitted = &bytes;
    bool done = TransmitKeys(kb);
    kb.transmitted = outer;
    return done;
}

std::optional<PromptKey> ReadPromptKey(KeyboardState& kb) {
    while (RunRunning(kb.runs)) {
        const RunItem item = NextFromRun(kb.runs, kb.map, true);
        switch (item.kind) {
            case RunItemKind::kNothing:
                continue;
            case RunItemKind::kLocal:
                ShowLocal(kb, item.keys);
                continue;
            case RunItemKind::kLiteral:
                if (item.value == 0) continue;
                return PromptKey{item.value, false, true};
            default:
                return PromptKey{item.value, item.kind == RunItemKind::kUnicode, true};
        }
    }
    const auto code = RingTake(kb.ring);
    if (!code) return std::nullopt;
    if (*code == key::kReturn && ResumeOnReturn(kb.runs)) return ReadPromptKey(kb);
    return PromptKey{*code, false, false};
}

std::optional<KeyCode> TakePlainKey(KeyboardState& kb) {
    while (const auto code = RingTake(kb.ring))
        if (*code < 256) return code;
    return std::nullopt;
}

bool IsHold(const KeyboardState& kb) { return kb.hold || (kb.config.scrollLockIsHold && kb.scrollLock); }

uint8_t KeyboardLights(const KeyboardState& kb) {
    return static_cast<uint8_t>((kb.capsLock ? 0x40 : 0) | (kb.numLock ? 0x20 : 0) |
                                (kb.scrollLock ? 0x10 : 0));
}

}  // namespace qw::keyboard
