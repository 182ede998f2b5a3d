#include "keyboard/compose.h"

#include "text/composition.h"

namespace qw::keyboard {

namespace {

struct Pair {
    char first, second;
    char32_t result;
};

// Searched in order. The entries whose result the table gives as a code of
// Windows code page 1252 (0x80, 0x8C, 0x99, 0x9C, 0x9F) hold its character.
constexpr Pair kComposeTable[] = {
    {'`', 'a', U'à'}, {'`', 'e', U'è'}, {'`', 'i', U'ì'}, {'`', 'o', U'ò'}, {'`', 'u', U'ù'},
    {'`', 'A', U'À'}, {'`', 'E', U'È'}, {'`', 'I', U'Ì'}, {'`', 'O', U'Ò'}, {'`', 'U', U'Ù'},
    {'\'', 'a', U'á'}, {'\'', 'e', U'é'}, {'\'', 'i', U'í'}, {'\'', 'o', U'ó'}, {'\'', 'u', U'ú'},
    {'\'', 'A', U'Á'}, {'\'', 'E', U'É'}, {'\'', 'I', U'Í'}, {'\'', 'O', U'Ó'}, {'\'', 'U', U'Ú'},
    {'\'', 'y', U'ý'}, {'\'', 'Y', U'Ý'},
    {'\'', 'd', U'ð'}, {'-', 'd', U'ð'}, {'\'', 'D', U'Ð'}, {'-', 'D', U'Ð'},
    {'^', 'a', U'â'}, {'^', 'e', U'ê'}, {'^', 'i', U'î'}, {'^', 'o', U'ô'}, {'^', 'u', U'û'},
    {'^', 'A', U'Â'}, {'^', 'E', U'Ê'}, {'^', 'I', U'Î'}, {'^', 'O', U'Ô'}, {'^', 'U', U'Û'},
    {':', 'a', U'ä'}, {':', 'e', U'ë'}, {':', 'i', U'ï'}, {':', 'o', U'ö'}, {':', 'u', U'ü'},
    {':', 'A', U'Ä'}, {':', 'E', U'Ë'}, {':', 'I', U'Ï'}, {':', 'O', U'Ö'}, {':', 'U', U'Ü'},
    {':', 'y', U'ÿ'},
    {'"', 'a', U'ä'}, {'"', 'e', U'ë'}, {'"', 'i', U'ï'}, {'"', 'o', U'ö'}, {'"', 'u', U'ü'},
    {'"', 'A', U'Ä'}, {'"', 'E', U'Ë'}, {'"', 'I', U'Ï'}, {'"', 'O', U'Ö'}, {'"', 'U', U'Ü'},
    {'"', 'y', U'ÿ'},
    {':', 'Y', U'Ÿ'}, {'"', 'Y', U'Ÿ'}, {':', ' ', U'¨'}, {'"', ' ', U'¨'},
    {',', 'c', U'ç'}, {'c', ',', U'ç'}, {',', 'C', U'Ç'}, {'C', ',', U'Ç'}, {',', ' ', U'¸'},
    {'~', 'a', U'ã'}, {'~', 'n', U'ñ'}, {'~', 'o', U'õ'}, {'~', 'A', U'Ã'}, {'~', 'N', U'Ñ'},
    {'~', 'O', U'Õ'},
    {'&', 'a', U'æ'}, {'a', 'e', U'æ'}, {'&', 'A', U'Æ'}, {'A', 'E', U'Æ'},
    {'&', 's', U'ß'}, {'s', 's', U'ß'}, {'*', 'a', U'å'}, {'*', 'A', U'Å'},
    {'t', 'h', U'þ'}, {'T', 'H', U'Þ'},
    {'&', 'o', U'œ'}, {'o', 'e', U'œ'}, {'&', 'O', U'Œ'}, {'O', 'E', U'Œ'},
    {'/', 'o', U'ø'}, {'o', '/', U'ø'}, {'/', 'O', U'Ø'}, {'O', '/', U'Ø'},
    {'C', '/', U'¢'}, {'C', '|', U'¢'}, {'!', '!', U'¡'}, {'?', '?', U'¿'},
    {'L', '-', U'£'}, {'L', '=', U'£'}, {'Y', '-', U'¥'}, {'Y', '=', U'¥'},
    {'S', 'O', U'§'}, {'S', '0', U'§'}, {'S', '!', U'§'}, {'X', 'O', U'¤'}, {'X', '0', U'¤'},
    {'C', 'O', U'©'}, {'C', '0', U'©'}, {'R', 'O', U'®'}, {'T', 'M', U'™'}, {'e', '=', U'€'},
    {'A', '_', U'ª'}, {'O', '_', U'º'}, {'<', '<', U'«'}, {'>', '>', U'»'},
    {'0', '^', U'°'}, {'O', '^', U'°'}, {'1', '^', U'¹'}, {'2', '^', U'²'}, {'3', '^', U'³'},
    {'+', '-', U'±'}, {'-', ':', U'÷'}, {'/', 'U', U'µ'}, {'P', '!', U'¶'}, {'.', '^', U'·'},
    {'-', '^', U'¯'}, {'1', '4', U'¼'}, {'1', '2', U'½'}, {'3', '4', U'¾'},
};
static_assert(std::size(kComposeTable) == 127);

char32_t MarkOf(char32_t c) {
    switch (c) {
        case '"': case ':': return 0x0308;
        case '\'': return 0x0301;
        case '(': return 0x0306;
        case '*': return 0x0307;
        case ',': return 0x0327;
        case '-': return 0x0304;
        case '.': return 0x0323;
        case '<': return 0x030C;
        case '=': return 0x0333;
        case '>': case '^': return 0x0302;
        case '?': return 0x0309;
        case '_': return 0x0332;
        case '`': return 0x0300;
        case '~': return 0x0303;
        default: return 0;
    }
}

}  // namespace

std::optional<char32_t> ComposeCharacter(char32_t first, char32_t second) {
    for (const auto& p : kComposeTable)
        if (static_cast<char32_t>(static_cast<unsigned char>(p.first)) == first &&
            static_cast<char32_t>(static_cast<unsigned char>(p.second)) == second)
            return p.result;
    const char32_t mark = MarkOf(first);
    if (!mark) return std::nullopt;
    if (auto c = text::ComposePair(second, mark)) return *c;
    return std::nullopt;
}

}  // namespace qw::keyboard
