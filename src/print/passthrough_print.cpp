#include "print/passthrough_print.h"

namespace qw::print {
namespace {

constexpr std::size_t kPrintAbove = 245;
constexpr std::size_t kIdlePrintAbove = 50;

void PrintBuffer(PrintState& s, PassthroughPrint& p, const PassthroughHooks& h) {
    if (p.buffer.empty()) return;
    std::string data;
    data.swap(p.buffer);
    if (p.suppressed) return;
    if (!PrintText(s, data, {bool(h.decode), true})) {
        p.suppressed = true;
        s.debug.Add(kSuppressingPrint, true);
        if (h.notice) h.notice(kSuppressingPrint);
    }
}

void AddData(PassthroughPrint& p, const PassthroughHooks& h, uint8_t b) {
    if (h.stands128 && b == *h.stands128) b = 0x80;
    char c = char(b);
    if (h.decode) p.buffer += h.decode(std::string_view(&c, 1));
    else p.buffer += c;
}

bool IsPrefixOfStop(const PassthroughPrint& p, std::string_view s) {
    for (const auto& stop : p.stops)
        if (stop.size() > s.size() && stop.compare(0, s.size(), s) == 0) return true;
    return false;
}

bool StartsAStop(const PassthroughPrint& p, char c) {
    for (const auto& stop : p.stops)
        if (stop[0] == c) return true;
    return false;
}

bool IsStop(const PassthroughPrint& p, std::string_view s) {
    for (const auto& stop : p.stops)
        if (stop == s) return true;
    return false;
}

void Finish(PrintState& s, PassthroughPrint& p, const PassthroughHooks& h) {
    PrintBuffer(s, p, h);
    p.active = false;
    p.held.clear();
    p.suppressed = false;
    s.passthroughActive = false;
}

// A data byte: a print macro key ends the print (false), anything else is
// buffered for the printer.
bool TakeData(PrintState& s, PassthroughPrint& p, const PassthroughHooks& h, uint8_t b) {
    if (h.printMacroKey > 0 && b >= 1 && b <= 6 && h.runKeyDefinition &&
        h.runKeyDefinition(h.printMacroKey + b - 1)) {
        Finish(s, p, h);
        return false;
    }
    AddData(p, h, b);
    if (p.buffer.size() > kPrintAbove) PrintBuffer(s, p, h);
    return true;
}

}  // namespace

void StartPassthrough(PrintState& s, PassthroughPrint& p, PassthroughMode mode, const StopSequences& stops) {
    p = PassthroughPrint{};
    p.active = true;
    s.passthroughActive = true;
    p.mode = mode;
    auto add = [&](const std::string& seq) {
        if (!seq.empty()) p.stops.push_back(seq.substr(0, kMaxHeldBytes));
    };
    switch (mode) {
        case PassthroughMode::kAutoPrint: add(stops.autoPrintOff); break;
        case PassthroughMode::kController: add(stops.controllerOff); break;
        case PassthroughMode::kDc4: break;
        case PassthroughMode::kEither:
            add(stops.autoPrintOff);
            add(stops.controllerOff);
            break;
    }
    // A type without the sequence still needs a way out.
    if (p.stops.empty()) p.stops.push_back("\x14");
    if (!JobOpen(s) && s.wizard.stage != WizardStage::kCollecting) SendPrintInitFile(s);
    if (s.services.status) s.services.status("Hit <alt-A> to abort PASSTHRU PRINT");
}

FeedResult FeedPassthrough(PrintState& s, PassthroughPrint& p, std::string_view bytes, bool moreWaiting,
                           const PassthroughHooks& h) {
    FeedResult r;
    if (!p.active) return r;
    while (r.consumed < bytes.size()) {
        uint8_t b = static_cast<uint8_t>(bytes[r.consumed++]);
        if (h.sevenBit) b &= 0x7F;
        if (p.held.empty() && !StartsAStop(p, char(b))) {
            if (!TakeData(s, p, h, b)) {
                r.finished = true;
                return r;
            }
            continue;
        }
        std::string cand = p.held + char(b);
        p.held.clear();
        // The longest tail of what is held that can still become (or is) a
        // stop sequence stays held; what comes before it is data.
        std::size_t k = 0;
        bool stopped = false;
        for (; k < cand.size(); ++k) {
            std::string_view tail = std::string_view(cand).substr(k);
            if (IsStop(p, tail)) {
                stopped = true;
                break;
            }
            if (IsPrefixOfStop(p, tail)) break;
        }
        for (std::size_t i = 0; i < k; ++i) {
            if (!TakeData(s, p, h, static_cast<uint8_t>(cand[i]))) {
                r.finished = true;
                return r;
            }
        }
        if (stopped) {
            Finish(s, p, h);
            r.finished = true;
            return r;
        }
        p.held = cand.substr(k);
    }
    if (!moreWaiting && p.buffer.size() > kIdlePrintAbove) PrintBuffer(s, p, h);
    return r;
}

void AbortPassthrough(PrintState& s, PassthroughPrint& p, const PassthroughHooks& h) {
    if (!p.active) return;
    p.buffer += p.held;
    Finish(s, p, h);
    s.debug.Add(kSuppressingPrint);
    if (h.notice) h.notice(kSuppressingPrint);
}

}  // namespace qw::print
