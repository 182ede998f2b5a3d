#pragma once
// Text windows beside the terminal window ("AUX Debug"): one per title,
// made on the first line, read-only, keeping the last lines.
#include <string_view>

class QWidget;

namespace qw::platform::qt {

void AppendTextWindow(QWidget* owner, std::string_view title, std::string_view line);

}  // namespace qw::platform::qt
