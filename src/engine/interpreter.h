#pragma once
// The host stream interpreter: takes host bytes from a HostInput, writes
// printable runs straight to the screen, collects control sequences through
// the scanner of the current descriptor and performs their tokens on the
// screen buffer; replies go to a ReplySink, work of other parts of the
// program to HostFunctions.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "charset/charset_id.h"
#include "engine/mouse_reports.h"
#include "engine/descriptor.h"
#include "engine/family_state.h"
#include "engine/host_functions.h"
#include "engine/host_io.h"
#include "engine/scanner.h"
#include "engine/screen_buffer.h"
#include "engine/terminal_types.h"

namespace qw::charset {
struct CharsetState;
}

namespace qw::engine {

struct CaptureState;

// Settings fields the interpreter reads, filled by the program from the
// Settings record.
struct EngineConfig {
    bool sevenBit = false;        // strip bit 7 whatever the descriptor says
    bool ignoreNul = false;
    bool autoLineFeed = false;    // a received CR is followed by a line feed
    std::string lineEnd = "\r\n"; // the line-end pair written by next line
    uint8_t bell = 1;             // 0 silent, 1 now, 2 at the next idle moment
    bool unixHost = true;         // DC3 sets an XOFF mark that the next DC1 clears
    bool crHandshake = false;     // a received CR makes the host ready for input
    bool marc8Escapes = false;
    bool oldScoansi = false;
    std::string answerback;       // "|" stands for Return
    int screenCodePage = kWindowsLatin1CodePage;
    uint8_t screenCharset = 0;    // the first entry of the translation state
};

struct CharsetState {
    std::array<uint8_t, 4> g{0, 2, 8, 16};      // codes of G0-G3
    std::array<uint8_t, 4> national{};          // national variants of G0-G3
    uint8_t glIndex = 0, grIndex = 2;           // which set is invoked
    uint8_t gl = 0, gr = 8;                     // codes shown for GL and GR
    uint8_t glNational = 0;
    int8_t singleShift = -1;                    // 2 or 3 while pending
    friend bool operator==(const CharsetState&, const CharsetState&) = default;
};

struct SavedCursor {
    bool valid = false;
    int row = 1, col = 1;
    int attributeIndex = 0;
    uint16_t explicitColour = 0;
    uint16_t renditions = 0, extendedColours = 0;
    CharsetState charsets;
    WrapMode wrapMode = WrapMode::WrapCrLf;
    bool originMode = false;
    uint8_t writeProtection = 0;  // DECSCA
};

// SCO and LINUX colour state.
struct FamilyColours {
    bool bold = false, blink = false, reverse = false, dim = false, underline = false;
    bool colourFill = false;        // SCO: SGR colours change the normal pair itself
    uint8_t normalPair = 0x07;      // SCO / AT386 / LINUX normal colours (bg << 4 | fg)
    uint8_t reversePair = 0x70;
    uint8_t current = 0x07;         // colours before the flags are applied
    uint16_t extendedColours = 0;   // the extended ones, before reverse is applied
    uint8_t linuxUnderline = 15;
    uint8_t linuxDim = 4;
    uint8_t border = 0;
};

// An operating system command (ESC ] n ...) keeps this many bytes of its
// text, enough for a title of kMaxOscTitle characters in UTF-8; the rest is
// read only for the command's end.
inline constexpr std::size_t kMaxOscText = 1024;
inline constexpr std::size_t kMaxOscTitle = 255;  // characters of a title from OSC 0 or 2

struct Interpreter {
    Screen* screen = nullptr;
    HostInput* input = nullptr;
    ReplySink* replies = nullptr;
    HostFunctions* host = nullptr;
    EngineConfig config;

    // Current terminal type.
    const TerminalType* type = nullptr;
    const TerminalDescriptor* descriptor = nullptr;
    ScannerTables tables;
    uint8_t colourFamily = 0, emulationFamily = 0;
    uint8_t displayMode = 5;            // colour display mode (painting)
    bool statusLineShown = true;

    // Sequence collection.
    uint8_t seq[kSequenceBufferSize];
    int seqLen = 0;
    Continuation continuation = Continuation::None;
    uint8_t keySelector = 0;
    uint8_t delimiter = 0;              // ESC Q: the key text's delimiter
    Token pendingDesignation = Token::IGNORE;
    std::string giveBack;               // bytes of a failed sequence to read again

    CharsetState charsets;
    std::string softSetDesignator;
    // Set 14 through the character-set layer (host_charset.h): its state,
    // the host's set and the bytes of a character not yet complete.
    charset::CharsetState* hostCharsets = nullptr;
    charset::CharsetId hostCharset = charset::kIso;
    std::string hostCharsetPending;
    uint8_t lastChar = 0;
    bool haveLastChar = false;
    std::string reply;                  // built by the current token
    int failedReplies = 0;              // replies the sink refused ("UNABLE TO TRANSMIT")

    FamilyColours colours;
    std::array<uint32_t, 16> palette{};  // LINUX palette changes (0xRRGGBB)
    uint16_t paletteChanged = 0;          // bit per changed entry

    bool replies8Bit = false;
    bool cursorKeysApplication = false;
    bool reverseScreen = false;         // DECSCNM: the window swaps every cell's colours
    bool backspaceSendsBs = false;
    // Private mode 45 (with autowrap): BS and CUB go on from the left edge
    // to the end of the line above.
    bool reverseWrap = false;
    bool hostReady = true;
    uint64_t bells = 0;  // BELs received: the host's prompts in half-duplex line mode
    bool fullDuplex = true;
    engine::MouseReporting mouse;      // set by the host, read by the window
    bool bracketedPaste = false;        // ESC [ ? 2004 h: pastes are framed
    // VT420 modes that change nothing here but are kept for the host to
    // read back: bit k for the k-th of kKeptPrivateModes.
    uint8_t keptModes = 0;
    bool graphicsMode = false;
    bool xoffMark = false;
    int statusKind = 0;                 // 0 none, 1 indicators, 2 host-writable
    std::string hostStatusText;
    bool rectangleExtent = false;       // DECSACE: true rectangle, false stream
    std::u16string title;               // set by the host (ESC F, OSC 0 and 2)
    SavedCursor saved;
    // Each screen has its own saved cursor: `saved` is the shown screen's,
    // this one the other's (the normal or the alternate screen).
    SavedCursor otherSaved;

    // 0 none, 1 echo suppression, 2 suppression until the line ends.
    uint8_t echoSuppression = 0;
    bool monitor = false;               // show bytes instead of interpreting them
    bool feedPrintables = false;        // auto-login armed: printables go to onPrintable
    std::function<void(char)> onPrintable;

    // Wait-for text of the WAIT command and the received history it is
    // compared with.
    std::string waitFor;
    bool waitMatched = false;
    std::array<uint8_t, 256> history{};
    uint8_t historyPos = 0;

    // Capture of host data (host_capture.h); null: never captured.
    CaptureState* capture = nullptr;

    bool stopRequested = false;
    bool handedOff = false;             // the last token went to HostFunctions

    // Character-translation state: eight set entries, reset with the type.
    std::array<uint8_t, 8> translationSets{};
    FamilyState family;

    std::string oscText;  // the operating system command being collected
};

// Connects the interpreter to its screen and links and selects VT220.
void InitInterpreter(Interpreter& in, Screen& screen, HostInput* input, ReplySink* replies,
                     HostFunctions* host);

// Processes waiting host bytes until none waits, `stop` says so (checked
// between pieces of input: the tick clock moved, a key arrived), a wait-for
// text matched, or a stop was requested. Returns the bytes taken.
std::size_t ReceiveStep(Interpreter& in, const std::function<bool()>& stop = {});

// One byte through the scanner and the dispatcher.
void InterpretByte(Interpreter& in, uint8_t b);

// Writes byte b (count times) through GL / GR and the single shift.
void WriteGraphic(Interpreter& in, uint8_t b, int count = 1);

// Sends `text` to the host now (8-bit controls applied when they are on).
void Reply(Interpreter& in, std::string_view text);

// Dispatches a token (the scanner's match) as if it had been received.
void Dispatch(Interpreter& in, const ScanMatch& m);

// Terminal types (catalogue in terminal_types.h).
bool SelectTerminalType(Interpreter& in, std::string_view name, bool applyDefaults);
// Shows the alternate screen (true) or the normal one, each with its own
// saved cursor; false when the alternate screen could not be had.
bool SwitchScreen(Interpreter& in, bool alternate, bool clear);
void ConvertColourTable(Interpreter& in, int fromMode, int toMode);
// The type at start-up: the settings' name, VT220 when that is unknown; the
// type's defaults only when no settings file was read; the settings' tab
// stops survive unless the type has none. Returns the name selected.
std::string_view SelectStartupType(Interpreter& in, std::string_view name, bool settingsFileRead);

}  // namespace qw::engine
