#pragma once
// A paste in progress: a private copy of the clipboard's text, handed to the
// transmit step one line at a time so a long paste never floods the link in
// one piece and the line-end rules apply to each line as if it were typed.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace qw::display {

// The longest piece one step sends.
inline constexpr size_t kPasteLineBytes = 255;

// ESC [ 200 ~ and ESC [ 201 ~: what frames a paste for a host that asked for
// bracketed paste (ESC [ ? 2004 h).
inline constexpr std::string_view kBracketedPasteStart = "\x1b[200~";
inline constexpr std::string_view kBracketedPasteEnd = "\x1b[201~";

class PasteBuffer {
public:
    struct Line {
        std::string bytes;   // in the host character set, without the line end
        bool cr = false;     // the line ended in CR: the transmit step sends its line end
        bool first = false;  // the paste's first line
        bool last = false;   // the paste is over after this line
    };

    // Starts a paste, replacing one in progress. For a bracketed paste the
    // framing sequences are taken out of the text, so pasted text cannot end
    // the frame early and have the rest run as typed commands.
    void Start(std::u16string text, bool oneLine, bool bracketed);
    bool Active() const { return active_; }
    void Cancel();

    // The next line: the text up to a LF (dropped); a base character followed
    // by combining marks is composed first; a character (one unit, or a
    // surrogate pair) whose host bytes
    // (from `encode`) would pass kPasteLineBytes waits for the next line.
    std::optional<Line> NextLine(const std::function<std::string(std::u16string_view)>& encode);

    // One character for local line input, a CR LF pair read as one CR; with
    // the one-line limit the paste ends after that CR.
    std::optional<char16_t> NextCharacter();

private:
    void EndIfDone();

    std::u16string text_;
    size_t pos_ = 0;
    bool active_ = false, oneLine_ = false, started_ = false;
};

}  // namespace qw::display
