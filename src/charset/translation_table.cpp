#include "charset/translation_table.h"

#include <algorithm>
#include <cctype>

#include "charset/charset_state.h"
#include "platform/files.h"

namespace qw::charset {
namespace {

// Translation files are small; anything bigger is not one.
constexpr size_t kMaxFileBytes = 16u << 20;
constexpr size_t kMaxSizeHint = 1u << 16;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Leading hexadecimal digits after an optional "0x"; trailing characters
// that are not digits are ignored, as they always were.
std::optional<uint32_t> ParseHex(std::string_view s) {
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    uint64_t v = 0;
    size_t digits = 0;
    for (char c : s) {
        int d = std::isdigit((unsigned char)c) ? c - '0'
                : (c >= 'a' && c <= 'f')       ? c - 'a' + 10
                : (c >= 'A' && c <= 'F')       ? c - 'A' + 10
                                               : -1;
        if (d < 0) break;
        v = v * 16 + uint64_t(d);
        if (v > 0xFFFFFFFFu) return std::nullopt;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return uint32_t(v);
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A table is named by a plain file name: a name from a command or the host
// never reaches another folder.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

std::optional<TranslationTable> ReadTableFile(const CharsetState& state, const std::string& fileName) {
    if (!IsPlainFileName(fileName)) return std::nullopt;
    for (const auto& dir : state.config.tableDirs) {
        auto path = platform::FindFile(platform::JoinPath(dir, fileName));
        if (!path) continue;
        auto bytes = platform::ReadFile(*path);
        if (!bytes || bytes->size() > kMaxFileBytes) return std::nullopt;
        return ParseTranslationTable(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    }
    return std::nullopt;
}

std::optional<TranslationTable> ReadOrReport(const CharsetState& state, const std::string& fileName) {
    std::optional<TranslationTable> table = ReadTableFile(state, fileName);
    if (!table && state.tableMissing) state.tableMissing(fileName);
    return table;
}

const TranslationTable* NamedTable(CharsetState& state, std::optional<LoadedTable>& slot,
                                   const std::string& name) {
    if (name.empty()) return nullptr;
    if (!slot || slot->name != name) slot = LoadedTable{name, ReadOrReport(state, name + ".uni")};
    return slot->table ? &*slot->table : nullptr;
}

}  // namespace

TranslationTable ParseTranslationTable(std::string_view text) {
    TranslationTable table;
    bool sawCount = false;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty()) continue;
        if (!sawCount) {
            sawCount = true;
            size_t hint = 100;
            if (std::all_of(line.begin(), line.end(), [](char c) { return std::isdigit((unsigned char)c); }) &&
                line.size() < 8)
                hint = std::stoul(std::string(line));
            table.entries.reserve(std::min(hint, kMaxSizeHint));
            continue;
        }
        auto fields = Fields(line);
        if (fields.size() < 2) continue;
        auto host = ParseHex(fields[0]);
        auto unicode = ParseHex(fields[1]);
        if (!host || !unicode || *host > 0xFFFFFF || *unicode > 0xFFFF) continue;
        table.entries.push_back({*host, char16_t(*unicode)});
    }
    // Files are usually in host order already; a stable sort keeps the
    // first of equal host codes first.
    std::stable_sort(table.entries.begin(), table.entries.end(),
                     [](const TranslationEntry& a, const TranslationEntry& b) { return a.host < b.host; });
    for (const auto& e : table.entries) {
        if (e.host > 0xFF && e.host <= 0xFFFF) table.leadBytes.set(e.host >> 8);
        table.hostOf.emplace(e.unicode, e.host);
    }
    return table;
}

char16_t TableLookup(const TranslationTable& table, uint32_t host) {
    auto it = std::lower_bound(table.entries.begin(), table.entries.end(), host,
                               [](const TranslationEntry& e, uint32_t h) { return e.host < h; });
    return it != table.entries.end() && it->host == host ? it->unicode : kNoCharacter;
}

std::optional<uint32_t> TableHostCode(const TranslationTable& table, char16_t unicode) {
    auto it = table.hostOf.find(unicode);
    if (it == table.hostOf.end()) return std::nullopt;
    return it->second;
}

const TranslationTable* LoadTable(CharsetState& state, const std::string& fileName) {
    auto it = state.tables.find(fileName);
    if (it == state.tables.end()) it = state.tables.emplace(fileName, ReadOrReport(state, fileName)).first;
    return it->second ? &*it->second : nullptr;
}

const TranslationTable* ScreenTable(CharsetState& state) {
    return NamedTable(state, state.screenTable, state.config.screenTableName);
}

const TranslationTable* PrinterTable(CharsetState& state) {
    return NamedTable(state, state.printerTable, state.config.printerTableName);
}

bool TableFileExists(const CharsetState& state, const std::string& name) {
    if (!IsPlainFileName(name + ".uni")) return false;
    for (const auto& dir : state.config.tableDirs)
        if (platform::FindFile(platform::JoinPath(dir, name + ".uni"))) return true;
    return false;
}

}  // namespace qw::charset
