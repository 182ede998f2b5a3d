#pragma once
// The Settings record: one fixed block of 7737 bytes that holds every
// persistent setting, stored byte for byte in the settings file (".def").
//
// Reading and writing a field
//   Every field has a named constant here (kHostName, kBaud, kPalette, ...)
//   whose type says how the bytes are laid out; pass it to Get/Set:
//
//       std::string host = settings::Get(rec, settings::kHostName);
//       settings::Set(rec, settings::kBaud, 9600);
//       bool on = settings::Get(rec, settings::kAutoConnect);
//       uint16_t attr = settings::Get(rec, settings::kColourTable, 3);  // element 3
//       settings::SetBits(rec, settings::kBidiOptions, settings::kBidiReshape, true);
//
//   All numbers are little-endian. Strings are a length byte followed by up
//   to `capacity` characters; Set cuts longer text (and says so by returning
//   false) and leaves the bytes after the text as they were. Texts are
//   zero-terminated in a field of `size` bytes. Reals are the 6-byte real
//   format. Nothing here reads past a field, whatever the bytes hold: a
//   length byte above the capacity reads as the capacity.
//
//   The record is a plain byte array; the program owns one for its whole
//   run (SettingsState in settings_file.h). Code that patches by raw offset
//   (HEXPATCH, STRINGPATCH) finds the row with FindRow().
//
// The table kRows lists every byte of the record exactly once, in order;
// settings_record.cpp checks at compile time that the rows chain from 0 to
// 7737 and that every default fits its field.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qw::settings {

inline constexpr std::size_t kRecordSize = 7737;
using Record = std::array<uint8_t, kRecordSize>;

// ---------------------------------------------------------------------------
// Field handles. The offset is the only data most carry; the type chooses the
// accessor.
struct CharField { uint16_t offset; };                       // 1 byte, a character
struct ByteField { uint16_t offset; };                       // 1 byte, 0-255
struct FlagField { uint16_t offset; };                       // 1 byte, 0 off, 1 on
struct WordField { uint16_t offset; };                       // 2 bytes unsigned
struct SWordField { uint16_t offset; };                      // 2 bytes signed
struct LongField { uint16_t offset; };                       // 4 bytes unsigned
struct RealField { uint16_t offset; };                       // 6-byte real
struct StringField { uint16_t offset; uint16_t capacity; };  // 1 + capacity bytes
struct TextField { uint16_t offset; uint16_t size; };        // zero-terminated
struct BytesField { uint16_t offset; uint16_t size; };       // raw bytes
struct WordsField { uint16_t offset; uint16_t count; };      // count unsigned words
struct SWordsField { uint16_t offset; uint16_t count; };     // count signed words
struct LongsField { uint16_t offset; uint16_t count; };      // count unsigned longs

// ---------------------------------------------------------------------------
// The fields, by offset.
inline constexpr CharField kParity{0};                // E, O, M, S, else none; either case
inline constexpr WordField kDataBits{1};              // 5-8
inline constexpr WordField kStopBits{3};              // 1, 2, or 3 for 1.5
inline constexpr WordField kBaud{5};                  // 1152/1280/2560 = 115200/128000/256000
inline constexpr ByteField kBell{7};                  // 0 off, 1 on, 2 slow
inline constexpr ByteField kHostSystem{8};            // see HostSystem below
inline constexpr FlagField kBeepIdle{9};
inline constexpr BytesField kCarried10{10, 2};
inline constexpr FlagField kFullDuplex{12};
inline constexpr FlagField kKeyboardLockDisabled{13};  // LOCK stores the inverse
inline constexpr CharField kTabCharacter{14};
inline constexpr BytesField kOldTabStops{15, 10};      // older files; moved to kTabStops
inline constexpr StringField kOldestKeysFile{25, 12};  // oldest files; moved to kOldKeysFile
inline constexpr BytesField kOldColours{38, 16};       // older files; moved to kColourTable
inline constexpr FlagField kTabsActive{54};
inline constexpr ByteField kPort{55};                  // serial port number
inline constexpr FlagField kAutoLineFeed{56};
inline constexpr FlagField kColumnGauge{57};
inline constexpr StringField kPrinterName{58, 10};     // "WPRN" = the desktop printer
inline constexpr StringField kScreenMode{69, 10};
inline constexpr ByteField kRtsMode{80};
inline constexpr BytesField kCarried81{81, 2};
inline constexpr FlagField kReceiveQuiet{83};
inline constexpr ByteField kColumns{84};
inline constexpr FlagField kSmoothScroll{85};
inline constexpr ByteField kSync{86};                  // 0 off, 1 on, 2 fast
inline constexpr ByteField kBackspaceChar{87};
inline constexpr FlagField kLineEditInsert{88};
inline constexpr FlagField kSteadyCursor{89};          // 1 steady, 0 blinking
inline constexpr FlagField kStatusLine{90};
inline constexpr SWordField kBellPitch{91};            // <100 system sound, else Hz
inline constexpr StringField kOldKeysFile{93, 40};     // older files; moved to kKeysFile
inline constexpr FlagField kPropagate{134};            // PROPOGATE
inline constexpr BytesField kCarried135{135, 2};
inline constexpr StringField kTerminalType{137, 20};   // TERM
inline constexpr ByteField kMode132{158};
inline constexpr WordField kCharDelay{159};
inline constexpr WordField kLineDelay{161};
inline constexpr FlagField kIgnoreNul{163};
inline constexpr SWordField kIrq{164};
inline constexpr SWordField kFontHeightNarrow{166};
inline constexpr SWordField kFontWidthNarrow{168};
inline constexpr SWordField kFontHeightWide{170};
inline constexpr SWordField kFontWidthWide{172};
inline constexpr RealField kPrintFontSize{174};        // points
inline constexpr LongField kPrintFontValue180{180};
inline constexpr WordField kPrintFontValue184{184};
inline constexpr RealField kPrintLeftMargin{186};      // points
inline constexpr RealField kPrintTopMargin{192};       // points
inline constexpr StringField kPrintFontName{198, 80};
inline constexpr FlagField kMaximizedNarrow{279};
inline constexpr StringField kDialNumber{280, 60};
inline constexpr WordField kDialWait{341};             // tenths of a second
inline constexpr WordField kDialRetries{343};
inline constexpr SWordField kPictureBrightness{345};   // 1000 = unchanged
inline constexpr SWordField kPictureContrast{347};     // 1000 = unchanged
inline constexpr StringField kPictureFile{349, 255};   // BMP
inline constexpr FlagField kBlockCursor{605};
inline constexpr ByteField kLineDropAction{606};       // 0 quit, 1 reconnect, 2 stay
inline constexpr StringField kHostName{607, 255};      // optionally "host:port"
inline constexpr FlagField kAutoConnect{863};
inline constexpr WordField kJumpScroll{864};           // 0, 50 or 100
inline constexpr StringField kTerminalName{866, 60};   // TERMNAME, the name told to the host
inline constexpr FlagField kMaximizedWide{927};
inline constexpr StringField kWindowTitle{928, 80};
inline constexpr FlagField kTrackWindow{1009};
inline constexpr SWordsField kWindowRectNarrow{1010, 4};  // left, top, width, height; -32768 unset
inline constexpr ByteField kKermitAutoReceive{1018};
inline constexpr SWordField kFlushTimer{1019};         // seconds
inline constexpr ByteField kConnectionType{1021};      // 1 serial, 2 TCP, 5 rlogin, 6 modem, 7 SSH
inline constexpr FlagField kDefaultPrinter{1022};
inline constexpr TextField kChosenPrinter{1023, 100};  // "WINSPOOL," + printer name
inline constexpr TextField kPrinterPort{1123, 36};
inline constexpr BytesField kPrinterDevice{1159, 164};
inline constexpr FlagField kPrintToFile{1323};
inline constexpr ByteField kPrintLevel{1324};          // 0 high, 1 low, 2 spooler, 3 raw
inline constexpr ByteField kScreenCharset{1325};
inline constexpr TextField kScreenFontFace{1326, 100};
inline constexpr FlagField kPrintWizard{1426};
inline constexpr ByteField kScreenFontCharset{1427};   // 0 ANSI, 1 default, 255 OEM
inline constexpr ByteField kPrintFontCharset{1428};
inline constexpr StringField kSocksServer{1429, 255};  // optionally "host:port"
inline constexpr FlagField kAllowAccelerators{1685};
inline constexpr LongsField kPicturePosition{1686, 2};
inline constexpr LongsField kPictureViewport{1694, 2};
inline constexpr FlagField kAnswerbackEnabled{1702};
inline constexpr FlagField kAnswerbackConcealed{1703};
inline constexpr StringField kAnswerback{1704, 30};
inline constexpr FlagField kUpperCase{1735};
inline constexpr FlagField kScrollLockHold{1736};
inline constexpr FlagField kTransferOption{1737};
inline constexpr ByteField kMouseLeftDouble{1738};     // mouse action numbers
inline constexpr SWordField kMouseLeftDoubleKey{1739};
inline constexpr ByteField kMouseSpare{1741};          // slot without a dialog control
inline constexpr SWordField kMouseSpareKey{1742};
inline constexpr ByteField kMouseRightDouble{1744};
inline constexpr SWordField kMouseRightDoubleKey{1745};
inline constexpr ByteField kMouseRightClick{1747};
inline constexpr SWordField kMouseRightClickKey{1748};
inline constexpr StringField kEnvironment{1750, 255};
inline constexpr FlagField kHostCommandsDc1{2006};     // DC1 ... DC3
inline constexpr FlagField kHostCommandsFs{2007};      // FS or RS ... GS
inline constexpr ByteField kSingleInstance{2008};
inline constexpr WordField kRunTimeLimit{2009};        // seconds, 0 = never
inline constexpr StringField kPassword{2011, 255};     // scrambled: see password.h
inline constexpr StringField kUserName{2267, 255};
inline constexpr ByteField kReceiveOptions{2523};      // bit kShowReceivedGif
inline constexpr ByteField kDownloadDirMode{2524};     // 0 none, 1 default, 2 locked
inline constexpr StringField kDownloadDir{2525, 255};  // ends in a separator
inline constexpr FlagField kAboutAtStart{2781};
inline constexpr SWordField kWakeTimerMs{2782};
inline constexpr FlagField kCtrlRPassthrough{2784};
inline constexpr FlagField kLoginWizard{2785};
inline constexpr StringField kLoginPrompts{2786, 255};     // separated by kPromptSeparator
inline constexpr StringField kPasswordPrompts{3042, 255};
inline constexpr CharField kPromptSeparator{3298};
inline constexpr CharField kListSeparator{3299};
inline constexpr ByteField kDisplayMode{3300};         // 0-5
inline constexpr FlagField kCtrlXPassthrough{3301};
inline constexpr TextField kPrinterSetting{3302, 100};
inline constexpr ByteField kCaptureControls{3402};
inline constexpr LongField kWindowStyle{3403};
inline constexpr BytesField kCarried3407{3407, 1};
inline constexpr ByteField kInterpretMode{3408};       // 0 characters, 1 highlighted, 2 hex
inline constexpr SWordsField kWindowRectWide{3409, 4};
inline constexpr WordField kAboutSeconds{3417};
inline constexpr FlagField kGraphicPrintScreen{3419};
inline constexpr FlagField kVariableFonts{3420};
inline constexpr LongField kHostCodePage{3421};
inline constexpr ByteField kHostCharsetKind{3425};
inline constexpr LongField kPassthruCodePage{3426};
inline constexpr ByteField kPromptToSave{3430};        // 0 ask, 1 save, 2 never
inline constexpr ByteField kEuroChar{3431};
inline constexpr WordField kDefaultAttribute{3432};
inline constexpr ByteField kBlockType{3434};           // 0 column, 1 stream, 2 wrap
inline constexpr ByteField kPassthruCharset{3435};
// Port parameters: speed, data bits, stop bits (0 one, 1 one and a half,
// 2 two), parity (0 none, 1 odd, 2 even, 3 mark, 4 space), control flags.
inline constexpr LongField kRawPortSpeed{3436};
inline constexpr ByteField kRawPortDataBits{3440};
inline constexpr ByteField kRawPortStopBits{3441};
inline constexpr ByteField kRawPortParity{3442};
inline constexpr LongField kRawPortFlags{3443};
inline constexpr StringField kRawPortName{3447, 8};
// The program's own switches, in bytes the record left unused.
inline constexpr FlagField kHalfDuplexLine{3456};      // wait for the host's prompt after each line sent
inline constexpr WordField kInputDelay{3457};          // tenths of a second before typed input goes out
inline constexpr FlagField kMarc8Escapes{3459};        // MARC-8 escape sequences switch the sets
inline constexpr FlagField kC332TildeDecoding{3460};   // C332 blocks arrive in the "~" encoding
inline constexpr BytesField kUnused3461{3461, 242};
inline constexpr LongField kAuxPortSpeed{3703};
inline constexpr ByteField kAuxPortDataBits{3707};
inline constexpr ByteField kAuxPortStopBits{3708};
inline constexpr ByteField kAuxPortParity{3709};
inline constexpr LongField kAuxPortFlags{3710};
inline constexpr StringField kAuxPortName{3714, 252};
inline constexpr SWordField kAuxValue3967{3967};
inline constexpr FlagField kAuxValue3969{3969};
inline constexpr FlagField kAuxEnabled{3970};
inline constexpr FlagField kKeyboardUtf8{3971};
inline constexpr FlagField kUnicodeMode{3972};
inline constexpr FlagField kPasteOption{3973};
inline constexpr FlagField kKioskFunctions{3974};
inline constexpr FlagField kKeepAlive{3975};
inline constexpr FlagField kBoldFontNarrow{3976};
inline constexpr FlagField kBoldFontWide{3977};
inline constexpr FlagField kBoldPrintFont{3978};
inline constexpr LongField kBidiOptions{3979};         // kBidi* bits
inline constexpr FlagField kRightToLeft{3983};
inline constexpr FlagField kSendWindowSize{3984};
inline constexpr StringField kModemName{3985, 255};
inline constexpr FlagField kPrintScreenKey{4241};
inline constexpr FlagField kNumLockProgrammable{4242};
inline constexpr ByteField kPictureMode{4243};         // 0 normal, 1 cell, 2 watermark
inline constexpr FlagField kPrintCellProportions{4244};
inline constexpr FlagField kDebugPrinting{4245};
inline constexpr FlagField kNiceMargins{4246};
inline constexpr FlagField kPrinterOption4247{4247};
inline constexpr LongsField kPrinterTimeouts{4248, 2};  // [0] printer-busy seconds
inline constexpr BytesField kModemConfig{4256, 200};
inline constexpr SWordField kStartupKey{4456};
inline constexpr StringField kPrintInitFile{4458, 255};
inline constexpr FlagField kMiniPages{4714};
inline constexpr ByteField kPrinterLanguageLevel{4715};
inline constexpr StringField kSpooler{4716, 255};
inline constexpr WordField kMenuLanguage{4972};
inline constexpr BytesField kTabStops{4974, 250};      // columns, 0 ends the list
inline constexpr StringField kKeysFile{5224, 255};
inline constexpr SWordField kPrintMacroKey{5480};
inline constexpr ByteField kSrpAuthentication{5482};
inline constexpr ByteField kSrpEncryption{5483};
inline constexpr LongsField kPalette{5484, 16};        // 0x00BBGGRR per entry, PC order
inline constexpr FlagField kTelnetNegotiation{5548};
inline constexpr StringField kPrintFileName{5549, 255};
inline constexpr FlagField kAuxDebug{5805};
inline constexpr FlagField kAllowQuit{5806};
inline constexpr FlagField kTelnetBinary{5807};
inline constexpr FlagField kPasteOneLine{5808};
inline constexpr LongField kReviewLines{5809};
inline constexpr ByteField kOutputCharset{5813};       // 0 ISO, 1 OEM, 3 UTF-8
inline constexpr LongField kReserved5814{5814};
inline constexpr ByteField kWheelAction{5818};
inline constexpr WordField kSshVersion{5819};
inline constexpr FlagField kSshCompression{5821};
inline constexpr SWordField kSshCipher{5822};          // 0 3DES, 1 Blowfish, 2 DES
inline constexpr FlagField kSshShortHmac{5824};
inline constexpr FlagField kOldScoansi{5825};
inline constexpr StringField kAltScreenFonts{5826, 255};
inline constexpr StringField kAltPrintFonts{6082, 255};
inline constexpr LongField kStayAlive{6338};
inline constexpr ByteField kMouseMiddleDouble{6342};
inline constexpr SWordField kMouseMiddleDoubleKey{6343};
inline constexpr ByteField kMouseMiddleClick{6345};
inline constexpr SWordField kMouseMiddleClickKey{6346};
inline constexpr StringField kScreenUniFile{6348, 255};
inline constexpr StringField kPassthruUniFile{6604, 255};
inline constexpr ByteField kPrinterValue6860{6860};
inline constexpr ByteField kPrinterValue6861{6861};
inline constexpr WordsField kColourTable{6862, 16};    // by bold 1, blink 2, reverse 4, underline 8
inline constexpr FlagField kGuessLinage{6894};
inline constexpr FlagField kCommDebug{6895};
inline constexpr WordsField kC332PageColours{6896, 128};  // 8 pages x 16 words
inline constexpr ByteField kC332Extra{7152};
inline constexpr FlagField kPrintPreview{7153};
inline constexpr BytesField kTransferBlock{7154, 60};
inline constexpr FlagField kAutoOrientation{7214};
inline constexpr BytesField kZmodemOptions{7215, 5};
inline constexpr StringField kSshKeyFile{7220, 255};
// Alt with a character key sends ESC before it (Meta), for the ANSI types.
inline constexpr FlagField kAltSendsEsc{7476};
// The local program's command line (LOCAL://), after the Meta flag.
inline constexpr StringField kLocalCommand{7477, 255};
inline constexpr FlagField kC332CrLf{7733};
inline constexpr FlagField kAnselDesignations{7734};
inline constexpr ByteField kUnused7735{7735};
inline constexpr FlagField kTelnetCrNoNul{7736};

// Values of kHostSystem.
enum HostSystem : uint8_t {
    kHostImos = 1, kHostIrx = 3, kHostItx = 4, kHostVrx = 5, kHostRmcos = 6, kHostUnix = 7,
    kHostTty = 8
};
// Bits of kReceiveOptions and kBidiOptions.
inline constexpr uint8_t kShowReceivedGif = 0x01;
inline constexpr uint32_t kBidiReorder = 2, kBidiReshape = 16, kBidiLigatures = 32,
                          kBidiDiacritics = 256;
// Values of kPromptToSave.
inline constexpr uint8_t kPromptAsk = 0, kPromptSaveSilently = 1, kPromptNeverSave = 2;

// ---------------------------------------------------------------------------
// The table of rows.
enum class Kind : uint8_t { Char, Byte, Flag, Word, SWord, Long, Real, String, Text, Bytes,
                            Words, SWords, Longs };

struct Row {
    uint16_t offset;
    uint16_t size;
    Kind kind;
    const char* name;           // the constant's name without its "k"
    int64_t value = 0;          // numbers; every element of an array without `list`
    std::string_view text{};    // strings, texts
    std::span<const int64_t> list{};  // leading elements of bytes/words/longs arrays
    double real = 0;            // reals
    uint16_t capacity = 0;      // strings: characters; arrays: elements

    constexpr Row(CharField f, const char* n, char c)
        : offset(f.offset), size(1), kind(Kind::Char), name(n), value(uint8_t(c)) {}
    constexpr Row(ByteField f, const char* n, int64_t v)
        : offset(f.offset), size(1), kind(Kind::Byte), name(n), value(v) {}
    constexpr Row(FlagField f, const char* n, int64_t v)
        : offset(f.offset), size(1), kind(Kind::Flag), name(n), value(v) {}
    constexpr Row(WordField f, const char* n, int64_t v)
        : offset(f.offset), size(2), kind(Kind::Word), name(n), value(v) {}
    constexpr Row(SWordField f, const char* n, int64_t v)
        : offset(f.offset), size(2), kind(Kind::SWord), name(n), value(v) {}
    constexpr Row(LongField f, const char* n, int64_t v)
        : offset(f.offset), size(4), kind(Kind::Long), name(n), value(v) {}
    constexpr Row(RealField f, const char* n, double v)
        : offset(f.offset), size(6), kind(Kind::Real), name(n), real(v) {}
    constexpr Row(StringField f, const char* n, std::string_view t)
        : offset(f.offset), size(uint16_t(f.capacity + 1)), kind(Kind::String), name(n), text(t),
          capacity(f.capacity) {}
    constexpr Row(TextField f, const char* n, std::string_view t)
        : offset(f.offset), size(f.size), kind(Kind::Text), name(n), text(t),
          capacity(uint16_t(f.size - 1)) {}
    constexpr Row(BytesField f, const char* n, std::span<const int64_t> l)
        : offset(f.offset), size(f.size), kind(Kind::Bytes), name(n), list(l), capacity(f.size) {}
    constexpr Row(WordsField f, const char* n, int64_t each, std::span<const int64_t> l)
        : offset(f.offset), size(uint16_t(2 * f.count)), kind(Kind::Words), name(n), value(each),
          list(l), capacity(f.count) {}
    constexpr Row(SWordsField f, const char* n, int64_t each, std::span<const int64_t> l)
        : offset(f.offset), size(uint16_t(2 * f.count)), kind(Kind::SWords), name(n),
          value(each), list(l), capacity(f.count) {}
    constexpr Row(LongsField f, const char* n, int64_t each, std::span<const int64_t> l)
        : offset(f.offset), size(uint16_t(4 * f.count)), kind(Kind::Longs), name(n), value(each),
          list(l), capacity(f.count) {}
};

namespace defaults {
inline constexpr int64_t kTenTabStops[] = {9, 17, 25, 33, 41, 49, 57, 65, 73, 81};
inline constexpr int64_t kColours[] = {0x0F, 0x07, 0x8F, 0x87, 0x78, 0x01, 0xF8, 0xF0,
                                       0x09, 0x01, 0x89, 0x81, 0x79, 0x71, 0xF9, 0xF1};
inline constexpr int64_t kCarried135[] = {0x3B, 0x08};
// 0x00BBGGRR: black, blue, green, cyan, red, magenta, brown, light grey, dark
// grey, then the bright eight.
inline constexpr int64_t kPalette[] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
inline constexpr int64_t kPrinterTimeouts[] = {10, 0};
// Transfer protocol options: flags, time-outs, packet sizes and the Kermit
// characters pad, end of line, control prefix, 8-bit prefix, repeat prefix.
inline constexpr int64_t kTransferBlock[] = {0, 0, 0, 20, 1, 0, 91, 0, 0, 5, 0, 0,
                                             1, 80, 0, ' ', '\r', '#', 'Y', '~', 0, 0, '\r'};
}  // namespace defaults

#define QW_ROW(field, ...) Row(field, #field + 1, __VA_ARGS__)
inline constexpr Row kRows[] = {
    QW_ROW(kParity, 'e'),
    QW_ROW(kDataBits, 7),
    QW_ROW(kStopBits, 1),
    QW_ROW(kBaud, 19200),
    QW_ROW(kBell, 2),
    QW_ROW(kHostSystem, kHostUnix),
    QW_ROW(kBeepIdle, 0),
    QW_ROW(kCarried10, {}),
    QW_ROW(kFullDuplex, 1),
    QW_ROW(kKeyboardLockDisabled, 1),
    QW_ROW(kTabCharacter, ' '),
    QW_ROW(kOldTabStops, defaults::kTenTabStops),
    QW_ROW(kOldestKeysFile, ""),
    QW_ROW(kOldColours, defaults::kColours),
    QW_ROW(kTabsActive, 1),
    QW_ROW(kPort, 1),
    QW_ROW(kAutoLineFeed, 0),
    QW_ROW(kColumnGauge, 0),
    QW_ROW(kPrinterName, "WPRN"),
    QW_ROW(kScreenMode, ""),
    QW_ROW(kRtsMode, 0),
    QW_ROW(kCarried81, {}),
    QW_ROW(kReceiveQuiet, 0),
    QW_ROW(kColumns, 80),
    QW_ROW(kSmoothScroll, 1),
    QW_ROW(kSync, 0),
    QW_ROW(kBackspaceChar, 8),
    QW_ROW(kLineEditInsert, 0),
    QW_ROW(kSteadyCursor, 0),
    QW_ROW(kStatusLine, 1),
    QW_ROW(kBellPitch, 440),
    QW_ROW(kOldKeysFile, ""),
    QW_ROW(kPropagate, 1),
    QW_ROW(kCarried135, defaults::kCarried135),
    QW_ROW(kTerminalType, "VT220"),
    QW_ROW(kMode132, 0),
    QW_ROW(kCharDelay, 0),
    QW_ROW(kLineDelay, 0),
    QW_ROW(kIgnoreNul, 0),
    QW_ROW(kIrq, 4),
    QW_ROW(kFontHeightNarrow, 12),
    QW_ROW(kFontWidthNarrow, 8),
    QW_ROW(kFontHeightWide, 6),
    QW_ROW(kFontWidthWide, 0),
    QW_ROW(kPrintFontSize, 12.0),
    QW_ROW(kPrintFontValue180, 0),
    QW_ROW(kPrintFontValue184, 0),
    QW_ROW(kPrintLeftMargin, 0.0),
    QW_ROW(kPrintTopMargin, 0.0),
    QW_ROW(kPrintFontName, "Courier New"),
    QW_ROW(kMaximizedNarrow, 0),
    QW_ROW(kDialNumber, ""),
    QW_ROW(kDialWait, 0),
    QW_ROW(kDialRetries, 0),
    QW_ROW(kPictureBrightness, 1000),
    QW_ROW(kPictureContrast, 1000),
    QW_ROW(kPictureFile, ""),
    QW_ROW(kBlockCursor, 0),
    QW_ROW(kLineDropAction, 0),
    QW_ROW(kHostName, ""),
    QW_ROW(kAutoConnect, 1),
    QW_ROW(kJumpScroll, 100),
    QW_ROW(kTerminalName, ""),
    QW_ROW(kMaximizedWide, 0),
    QW_ROW(kWindowTitle, ""),
    QW_ROW(kTrackWindow, 0),
    QW_ROW(kWindowRectNarrow, -32768, {}),
    QW_ROW(kKermitAutoReceive, 0),
    QW_ROW(kFlushTimer, 5),
    QW_ROW(kConnectionType, 2),
    QW_ROW(kDefaultPrinter, 1),
    QW_ROW(kChosenPrinter, ""),
    QW_ROW(kPrinterPort, ""),
    QW_ROW(kPrinterDevice, {}),
    QW_ROW(kPrintToFile, 0),
    QW_ROW(kPrintLevel, 0),
    QW_ROW(kScreenCharset, 0),
    QW_ROW(kScreenFontFace, "Terminal"),
    QW_ROW(kPrintWizard, 1),
    QW_ROW(kScreenFontCharset, 1),
    QW_ROW(kPrintFontCharset, 1),
    QW_ROW(kSocksServer, ""),
    QW_ROW(kAllowAccelerators, 1),
    QW_ROW(kPicturePosition, 0, {}),
    QW_ROW(kPictureViewport, 0, {}),
    QW_ROW(kAnswerbackEnabled, 1),
    QW_ROW(kAnswerbackConcealed, 1),
    QW_ROW(kAnswerback, ""),
    QW_ROW(kUpperCase, 0),
    QW_ROW(kScrollLockHold, 0),
    QW_ROW(kTransferOption, 0),
    QW_ROW(kMouseLeftDouble, 8),
    QW_ROW(kMouseLeftDoubleKey, 0),
    QW_ROW(kMouseSpare, 0),
    QW_ROW(kMouseSpareKey, 0),
    QW_ROW(kMouseRightDouble, 0),
    QW_ROW(kMouseRightDoubleKey, 0),
    QW_ROW(kMouseRightClick, 7),
    QW_ROW(kMouseRightClickKey, 0),
    QW_ROW(kEnvironment, "QUILL=${QUL_PROGRAM}"),
    QW_ROW(kHostCommandsDc1, 0),
    QW_ROW(kHostCommandsFs, 1),
    QW_ROW(kSingleInstance, 0),
    QW_ROW(kRunTimeLimit, 0),
    QW_ROW(kPassword, ""),
    QW_ROW(kUserName, ""),
    QW_ROW(kReceiveOptions, 0),
    QW_ROW(kDownloadDirMode, 0),
    QW_ROW(kDownloadDir, ""),
    QW_ROW(kAboutAtStart, 0),
    QW_ROW(kWakeTimerMs, 1),
    QW_ROW(kCtrlRPassthrough, 1),
    QW_ROW(kLoginWizard, 1),
    QW_ROW(kLoginPrompts, "login:|logon:|user:|username:"),
    QW_ROW(kPasswordPrompts, "password:"),
    QW_ROW(kPromptSeparator, '|'),
    QW_ROW(kListSeparator, ';'),
    QW_ROW(kDisplayMode, 5),
    QW_ROW(kCtrlXPassthrough, 1),
    QW_ROW(kPrinterSetting, ""),
    QW_ROW(kCaptureControls, 2),
    QW_ROW(kWindowStyle, 0x00CF0000),
    QW_ROW(kCarried3407, {}),
    QW_ROW(kInterpretMode, 2),
    QW_ROW(kWindowRectWide, -32768, {}),
    QW_ROW(kAboutSeconds, 0),
    QW_ROW(kGraphicPrintScreen, 1),
    QW_ROW(kVariableFonts, 0),
    QW_ROW(kHostCodePage, 1252),
    QW_ROW(kHostCharsetKind, 8),
    QW_ROW(kPassthruCodePage, 65536),
    QW_ROW(kPromptToSave, kPromptAsk),
    QW_ROW(kEuroChar, 0),
    QW_ROW(kDefaultAttribute, 15),
    QW_ROW(kBlockType, 1),
    QW_ROW(kPassthruCharset, 0),
    QW_ROW(kRawPortSpeed, 9600),
    QW_ROW(kRawPortDataBits, 8),
    QW_ROW(kRawPortStopBits, 0),
    QW_ROW(kRawPortParity, 0),
    QW_ROW(kRawPortFlags, 0x2315),
    QW_ROW(kRawPortName, ""),
    QW_ROW(kHalfDuplexLine, 0),
    QW_ROW(kInputDelay, 0),
    QW_ROW(kMarc8Escapes, 0),
    QW_ROW(kC332TildeDecoding, 0),
    QW_ROW(kUnused3461, {}),
    QW_ROW(kAuxPortSpeed, 9600),
    QW_ROW(kAuxPortDataBits, 8),
    QW_ROW(kAuxPortStopBits, 0),
    QW_ROW(kAuxPortParity, 0),
    QW_ROW(kAuxPortFlags, 0x2315),
    QW_ROW(kAuxPortName, ""),
    QW_ROW(kAuxValue3967, 0),
    QW_ROW(kAuxValue3969, 0),
    QW_ROW(kAuxEnabled, 0),
    QW_ROW(kKeyboardUtf8, 1),
    QW_ROW(kUnicodeMode, 1),
    QW_ROW(kPasteOption, 1),
    QW_ROW(kKioskFunctions, 1),
    QW_ROW(kKeepAlive, 0),
    QW_ROW(kBoldFontNarrow, 0),
    QW_ROW(kBoldFontWide, 0),
    QW_ROW(kBoldPrintFont, 0),
    QW_ROW(kBidiOptions, 0),
    QW_ROW(kRightToLeft, 0),
    QW_ROW(kSendWindowSize, 1),
    QW_ROW(kModemName, ""),
    QW_ROW(kPrintScreenKey, 1),
    QW_ROW(kNumLockProgrammable, 0),
    QW_ROW(kPictureMode, 0),
    QW_ROW(kPrintCellProportions, 1),
    QW_ROW(kDebugPrinting, 0),
    QW_ROW(kNiceMargins, 0),
    QW_ROW(kPrinterOption4247, 1),
    QW_ROW(kPrinterTimeouts, 0, defaults::kPrinterTimeouts),
    QW_ROW(kModemConfig, {}),
    QW_ROW(kStartupKey, 0),
    QW_ROW(kPrintInitFile, "_prtinit.txt"),
    QW_ROW(kMiniPages, 1),
    QW_ROW(kPrinterLanguageLevel, 2),
    QW_ROW(kSpooler, ""),
    QW_ROW(kMenuLanguage, 0),
    QW_ROW(kTabStops, defaults::kTenTabStops),
    QW_ROW(kKeysFile, ""),
    QW_ROW(kPrintMacroKey, 0),
    QW_ROW(kSrpAuthentication, 1),
    QW_ROW(kSrpEncryption, 1),
    QW_ROW(kPalette, 0, defaults::kPalette),
    QW_ROW(kTelnetNegotiation, 1),
    QW_ROW(kPrintFileName, ""),
    QW_ROW(kAuxDebug, 0),
    QW_ROW(kAllowQuit, 1),
    QW_ROW(kTelnetBinary, 0),
    QW_ROW(kPasteOneLine, 0),
    QW_ROW(kReviewLines, 819),
    QW_ROW(kOutputCharset, 0),
    QW_ROW(kReserved5814, 4),
    QW_ROW(kWheelAction, 1),
    QW_ROW(kSshVersion, 2),
    QW_ROW(kSshCompression, 0),
    QW_ROW(kSshCipher, 0),
    QW_ROW(kSshShortHmac, 0),
    QW_ROW(kOldScoansi, 0),
    QW_ROW(kAltScreenFonts, "Auto"),
    QW_ROW(kAltPrintFonts, "Auto"),
    QW_ROW(kStayAlive, 0),
    QW_ROW(kMouseMiddleDouble, 0),
    QW_ROW(kMouseMiddleDoubleKey, 0),
    QW_ROW(kMouseMiddleClick, 0),
    QW_ROW(kMouseMiddleClickKey, 0),
    QW_ROW(kScreenUniFile, ""),
    QW_ROW(kPassthruUniFile, ""),
    QW_ROW(kPrinterValue6860, 1),
    QW_ROW(kPrinterValue6861, 0),
    QW_ROW(kColourTable, 0, defaults::kColours),
    QW_ROW(kGuessLinage, 1),
    QW_ROW(kCommDebug, 0),
    QW_ROW(kC332PageColours, 0, {}),
    QW_ROW(kC332Extra, 0),
    QW_ROW(kPrintPreview, 0),
    QW_ROW(kTransferBlock, defaults::kTransferBlock),
    QW_ROW(kAutoOrientation, 0),
    QW_ROW(kZmodemOptions, {}),
    QW_ROW(kSshKeyFile, ""),
    QW_ROW(kAltSendsEsc, 1),
    QW_ROW(kLocalCommand, ""),
    QW_ROW(kC332CrLf, 0),
    QW_ROW(kAnselDesignations, 1),
    QW_ROW(kUnused7735, 0),
    QW_ROW(kTelnetCrNoNul, 0),
};
#undef QW_ROW

// The row that starts at or contains `offset`, or nullptr beyond the record.
const Row* FindRow(std::size_t offset);

// The built-in defaults, built from kRows.
const Record& Defaults();

// ---------------------------------------------------------------------------
// Accessors.
inline uint16_t ReadU16(const Record& r, std::size_t o) { return uint16_t(r[o] | r[o + 1] << 8); }
inline uint32_t ReadU32(const Record& r, std::size_t o) {
    return uint32_t(r[o]) | uint32_t(r[o + 1]) << 8 | uint32_t(r[o + 2]) << 16 |
           uint32_t(r[o + 3]) << 24;
}
inline void WriteU16(Record& r, std::size_t o, uint16_t v) {
    r[o] = uint8_t(v);
    r[o + 1] = uint8_t(v >> 8);
}
inline void WriteU32(Record& r, std::size_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) r[o + i] = uint8_t(v >> (8 * i));
}

inline char Get(const Record& r, CharField f) { return char(r[f.offset]); }
inline void Set(Record& r, CharField f, char c) { r[f.offset] = uint8_t(c); }
inline uint8_t Get(const Record& r, ByteField f) { return r[f.offset]; }
inline void Set(Record& r, ByteField f, uint8_t v) { r[f.offset] = v; }
inline bool Get(const Record& r, FlagField f) { return r[f.offset] != 0; }
inline void Set(Record& r, FlagField f, bool on) { r[f.offset] = on ? 1 : 0; }
inline uint16_t Get(const Record& r, WordField f) { return ReadU16(r, f.offset); }
inline void Set(Record& r, WordField f, uint16_t v) { WriteU16(r, f.offset, v); }
inline int16_t Get(const Record& r, SWordField f) { return int16_t(ReadU16(r, f.offset)); }
inline void Set(Record& r, SWordField f, int16_t v) { WriteU16(r, f.offset, uint16_t(v)); }
inline uint32_t Get(const Record& r, LongField f) { return ReadU32(r, f.offset); }
inline void Set(Record& r, LongField f, uint32_t v) { WriteU32(r, f.offset, v); }

// What the Backspace key sends, and so the erase character the host's line
// editing must use: 127 when the record says so, else 8.
inline uint8_t BackspaceCharacter(const Record& r) { return Get(r, kBackspaceChar) == 127 ? 127 : 8; }

// 6-byte reals: byte 0 the exponent biased by 129 (0 = the value 0), bytes
// 1-5 the fraction, least significant first, sign in the top bit of byte 5.
double DecodeReal(std::span<const uint8_t, 6> b);
// Values too small become 0; too large, the largest real of that sign.
std::array<uint8_t, 6> EncodeReal(double v);
double Get(const Record& r, RealField f);
void Set(Record& r, RealField f, double v);

std::string Get(const Record& r, StringField f);
// Cuts text to the capacity; false when it had to.
bool Set(Record& r, StringField f, std::string_view text);
std::string Get(const Record& r, TextField f);
bool Set(Record& r, TextField f, std::string_view text);

inline std::span<const uint8_t> Get(const Record& r, BytesField f) {
    return std::span<const uint8_t>(r.data() + f.offset, f.size);
}
inline std::span<uint8_t> Mutable(Record& r, BytesField f) {
    return std::span<uint8_t>(r.data() + f.offset, f.size);
}

// Array elements; an index beyond the array reads 0 and writes nothing.
inline uint16_t Get(const Record& r, WordsField f, std::size_t i) {
    return i < f.count ? ReadU16(r, f.offset + 2 * i) : 0;
}
inline void Set(Record& r, WordsField f, std::size_t i, uint16_t v) {
    if (i < f.count) WriteU16(r, f.offset + 2 * i, v);
}
inline int16_t Get(const Record& r, SWordsField f, std::size_t i) {
    return i < f.count ? int16_t(ReadU16(r, f.offset + 2 * i)) : 0;
}
inline void Set(Record& r, SWordsField f, std::size_t i, int16_t v) {
    if (i < f.count) WriteU16(r, f.offset + 2 * i, uint16_t(v));
}
inline uint32_t Get(const Record& r, LongsField f, std::size_t i) {
    return i < f.count ? ReadU32(r, f.offset + 4 * i) : 0;
}
inline void Set(Record& r, LongsField f, std::size_t i, uint32_t v) {
    if (i < f.count) WriteU32(r, f.offset + 4 * i, v);
}

// Bit sets held in a byte or a long.
inline bool GetBits(const Record& r, ByteField f, uint8_t mask) { return (r[f.offset] & mask) == mask; }
inline void SetBits(Record& r, ByteField f, uint8_t mask, bool on) {
    r[f.offset] = on ? uint8_t(r[f.offset] | mask) : uint8_t(r[f.offset] & ~mask);
}
inline bool GetBits(const Record& r, LongField f, uint32_t mask) { return (Get(r, f) & mask) == mask; }
inline void SetBits(Record& r, LongField f, uint32_t mask, bool on) {
    Set(r, f, on ? Get(r, f) | mask : Get(r, f) & ~mask);
}

// Patching by raw offset (HEXPATCH, STRINGPATCH): false, and nothing
// written, when the bytes would reach beyond the record.
bool PatchBytes(Record& r, std::size_t offset, std::span<const uint8_t> bytes);

}  // namespace qw::settings
