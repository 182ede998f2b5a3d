#pragma once
#include <array>
#include <cstdint>

namespace qw::engine {

// Tab columns in ascending order; entries after the last stop are 0.
struct TabStops {
    static constexpr int kCapacity = 250;
    std::array<uint8_t, kCapacity> columns{};
    friend bool operator==(const TabStops&, const TabStops&) = default;
};

// The settings' default list: 9, 17, ..., 73.
TabStops SettingsDefaultTabStops();

// The first stop after `col`, else `lineEnd`.
int NextTabStop(const TabStops& t, int col, int lineEnd);
// The last stop before `col`, else 1.
int PreviousTabStop(const TabStops& t, int col);
// Inserts `col` in order (a full list drops its last entry). Columns outside
// 1..255 are ignored.
void SetTabStop(TabStops& t, int col);
void ClearTabStop(TabStops& t, int col);
void ClearAllTabStops(TabStops& t);
// 1, 9, 17, ... up to `lineLength`.
void DefaultTabStops(TabStops& t, int lineLength);

}  // namespace qw::engine
