#pragma once
#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

// The one token enumeration shared by every terminal family.
//
// A descriptor row or control byte names its action by one of these tokens;
// the dispatcher performs it. Numbers are part of the engine's vocabulary
// (several are tested by number: 0 clear screen, 31 line feed, 35 carriage
// return, 61-64 the mask-converted attribute tokens, 65 SGR, 73 the
// bit-shuffled attribute, 202 show a control glyph, 220 form feed, 276 a
// decoded multi-byte character, 336 the status-string request ...), so a
// number, once given, never changes. New tokens take free numbers below 341.
//
// Flags: kTakesIntermediates marks tokens whose action looks at an
// intermediate byte (32-47) of a control sequence; for any other token a
// sequence carrying one is not the sequence the row describes and is ignored.
// kCancelsWrap marks the tokens on which a terminal of the VT family drops a
// pending wrap (the cursor then stays on the last column), as the VT220
// does.

namespace qw::engine {

inline constexpr uint8_t kTakesIntermediates = 1;
inline constexpr uint8_t kCancelsWrap = 2;

// X(name, number, flags)
#define QW_ENGINE_TOKENS(X)                                                  \
    X(CLEAR_SCREEN, 0, 0)                                                    \
    X(IGNORE, 1, 0)                                                          \
    X(KERMIT_START, 2, 0)                                                    \
    X(ANSWERBACK, 3, 0)                                                      \
    X(BELL, 4, 0)                                                            \
    X(BACKSPACE, 5, 0)                                                       \
    X(TAB, 6, 0)                                                             \
    X(SHIFT_OUT, 7, 0)                                                       \
    X(SHIFT_IN, 8, 0)                                                        \
    X(WRITE_LITERAL, 9, 0)                                                   \
    X(HOST_COMMAND, 10, 0)                                                   \
    X(PRINT_DC2, 11, 0)                                                      \
    X(XOFF_MARK, 12, 0)                                                      \
    X(SUB_CHAR, 13, 0)                                                       \
    X(CURSOR_POSITION, 14, 0)                                                \
    X(SCO_REVERSE_FG, 15, 0)                                                 \
    X(SELECTIVE_ERASE_LINE, 16, kCancelsWrap)                                \
    X(ERASE_LINE_START, 17, kCancelsWrap)                                    \
    X(ERASE_LINE_ALL, 18, kCancelsWrap)                                      \
    X(ERASE_LINE_END, 19, kCancelsWrap)                                      \
    X(SELECTIVE_ERASE_SCREEN, 20, kCancelsWrap)                              \
    X(ERASE_SCREEN_ALL, 21, kCancelsWrap)                                    \
    X(ERASE_SCREEN_START, 22, kCancelsWrap)                                  \
    X(ERASE_SCREEN_END, 23, kCancelsWrap)                                    \
    X(SCO_BLINK_BIT, 24, 0)                                                  \
    X(CURSOR_LEFT, 25, 0)                                                    \
    X(SCO_CURSOR_SHAPE, 26, 0)                                               \
    X(STATUS_CONTROL_CONT, 27, 0)                                            \
    X(CURSOR_RIGHT, 28, 0)                                                   \
    X(SCO_BORDER, 29, 0)                                                     \
    X(CURSOR_UP, 30, 0)                                                      \
    X(LINE_FEED, 31, kCancelsWrap)                                           \
    X(CURSOR_DOWN, 32, 0)                                                    \
    X(SCO_MARGIN_SET, 33, 0)                                                 \
    X(SAVE_CURSOR, 34, 0)                                                    \
    X(CARRIAGE_RETURN, 35, 0)                                                \
    X(RESTORE_CURSOR, 36, 0)                                                 \
    X(KEY_PROGRAM_SCO, 37, 0)                                                \
    X(AUTOWRAP_ON, 38, 0)                                                    \
    X(AUTOWRAP_OFF, 39, 0)                                                   \
    X(CURSOR_KEYS_APP, 40, 0)                                                \
    X(CURSOR_KEYS_NORMAL, 41, 0)                                             \
    X(COLUMNS_132, 42, 0)                                                    \
    X(COLUMNS_80, 43, 0)                                                     \
    X(GRAPHICS_ENTER, 44, 0)                                                 \
    X(GRAPHICS_LEAVE, 45, 0)                                                 \
    X(DCS_REQUEST, 46, kTakesIntermediates)                                  \
    X(SOFT_CHARS_LOAD, 47, kTakesIntermediates)                              \
    X(ORIGIN_ON, 48, 0)                                                      \
    X(ORIGIN_OFF, 49, 0)                                                     \
    X(MOUSE_ON, 50, 0)                                                       \
    X(MOUSE_OFF, 51, 0)                                                      \
    X(CURSOR_VISIBLE, 52, 0)                                                 \
    X(CURSOR_INVISIBLE, 53, 0)                                               \
    X(PRIVATE_MODE_SET, 54, 0)                                               \
    X(PRIVATE_MODE_RESET, 55, 0)                                             \
    X(DESIGNATE_G0, 56, 0)                                                   \
    X(DESIGNATE_MULTIBYTE, 57, 0)                                            \
    X(DESIGNATE_G1, 58, 0)                                                   \
    X(INDEX, 59, kCancelsWrap)                                               \
    X(REVERSE_INDEX, 60, kCancelsWrap)                                       \
    X(FIELD_ATTRIBUTE, 61, 0)                                                \
    X(FIELD_ATTRIBUTE_KEEP, 62, 0)                                           \
    X(CHAR_ATTRIBUTE, 63, 0)                                                 \
    X(PROTECT_FIELD_BITS, 64, 0)                                             \
    X(SGR, 65, 0)                                                            \
    X(NEXT_LINE, 66, 0)                                                      \
    X(DISPLAY_MODE_4, 67, 0)                                                 \
    X(C332_SWITCH_CONT, 68, 0)                                               \
    X(CURSOR_PREV_LINE, 69, 0)                                               \
    X(SCO_NORMAL_FG, 70, 0)                                                  \
    X(TAB_SET, 71, 0)                                                        \
    X(TABS_DEFAULT, 72, 0)                                                   \
    X(ATTRIBUTE_BITS, 73, 0)                                                 \
    X(TABS_CLEAR_ALL, 74, 0)                                                 \
    X(TAB_CLEAR, 75, 0)                                                      \
    X(AUTO_PRINT_ON, 76, 0)                                                  \
    X(PRINT_CONTROLLER_ON, 77, 0)                                            \
    X(PRINT_SCREEN, 78, 0)                                                   \
    X(PASSTHROUGH_PRINT, 79, 0)                                              \
    X(INSERT_MODE_ON, 80, 0)                                                 \
    X(INSERT_MODE_OFF, 81, 0)                                                \
    X(HOST_NOT_READY, 82, 0)                                                 \
    X(HOST_READY, 83, 0)                                                     \
    X(SCO_COLOUR_FILL, 84, 0)                                                \
    X(INSERT_LINES, 85, 0)                                                   \
    X(MOUSE_REPORT, 86, 0)                                                   \
    X(BACK_TAB, 87, 0)                                                       \
    X(SCO_REVERSE_BG, 88, 0)                                                 \
    X(TAB_FORWARD, 89, 0)                                                    \
    X(DELETE_CHARS, 90, kCancelsWrap)                                        \
    X(SCO_REPORT_COLOURS, 91, 0)                                             \
    X(DELETE_LINES, 92, 0)                                                   \
    X(INSERT_CHARS, 93, kCancelsWrap)                                        \
    X(SCROLL_UP, 94, 0)                                                      \
    X(SCROLL_DOWN, 95, 0)                                                    \
    X(CURSOR_ROW, 96, 0)                                                     \
    X(SCO_NORMAL_BG, 97, 0)                                                  \
    X(REPLIES_8BIT, 98, 0)                                                   \
    X(CURSOR_COLUMN, 99, 0)                                                  \
    X(ERASE_CHARS, 100, kCancelsWrap)                                        \
    X(REPEAT_CHAR, 101, 0)                                                   \
    X(SCREEN_ALIGNMENT, 102, 0)                                              \
    X(DEVICE_STATUS, 103, 0)                                                 \
    X(CURSOR_REPORT, 104, 0)                                                 \
    X(LOCKING_SHIFT_G2, 105, 0)                                              \
    X(LOCKING_SHIFT_G3, 106, 0)                                              \
    X(SINGLE_SHIFT_G2, 107, 0)                                               \
    X(SINGLE_SHIFT_G3, 108, 0)                                               \
    X(SCO_CURSOR_VISIBILITY, 109, 0)                                         \
    X(DEVICE_ATTRIBUTES, 110, 0)                                             \
    X(IDENTIFY, 111, 0)                                                      \
    X(RESET, 112, 0)                                                         \
    X(DEL_CHAR, 113, 0)                                                      \
    X(ESC_ESC, 114, 0)                                                       \
    X(SCO_WRITE_OEM, 115, 0)                                                 \
    X(SCO_WRITE_CHAR, 116, 0)                                                \
    X(REPLIES_7BIT, 117, 0)                                                  \
    X(PRINTER_STATUS, 118, 0)                                                \
    X(SOFT_RESET, 119, 0)                                                    \
    X(CLEAR_TO_MARGINS, 120, 0)                                              \
    X(MODE_RESET, 121, 0)                                                    \
    X(MODE_SET, 122, 0)                                                      \
    X(WRITE_PROTECT_ON, 123, 0)                                              \
    X(WRITE_PROTECT_OFF, 124, 0)                                             \
    X(DESIGNATE_G2, 125, 0)                                                  \
    X(DESIGNATE_G1_96, 126, 0)                                               \
    X(DESIGNATE_G2_96, 127, 0)                                               \
    X(DESIGNATE_G3_96, 128, 0)                                               \
    X(DESIGNATE_G3, 129, 0)                                                  \
    X(MOUSE_MODE, 130, 0)                                                    \
    X(ZMODEM_START, 131, 0)                                                  \
    X(LOCKING_SHIFT_GR_G1, 132, 0)                                           \
    X(LOCKING_SHIFT_GR_G2, 133, 0)                                           \
    X(LOCKING_SHIFT_GR_G3, 134, 0)                                           \
    X(WRITE_CODED_CHAR, 135, 0)                                              \
    X(ENCODED_CHAR, 136, 0)                                                  \
    X(BACK_INDEX, 137, 0)                                                    \
    X(FORWARD_INDEX, 138, 0)                                                 \
    X(STATUS_TEXT_OR_SHIFT_LEFT, 139, kTakesIntermediates)                   \
    X(STATUS_KIND_OR_SHIFT_RIGHT, 140, kTakesIntermediates)                  \
    X(CURSOR_LAST_ROW, 141, 0)                                               \
    X(LINUX_COLOURS, 142, 0)                                                 \
    X(SELECT_UTF8, 143, 0)                                                   \
    X(RECT_FILL_OR_EXTENT, 144, kTakesIntermediates)                         \
    X(RECT_COPY, 145, kTakesIntermediates)                                   \
    X(RECT_ERASE_OR_PAGE, 146, kTakesIntermediates)                          \
    X(MARGINS_FULL, 147, 0)                                                  \
    X(MARGINS_OR_RECT_ATTR, 148, kTakesIntermediates)                        \
    X(RECT_REVERSE_OR_WINDOW, 149, kTakesIntermediates)                      \
    X(SCO_FULL_RESET, 150, 0)                                                \
    X(ERASE_IN_MARGINS, 151, 0)                                              \
    X(MARGIN_REPORT, 152, 0)                                                 \
    X(CR_REVERSE_INDEX, 153, 0)                                              \
    X(LOCK_MEMORY, 154, 0)                                                   \
    X(UNLOCK_MEMORY, 155, 0)                                                 \
    X(LINUX_PALETTE_RESET, 156, 0)                                           \
    X(LINUX_PALETTE_SET, 157, 0)                                             \
    X(AUX_TWO_WAY, 158, 0)                                                   \
    X(AUX_LEAVE_INPUT, 159, 0)                                               \
    X(AUX_INPUT, 160, 0)                                                     \
    X(KEY_PROGRAM, 161, 0)                                                   \
    X(AUX_CLOSE, 162, 0)                                                     \
    X(SET_ROWS, 163, kTakesIntermediates)                                    \
    X(MARC8_SUBSCRIPT, 164, 0)                                               \
    X(MARC8_SUPERSCRIPT, 165, 0)                                             \
    X(MARC8_GREEK, 166, 0)                                                   \
    X(MARC8_ASCII, 167, 0)                                                   \
    X(AUTO_PRINT_OFF, 168, 0)                                                \
    X(OSC_STRING, 169, 0)                                                    \
    X(PRINT_CONTROLLER_OFF, 170, 0)                                          \
    X(PASSTHROUGH_PRINT_OFF, 171, 0)                                         \
    X(PRIVATE_MODE_REQUEST, 195, kTakesIntermediates)                        \
    X(SECONDARY_ATTRIBUTES, 196, 0)                                          \
    X(SHOW_CONTROL, 202, 0)                                                  \
    X(HOST_STATUS_TEXT, 215, 0)                                              \
    X(HOST_STATUS_OFF, 217, 0)                                               \
    X(LABEL_LINE, 219, 0)                                                    \
    X(FORM_FEED, 220, 0)                                                     \
    X(CURSOR_HOME, 221, 0)                                                   \
    X(CURSOR_LEFT_WRAP, 222, 0)                                              \
    X(CURSOR_LEFT_ROW_WRAP, 223, 0)                                          \
    X(CURSOR_RIGHT_WRAP, 224, 0)                                             \
    X(CURSOR_RIGHT_ROW_WRAP, 225, 0)                                         \
    X(CURSOR_UP_WRAP, 226, 0)                                                \
    X(CURSOR_DOWN_WRAP, 227, 0)                                              \
    X(CURSOR_ADDRESS_COL_ROW, 228, 0)                                        \
    X(FIELD_TAB, 229, 0)                                                     \
    X(TAB_OR_FIELD, 230, 0)                                                  \
    X(CLEAR_SCREEN_ALWAYS, 231, 0)                                           \
    X(CLEAR_TO_NORMAL, 232, 0)                                               \
    X(FILL_SCREEN, 233, 0)                                                   \
    X(SWITCH_TO_VT220, 234, 0)                                               \
    X(SWITCH_TO_C332, 235, 0)                                                \
    X(HOST_STATUS_START, 238, 0)                                             \
    X(LOAD_KEYS_C332E, 240, 0)                                               \
    X(ERASE_LINE_FIELD, 241, 0)                                              \
    X(ERASE_UNPROTECTED_END, 242, 0)                                         \
    X(INSERT_LINE_COL1, 243, 0)                                              \
    X(DELETE_LINE_COL1, 244, 0)                                              \
    X(INSERT_LINE_PROTECTED, 245, 0)                                         \
    X(DELETE_LINE_PROTECTED, 246, 0)                                         \
    X(DELETE_CHAR_PROTECTED, 247, 0)                                         \
    X(INSERT_WRITE_CP437, 248, 0)                                            \
    X(SHIFT_SCREEN_LEFT, 249, 0)                                             \
    X(SHIFT_SCREEN_RIGHT, 250, 0)                                            \
    X(INSERT_MODE_TOGGLE, 251, 0)                                            \
    X(PROTECT_MODE_ON, 252, 0)                                               \
    X(PROTECT_MODE_OFF, 253, 0)                                              \
    X(BLOCK_MODE_ON, 254, 0)                                                 \
    X(PROTECT_BITS_NORMAL, 255, 0)                                           \
    X(PROTECT_BITS_REVERSE, 256, 0)                                          \
    X(PROTECT_BITS_DIM, 257, 0)                                              \
    X(PROTECT_BITS_ADD_BLINK, 258, 0)                                        \
    X(PROTECT_BITS_ADD_UNDERLINE, 259, 0)                                    \
    X(PROTECT_BITS_ADD_REVERSE, 260, 0)                                      \
    X(PROTECT_BITS_ADD_DIM, 261, 0)                                          \
    X(CHAR_DEFINITION, 262, 0)                                               \
    X(CURSOR_BLOCK_BLINK, 263, 0)                                            \
    X(CURSOR_BLOCK_STEADY, 264, 0)                                           \
    X(CURSOR_UNDERLINE_BLINK, 265, 0)                                        \
    X(CURSOR_UNDERLINE_STEADY, 266, 0)                                       \
    X(SCROLLING_OFF, 267, 0)                                                 \
    X(SCROLLING_ON, 268, 0)                                                  \
    X(DUPLEX, 269, 0)                                                        \
    X(IBM_COMPAT_ON, 270, 0)                                                 \
    X(IBM_COMPAT_OFF, 271, 0)                                                \
    X(WIDTH_CLEAR_NEVER, 272, 0)                                             \
    X(WIDTH_CLEAR_CHANGED, 273, 0)                                           \
    X(ROWS_24, 274, 0)                                                       \
    X(ROWS_25, 275, 0)                                                       \
    X(MULTIBYTE_CHAR, 276, 0)                                                \
    X(ROWS_42, 277, 0)                                                       \
    X(ROWS_43, 278, 0)                                                       \
    X(CHAR_SEND_ON, 279, 0)                                                  \
    X(CHAR_SEND_OFF, 280, 0)                                                 \
    X(SOFT_RESET_HOME, 281, 0)                                               \
    X(C332_MODE_SET, 282, 0)                                                 \
    X(C332_MODE_RESET, 283, 0)                                               \
    X(GRAPHICS_SHIFT_ON, 284, 0)                                             \
    X(GRAPHICS_SHIFT_OFF, 285, 0)                                            \
    X(GRAPHICS_CHAR, 286, 0)                                                 \
    X(ESC_GRAPHIC, 287, 0)                                                   \
    X(BANK_LOAD, 288, 0)                                                     \
    X(G0_FROM_BANK, 289, 0)                                                  \
    X(G1_FROM_BANK, 290, 0)                                                  \
    X(GL_TABLE_PROTECTED, 291, 0)                                            \
    X(GL_G0_UNPROTECTED, 292, 0)                                             \
    X(IBM_G0_SELECT, 293, 0)                                                 \
    X(IBM_G1_SELECT, 294, 0)                                                 \
    X(SELECT_PAGE, 295, 0)                                                   \
    X(PAGE_NEXT, 296, 0)                                                     \
    X(PAGE_PREVIOUS, 297, 0)                                                 \
    X(PAGE_AND_CURSOR, 298, 0)                                               \
    X(CURSOR_READ, 299, 0)                                                   \
    X(CURSOR_READ_NO_CR, 300, 0)                                             \
    X(CURSOR_READ_DECIMAL, 301, 0)                                           \
    X(CURSOR_READ_PAGE, 302, 0)                                              \
    X(HOST_READY_REPORT, 303, 0)                                             \
    X(REPLY_ESC, 304, 0)                                                     \
    X(SEND_LINE, 305, 0)                                                     \
    X(SEND_LINE_MARKED, 306, 0)                                              \
    X(SEND_CHAR, 307, 0)                                                     \
    X(RECT_FILL_TO, 308, 0)                                                  \
    X(RECT_FILL_SIZE, 309, 0)                                                \
    X(RECT_FILL_CHAR, 310, 0)                                                \
    X(RECT_FILL_TO_PROTECTED, 311, 0)                                        \
    X(RECT_FILL_SIZE_PROTECTED, 312, 0)                                      \
    X(HOST_STATUS_ON, 313, 0)                                                \
    X(HOST_STATUS_TEXT_BLANK, 314, 0)                                        \
    X(CLEAR_STATUS_RESET, 315, 0)                                            \
    X(KEY_OR_LABEL, 316, 0)                                                  \
    X(SET_TITLE, 317, 0)                                                     \
    X(ANSWERBACK_FLAGS, 318, 0)                                              \
    X(ANSWERBACK_SET, 319, 0)                                                \
    X(ANSWERBACK_CONCEAL, 320, 0)                                            \
    X(ANSWERBACK_REVEAL, 321, 0)                                             \
    X(ANSWERBACK_ENABLE, 322, 0)                                             \
    X(ANSWERBACK_DISABLE, 323, 0)                                            \
    X(CHAR_DEFINITION_START, 324, 0)                                         \
    X(TRANSFER_STATUS, 325, 0)                                               \
    X(RELOAD_KEYS, 326, 0)                                                   \
    X(KEY_PROGRAM_FIXED, 327, 0)                                             \
    X(KEY_LABELS_REPLY, 328, 0)                                              \
    X(KEY_DEFS_REPLY, 329, 0)                                                \
    X(FILE_LINE_OUTPUT, 330, 0)                                              \
    X(FILE_LINE_INPUT, 331, 0)                                               \
    X(BLOCK_END, 332, 0)                                                     \
    X(CAN_DETECT, 333, 0)                                                    \
    X(RECT_CHECKSUM, 334, kTakesIntermediates)                               \
    X(ANSI_MODE_REQUEST, 335, kTakesIntermediates)                           \
    X(STATUS_STRING_REQUEST, 336, 0)                                         \
    X(SAVE_CURSOR_OR_MARGINS, 337, 0)                                        \
    X(SELECTIVE_ERASE_RECT, 338, kTakesIntermediates)                        \
    X(HOST_STATUS_COLLECTED, 339, 0)                                         \
    X(PRIVATE_STATUS_REQUEST, 340, 0)

enum class Token : uint16_t {
#define QW_TOKEN_ENUM(name, number, flags) name = number,
    QW_ENGINE_TOKENS(QW_TOKEN_ENUM)
#undef QW_TOKEN_ENUM
};

// Tokens are 0-340; this value in a control map means "not a single-byte
// control: the byte starts or continues a sequence".
inline constexpr uint16_t kNotAControl = 341;
inline constexpr uint16_t kTokenLimit = 341;

struct TokenInfo {
    std::string_view name;
    uint16_t number;
    uint8_t flags;
};

// Every token, in number order.
inline constexpr TokenInfo kTokenInfo[] = {
#define QW_TOKEN_INFO(name, number, flags) {#name, number, flags},
    QW_ENGINE_TOKENS(QW_TOKEN_INFO)
#undef QW_TOKEN_INFO
};

// Lookup by name (the descriptor compiler) and by number (the dispatcher).
inline constexpr const TokenInfo* FindToken(std::string_view name) {
    for (const TokenInfo& t : kTokenInfo)
        if (t.name == name) return &t;
    return nullptr;
}
inline constexpr const TokenInfo* FindToken(uint16_t number) {
    for (const TokenInfo& t : kTokenInfo)
        if (t.number == number) return &t;
    return nullptr;
}
// Flags by token number, for the dispatcher (one lookup per token).
inline constexpr auto kTokenFlagsByNumber = [] {
    std::array<uint8_t, kTokenLimit> flags{};
    for (const TokenInfo& t : kTokenInfo) flags[t.number] = t.flags;
    return flags;
}();
inline constexpr uint8_t TokenFlags(uint16_t number) {
    return number < kTokenLimit ? kTokenFlagsByNumber[number] : 0;
}
inline constexpr std::string_view TokenName(uint16_t number) {
    const TokenInfo* t = FindToken(number);
    return t ? t->name : std::string_view("?");
}

// Numbers are unique and in order: checked when the header is compiled.
inline constexpr bool TokensInOrder() {
    for (size_t i = 1; i < std::size(kTokenInfo); ++i)
        if (kTokenInfo[i].number <= kTokenInfo[i - 1].number) return false;
    return kTokenInfo[std::size(kTokenInfo) - 1].number < kTokenLimit;
}
static_assert(TokensInOrder(), "token numbers must be unique, ascending and below 341");
// The mask-converted attribute tokens are one range.
static_assert(uint16_t(Token::FIELD_ATTRIBUTE) + 3 == uint16_t(Token::PROTECT_FIELD_BITS) &&
              uint16_t(Token::FIELD_ATTRIBUTE_KEEP) == uint16_t(Token::FIELD_ATTRIBUTE) + 1 &&
              uint16_t(Token::CHAR_ATTRIBUTE) == uint16_t(Token::FIELD_ATTRIBUTE) + 2);

}  // namespace qw::engine
