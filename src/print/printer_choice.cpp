#include "print/printer_choice.h"

#include <vector>

#include "text/case.h"

namespace qw::print {
namespace {

namespace st = settings;

void DialogError(PrintState& s, int code, const char* text) {
    std::string message = "Printer dialog error " + std::to_string(code) + ": " + text;
    s.debug.Add(message, true);
    if (s.services.dialogs) s.services.dialogs->Message(kMessageCaption, message);
}

bool IsDefaultWord(std::string_view name) {
    return text::EqualsAsciiUpper(name, "DEFAULT");
}

}  // namespace

bool ChoosePrinter(PrintState& s, std::optional<std::string_view> name) {
    std::string chosen;
    if (!name) {
        std::vector<std::string> printers = s.services.desktop ? s.services.desktop->Printers() : std::vector<std::string>{};
        if (printers.empty()) {
            DialogError(s, kNoPrintersDefined, "No printers are defined on the system");
            return false;
        }
        int pick = s.services.dialogs ? s.services.dialogs->ChooseFromList(kPrinterSetupTitle, printers) : -1;
        if (pick < 0) return false;
        chosen = printers[std::size_t(pick)];
    } else if (!IsDefaultWord(*name)) {
        chosen = std::string(*name);
    }
    CloseJob(s, false);
    st::Set(*s.record, st::kDefaultPrinter, chosen.empty());
    st::Set(*s.record, st::kChosenPrinter, chosen.empty() ? "" : "WINSPOOL," + chosen);
    return true;
}

bool ChooseSpoolerPrinter(PrintState& s) {
    std::vector<std::string> items{kSameAsHigh};
    if (s.services.spooler)
        for (auto& p : s.services.spooler->Printers()) items.push_back(p);
    int pick = s.services.dialogs ? s.services.dialogs->ChooseFromList(kSpoolerSetupTitle, items) : -1;
    if (pick < 0) return false;
    CloseJob(s, false);
    st::Set(*s.record, st::kSpooler, pick == 0 ? std::string(kSameAsHigh) : items[std::size_t(pick)]);
    return true;
}

void TurnOffPrinterDebug(PrintState& s) {
    s.debug.enabled = false;
    st::Set(*s.record, st::kDebugPrinting, false);
}

}  // namespace qw::print
