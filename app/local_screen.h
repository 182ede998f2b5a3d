#pragma once
// The local screens of the command words: the terminal screen is saved,
// the program's own text is shown in its place and read with the keys, and
// the terminal screen comes back as it was.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/key_listing.h"

namespace qw::core {

class Application;

// Reads one key for a local screen; nullopt when no key can come any more
// (no one can type, or the program is ending).
using LocalKeyReader = std::function<std::optional<uint16_t>()>;

class LocalScreen {
public:
    LocalScreen(Application& app, LocalKeyReader readKey);
    ~LocalScreen();
    LocalScreen(const LocalScreen&) = delete;
    LocalScreen& operator=(const LocalScreen&) = delete;

    int Rows() const;
    int Columns() const;
    void Clear();
    // Text at (row, col), cut at the screen's edge; `attribute` is an entry
    // of the colour table (0 normal, 1 highlighted, 4 reverse).
    void Text(int row, int col, std::string_view utf8, int attribute = 0);
    void Line(int row, const keyboard::ListingLine& line);
    std::optional<uint16_t> Key() { return readKey_(); }
    // A line typed at (row, col) after `prompt`; nullopt on Esc.
    std::optional<std::string> ReadLine(int row, std::string_view prompt);

private:
    Application& app_;
    LocalKeyReader readKey_;
    bool saved_ = false;
};

// Lines page by page, "HIT ENTER TO CONTINUE" under each page; Esc or a key
// of `stopKeys` ends the showing early.
void ShowPages(LocalScreen& screen, const std::vector<keyboard::ListingLine>& lines, std::string_view stopKeys = "");

// A choice among `items` under `heading`: the arrows, PgUp, PgDn, Home and
// End move, Return picks (its index), Esc gives nullopt.
std::optional<size_t> ChooseItem(LocalScreen& screen, std::string_view heading, const std::vector<std::string>& items);

}  // namespace qw::core
