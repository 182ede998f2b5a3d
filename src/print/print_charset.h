#pragma once
// The character sets of printing: how passthrough bytes are decoded for the
// desktop printer (PASSTHRU-CP), and how printer text that is not UTF-8 is
// read for drawing (the printer font's character set).
#include <functional>
#include <string>
#include <string_view>

#include "charset/charset_state.h"
#include "settings/settings_record.h"

namespace qw::print {

// Host bytes to UTF-8 through the passthrough character set, keeping a
// character cut between two calls; empty when no set is chosen, the printer
// is not the desktop printer or the Print Wizard is off. `state` must outlive
// the function.
std::function<std::string(std::string_view)> PassthroughDecoder(charset::CharsetState& state,
                                                                 const settings::Record& record);

// Printer text as Unicode: the OEM code page for a printer font with the OEM
// character set, else the ANSI code page.
std::function<std::u16string(std::string_view)> PrinterTextDecoder(const settings::Record& record);

}  // namespace qw::print
