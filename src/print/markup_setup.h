#pragma once
// The page values in the markup at the head of a job (PAGESIZE, BODY, the
// WIDTH of any tag, META): read before the Print Wizard lays the job out.
#include <string>
#include <vector>

#include "print/markup_values.h"
#include "print/page_setup.h"
#include "print/print_wizard.h"

namespace qw::print {

// The units of bare lengths while the head is read.
struct MarkupUnits {
    int dotsPerInch = 120;
    int imageDotsPerInch = 120;
};

// Applies the page attributes of one tag to the setup.
void ApplyPageTag(const Tag& tag, MarkupUnits& units, PageSetup& setup);

// Reads the tags before the first printable character of the collected job
// into the setup, and moves the buffer's first printable position past them.
void ReadLeadingMarkup(WizardBuffer& buffer, PageSetup& setup);

// Text without its tags, entities as their characters, as ISO 8859-1 bytes
// ("?" for characters beyond it): for a printer that prints the text itself.
std::string PlainTextOfMarkup(std::u16string_view text);

}  // namespace qw::print
