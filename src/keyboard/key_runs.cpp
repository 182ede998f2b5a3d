#include "keyboard/key_runs.h"

namespace qw::keyboard {

namespace {

// Length of a valid UTF-8 sequence starting at data[i], else 0.
size_t Utf8Length(const std::vector<uint8_t>& data, size_t i, uint32_t& cp) {
    const uint8_t b = data[i];
    size_t n;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (i + n > data.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((data[i + k] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (data[i + k] & 0x3F);
    }
    const uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < lowest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Decodes the item at `pos` of a definition; returns the position after it.
size_t Decode(const KeyDefinition& def, size_t pos, RunItem& item, bool& pause) {
    const auto& d = def.data;
    const uint8_t b = d[pos];
    item = RunItem{};
    pause = false;
    if (def.layer == KeyLayer::kHost) {
        item.kind = RunItemKind::kLiteral;
        item.value = b;
        return pos + 1;
    }
    switch (b) {
        case 0x00:
            if (pos + 1 >= d.size()) return pos + 1;  // a lone 0x00 at the end
            item.kind = RunItemKind::kKey;
            item.value = 256u + d[pos + 1];
            return pos + 2;
        case '|':
            item.kind = RunItemKind::kCharacter;
            item.value = key::kReturn;
            return pos + 1;
        case '~':
            item.kind = RunItemKind::kCharacter;
            if (pos + 1 >= d.size()) {
                item.value = '~';
                return pos + 1;
            }
            item.value = d[pos + 1];
            if (item.value == 0) item.kind = RunItemKind::kLiteral;
            return pos + 2;
        case '#':
            pause = true;
            return pos + 1;
        case '{': {
            item.kind = RunItemKind::kLocal;
            size_t p = pos + 1;
            while (p < d.size() && d[p] != '}') {
                if (d[p] == 0x00 && p + 1 < d.size()) {
                    item.keys.push_back(static_cast<KeyCode>(256 + d[p + 1]));
                    p += 2;
                } else {
                    item.keys.push_back(d[p]);
                    ++p;
                }
            }
            return p < d.size() ? p + 1 : p;
        }
        default:
            break;
    }
    if (b >= 0x80 && def.text) {
        uint32_t cp = 0;
        if (const size_t n = Utf8Length(d, pos, cp)) {
            item.kind = RunItemKind::kUnicode;
            item.value = cp;
            return pos + n;
        }
    }
    item.kind = RunItemKind::kCharacter;
    item.value = b;
    return pos + 1;
}

void EndTopRun(KeyRuns& runs) {
    if (runs.stack.size() > 1) {
        runs.stack.pop_back();
    } else {
        runs.stack.back() = KeyRun{};
    }
    runs.keyboardReady = true;
}

}  // namespace

const KeyRun& TopRun(const KeyRuns& runs) { return runs.stack.back(); }
bool RunRunning(const KeyRuns& runs) { return TopRun(runs).state == RunState::kRunning; }
bool RunPaused(const KeyRuns& runs) { return TopRun(runs).state == RunState::kPaused; }
bool AnyRunActive(const KeyRuns& runs) {
    for (const auto& r : runs.stack)
        if (r.state != RunState::kIdle) return true;
    return false;
}

void StartRun(KeyRuns& runs, const KeyMap& map, KeyCode code, bool push) {
    if (!IsDefined(map, code)) return;
    const KeyRun run{code, RunState::kRunning, 0};
    if (push && TopRun(runs).state != RunState::kIdle) {
        runs.stack.push_back(run);
    } else {
        runs.stack.back() = run;
    }
}

RunItem NextFromRun(KeyRuns& runs, const KeyMap& map, bool allowLocal) {
    RunItem item;
    KeyRun& top = runs.stack.back();
    if (top.state != RunState::kRunning) return item;
    const KeyDefinition* def = Fetch(map, top.code);
    if (!def || top.position >= def->data.size()) {
        EndTopRun(runs);
        return item;
    }
    bool pause = false;
    top.position = Decode(*def, top.position, item, pause);
    if (pause) top.state = RunState::kPaused;
    if (item.kind == RunItemKind::kLocal && !allowLocal) item = RunItem{};
    if (top.position >= def->data.size() && top.state == RunState::kRunning) EndTopRun(runs);
    return item;
}

RunItem PeekRun(const KeyRuns& runs, const KeyMap& map) {
    RunItem item;
    const KeyRun& top = runs.stack.back();
    if (top.state != RunState::kRunning) return item;
    const KeyDefinition* def = Fetch(map, top.code);
    if (!def || top.position >= def->data.size()) return item;
    bool pause = false;
    Decode(*def, top.position, item, pause);
    return item;
}

bool ResumeOnReturn(KeyRuns& runs) {
    KeyRun& top = runs.stack.back();
    if (top.state != RunState::kPaused) return false;
    top.state = RunState::kRunning;
    return true;
}

void DiscardRuns(KeyRuns& runs) {
    runs.stack.assign(1, KeyRun{});
    runs.keyboardReady = true;
}

bool DivertToErrorKey(KeyRuns& runs, const KeyMap& map) {
    if (runs.errorKey == 0 || !IsDefined(map, runs.errorKey)) return false;
    runs.stack.assign(1, KeyRun{});
    StartRun(runs, map, runs.errorKey, false);
    return true;
}

}  // namespace qw::keyboard
