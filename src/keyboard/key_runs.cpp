#include "keyboard/key_runs.h"

#include "text/utf8.h"

namespace qw::keyboard {

namespace {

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
        char32_t cp = 0;
        if (const size_t n = text::DecodeUtf8At(d, pos, cp)) {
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

void StartRun(KeyRuns& runs, const KeyMap& map, KeyCode code, bool push, bool forHost) {
    if (!IsDefined(map, code)) return;
    const KeyRun run{code, RunState::kRunning, 0, forHost};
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
