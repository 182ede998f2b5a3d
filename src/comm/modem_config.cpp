#include "comm/modem_config.h"

#include <algorithm>
#include <charconv>

#include "platform/dialogs.h"
#include "text/case.h"

namespace qw::comm {
namespace {

// The block: its size, our mark, the dial method, the rate word at offset
// 24 (where every form of the block keeps the port speed), and the init
// string with its length. Little-endian, as the settings file is.
constexpr uint8_t kMark[4] = {'Q', 'W', 'M', '1'};
constexpr size_t kMethodAt = 8, kRateAt = 24, kInitAt = 28;
constexpr uint32_t kMinRate = 50, kMaxRate = 4000000;

uint32_t ReadU32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void WriteU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

bool Printable(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char ch) { return ch >= 32 && ch < 127; });
}

constexpr const char* kTitle = "Modem Configuration";
const std::vector<std::string> kMethodNames = {"The modem's own", "Tone", "Pulse"};
constexpr DialMethod kMethods[] = {DialMethod::kModemDefault, DialMethod::kTone, DialMethod::kPulse};

}  // namespace

std::vector<std::string> ListModems(const PortMap& map, const std::vector<std::string>& present,
                                    const std::string& named) {
    std::vector<std::string> names;
    for (const auto& [name, path] : map.entries)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    auto listed = [&](const std::string& path) {
        return std::find(names.begin(), names.end(), path) != names.end() ||
               std::any_of(map.entries.begin(), map.entries.end(), [&](const auto& e) { return e.second == path; });
    };
    for (const auto& path : present)
        if (!listed(path)) names.push_back(path);
    if (!named.empty() && named.front() == '/' && !listed(named)) names.push_back(named);
    return names;
}

ModemList ModemListOf(const std::vector<std::string>& modems, const std::string& setting) {
    ModemList list{modems, modems.empty() ? -1 : 0};
    if (setting.empty()) return list;
    const std::string up = text::AsciiUpper(setting);
    for (size_t i = 0; i < list.items.size(); ++i)
        if (list.items[i] == setting || (list.items[i].front() != '/' && list.items[i] == up)) {
            list.selected = int(i);
            return list;
        }
    list.items.push_back(setting);
    list.selected = int(list.items.size() - 1);
    return list;
}

bool StoreModemChoice(const ModemList& list, int index, settings::Record& record) {
    if (index < 0 || size_t(index) >= list.items.size()) return false;
    return settings::Set(record, settings::kModemName, list.items[size_t(index)]);
}

ModemConfig ModemConfigOf(std::span<const uint8_t> block) {
    ModemConfig config;
    if (block.size() < kInitAt + 1) return config;
    const uint32_t size = ReadU32(block, 0);
    if (size == 0 || size > block.size()) return config;
    // A rate no serial driver makes is no port speed.
    if (size >= kRateAt + 4) {
        const uint32_t rate = ReadU32(block, kRateAt);
        if (rate >= kMinRate && rate <= kMaxRate) config.portSpeed = rate;
    }
    if (size < kInitAt + 1 || !std::equal(std::begin(kMark), std::end(kMark), block.begin() + 4)) return config;
    const uint8_t method = block[kMethodAt];
    if (method == uint8_t(DialMethod::kTone) || method == uint8_t(DialMethod::kPulse)) config.method = DialMethod(method);
    const size_t n = block[kInitAt];
    if (n == 0 || n > kModemInitMax || kInitAt + 1 + n > size) return config;
    std::string init(block.begin() + kInitAt + 1, block.begin() + kInitAt + 1 + n);
    if (Printable(init)) config.init = init;
    return config;
}

std::optional<std::vector<uint8_t>> ModemConfigBlock(const ModemConfig& config) {
    const size_t size = kInitAt + 1 + config.init.size();
    if (config.init.size() > kModemInitMax || size > settings::kModemConfig.size) return std::nullopt;
    std::vector<uint8_t> b(size, 0);
    WriteU32(b, 0, uint32_t(size));
    std::copy(std::begin(kMark), std::end(kMark), b.begin() + 4);
    b[kMethodAt] = uint8_t(config.method);
    WriteU32(b, kRateAt, config.portSpeed);
    b[kInitAt] = uint8_t(config.init.size());
    std::copy(config.init.begin(), config.init.end(), b.begin() + kInitAt + 1);
    return b;
}

std::string DialPrefix(const ModemConfig& config) {
    std::string cmd = "ATD";
    if (config.method != DialMethod::kModemDefault) cmd += char(config.method);
    return cmd;
}

bool ConfigureModem(platform::Dialogs& dialogs, const std::string& modemName, settings::Record& record) {
    ModemConfig config = ModemConfigOf(settings::Get(record, settings::kModemConfig));
    const std::string title = modemName.empty() ? std::string(kTitle) : std::string(kTitle) + ": " + modemName;

    auto init = dialogs.AskText(title, "Initialisation string:", config.init);
    if (!init) return false;
    std::string initText = *init;
    while (!initText.empty() && initText.back() == ' ') initText.pop_back();
    if (initText.empty()) initText = ModemConfig{}.init;
    if (initText.size() > kModemInitMax || !Printable(initText)) {
        dialogs.Message(title, "The initialisation string is at most 60 printable characters.");
        return false;
    }

    platform::ListChoice choice;
    choice.caption = title;
    choice.text = {"Dial by:"};
    choice.items = kMethodNames;
    choice.selected = int(std::find(std::begin(kMethods), std::end(kMethods), config.method) - std::begin(kMethods));
    const int method = dialogs.Choose(choice);
    if (method < 0 || size_t(method) >= std::size(kMethods)) return false;

    auto speed = dialogs.AskText(title, "Port speed (0: the serial line's own):", std::to_string(config.portSpeed));
    if (!speed) return false;
    uint32_t rate = 0;
    auto [end, ec] = std::from_chars(speed->data(), speed->data() + speed->size(), rate);
    if (ec != std::errc() || end != speed->data() + speed->size() || (rate != 0 && (rate < kMinRate || rate > kMaxRate))) {
        dialogs.Message(title, "The port speed is 0 or a rate from 50 to 4000000.");
        return false;
    }

    ModemConfig chosen{initText, kMethods[method], rate};
    auto block = ModemConfigBlock(chosen);
    if (!block) return false;
    auto field = settings::Mutable(record, settings::kModemConfig);
    std::fill(field.begin(), field.end(), uint8_t(0));
    std::copy(block->begin(), block->end(), field.begin());
    return true;
}

}  // namespace qw::comm
