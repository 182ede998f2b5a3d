#pragma once
// The Print Wizard: collects the start of a job for the desktop printer as
// lines, then works out what the job is (a printer language, PostScript or
// text) and, for text, its page length, longest line and orientation.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "print/page_setup.h"

namespace qw::print {

inline constexpr std::size_t kWizardLines = 700;
// A line that never ends is broken here so that the collection stays bounded.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

enum class WizardStage { kIdle, kCollecting, kAnalysed };

struct WizardBuffer {
    WizardStage stage = WizardStage::kIdle;
    // Each entry is a line up to and including its LF, or a form feed alone.
    // The last entry is still being filled while `lastOpen`.
    std::vector<std::string> entries;
    bool lastOpen = false;
    std::size_t firstLine = 0;    // where printable content starts (after leading markup)
    std::size_t firstOffset = 0;

    std::size_t Complete() const { return entries.size() - (lastOpen ? 1 : 0); }
    void Clear() { *this = WizardBuffer{}; }
};

// Collects text; returns how many bytes were taken. Fewer than all means the
// 700th line is complete: analyse and print, then pass the rest on.
std::size_t CollectText(WizardBuffer& buffer, std::string_view text);

enum class StreamKind { kText, kPrinterLanguage, kPostScript };

struct WizardOptions {
    bool guessLinage = true;
    bool miniPages = false;
    bool utf8 = false;            // lines hold UTF-8
    bool markup = false;          // the job starts with a document tag of the print markup
    bool continuousPaper = false; // the paper source is a tractor or continuous form
    int topOffsetDots = 0;        // the printer's unprintable top
    PageSetup setup;
    std::string languageLevelName = "Spooler";  // the level for printer-language streams
};

struct WizardAnalysis {
    StreamKind kind = StreamKind::kText;
    int formFeeds = 0;
    int formFeedPage = 0;    // the largest number of lines before or between form feeds; 0 unknown
    int longestLine = 0;     // columns
    int pageLength = 0;      // lines; 0 unknown
    bool landscape = false;  // AUTO chose landscape for the line length
    double miniPageInches = 0;  // a paper length for a short job on continuous paper; 0 none
    std::vector<std::string> debug;
};

WizardAnalysis AnalyseCollection(const WizardBuffer& buffer, const WizardOptions& options);

// The first collected line starts with a document tag of the print markup.
bool StartsWithDocumentTag(const WizardBuffer& buffer);

// The longest line in columns from the first printable position: CR starts
// the count again, TAB goes to the next tab stop, BS steps back, and with
// UTF-8 each sequence is one column. With markup, tags take no room and an
// entity is one column.
int LongestLine(const WizardBuffer& buffer, bool utf8, bool markup = false);

// Leading entries of only CR, LF, FF and blanks up to and including the first
// form feed: the count of entries to skip, 0 when there is no such page.
std::size_t WastedFirstPage(const std::vector<std::string>& entries);

}  // namespace qw::print
