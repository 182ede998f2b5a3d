#include "print/printer_debug.h"

namespace qw::print {

void PrinterDebug::Add(std::string_view line, bool always) {
    if (!enabled && !always) return;
    text.append(line);
    if (line.size() < 2 || line.substr(line.size() - 2) != "\r\n") text.append("\r\n");
    if (text.size() > limit) {
        std::size_t cut = text.find("\r\n", text.size() - limit);
        text.erase(0, cut == std::string::npos ? text.size() - limit : cut + 2);
    }
}

}  // namespace qw::print
