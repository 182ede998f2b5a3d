#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Windows code pages by number, on the system's converters. Code page 0 is
// the ANSI code page and 1 the OEM code page of the machine; this program
// runs as a Western-European Windows would (ANSI 1252, OEM 437).
namespace qw::platform {

constexpr uint32_t kAnsiCodePage = 1252;
constexpr uint32_t kOemCodePage = 437;
constexpr uint32_t kUtf8CodePage = 65001;

// 0 and 1 become the ANSI and OEM code pages; other numbers stay.
uint32_t ResolveCodePage(uint32_t codePage);

// True when the code page (after ResolveCodePage) has a converter here.
bool IsValidCodePage(uint32_t codePage);

// Every code page this machine converts, in ascending order.
std::vector<uint32_t> InstalledCodePages();

// The name the system gives the code page: the number, two blanks and a
// description in parentheses ("1252  (ANSI - Latin I)"); empty when the
// code page is not valid.
std::string CodePageName(uint32_t codePage);

// The code page of a character-set name as the system's converters know it
// ("UTF-8", "latin2", "IBM437", "windows-1251"), without regard to case or
// punctuation; nullopt when the name is unknown or its set is none of the
// code pages above.
std::optional<uint32_t> CodePageOfName(std::string_view name);

// The code set of the user's locale (nl_langinfo(CODESET) of LC_CTYPE as
// the environment sets it): "UTF-8", "ISO-8859-2", "ANSI_X3.4-1968" under
// C/POSIX; empty when the locale cannot be read.
std::string LocaleCodeSet();

// True when `byte` starts a two-byte character of a double-byte code page.
bool IsLeadByte(uint32_t codePage, uint8_t byte);

// Bytes to UTF-16. With `strict`, any byte sequence the code page does not
// define makes the conversion fail (nullopt); otherwise such a sequence gives
// U+FFFD. An invalid code page fails.
std::optional<std::u16string> MultiByteToWide(uint32_t codePage, std::string_view bytes,
                                              bool strict);

struct MultiByteResult {
    std::string bytes;
    bool usedDefault = false;  // a character had no mapping and became "?"
};

// UTF-16 to bytes; unmapped characters (and unpaired surrogates) give "?".
// An invalid code page gives nullopt.
std::optional<MultiByteResult> WideToMultiByte(uint32_t codePage, std::u16string_view text);

}  // namespace qw::platform
