#pragma once
// Barcode symbologies of the print markup: the bars and spaces of a data
// text, with the symbology's check characters, as widths in narrow modules.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw::print {

enum class Symbology { kUpcA, kUpcE, kEan13, kEan8, kInterleaved2of5, kCodabar, kCode11, kCode39, kCode93,
                       kCode128, kCode128B, kPostnet };

// UPCA, UPCE, EAN13, EAN8, 2OF5, CODABAR, CODE11, CODE39, CODE93, CODE128,
// CODE128B, POSTNET (any case).
std::optional<Symbology> SymbologyNamed(std::string_view name);

struct BarcodeRequest {
    Symbology style = Symbology::kCode128;
    std::string data;
    std::string supplement;    // 2 or 5 digits after a UPC or EAN symbol
    bool addCheck = true;      // the symbology's optional check character(s)
    bool showGuards = false;   // start and stop characters in the caption
};

struct Barcode {
    // Widths of bars and spaces, in narrow modules, alternating and starting
    // with a bar.
    std::vector<int> elements;
    // Per element: a guard bar of UPC and EAN, which may reach down into the
    // caption.
    std::vector<bool> guard;
    // POSTNET: per element, a half-height bar.
    std::vector<bool> shortBar;
    // The supplement after a gap of supplementGap modules (UPC and EAN).
    std::vector<int> supplement;
    int supplementGap = 0;
    std::string caption;            // the human-readable text
    std::string supplementCaption;
    int Modules() const;            // the whole width, supplement included
};

// Nullopt when the data cannot be encoded in the symbology.
std::optional<Barcode> EncodeBarcode(const BarcodeRequest& request);

// The Code 39 value of a character of its 43 ("0"-"9" 0-9, "A"-"Z" 10-35,
// "-" 36, "." 37, " " 38, "$" 39, "/" 40, "+" 41, "%" 42), or -1.
int Code39Value(char c);
// The data as Code 39 characters: other ASCII characters become their pairs
// of the full ASCII table; nullopt for characters beyond ASCII.
std::optional<std::string> Code39FullAscii(std::string_view data);

}  // namespace qw::print
