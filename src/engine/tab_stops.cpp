#include "engine/tab_stops.h"

#include <algorithm>

namespace qw::engine {

TabStops SettingsDefaultTabStops() {
    TabStops t;
    for (int i = 0; i < 9; ++i) t.columns[i] = uint8_t(9 + 8 * i);
    return t;
}

int NextTabStop(const TabStops& t, int col, int lineEnd) {
    for (uint8_t c : t.columns) {
        if (c == 0) break;
        if (c > col) return std::min<int>(c, lineEnd);
    }
    return lineEnd;
}

int PreviousTabStop(const TabStops& t, int col) {
    int prev = 1;
    for (uint8_t c : t.columns) {
        if (c == 0 || c >= col) break;
        prev = c;
    }
    return prev;
}

void SetTabStop(TabStops& t, int col) {
    if (col < 1 || col > 255) return;
    auto& a = t.columns;
    int i = 0;
    while (i < TabStops::kCapacity && a[i] != 0 && a[i] < col) ++i;
    if (i == TabStops::kCapacity || a[i] == col) return;
    std::copy_backward(a.begin() + i, a.end() - 1, a.end());
    a[i] = uint8_t(col);
}

void ClearTabStop(TabStops& t, int col) {
    auto& a = t.columns;
    auto it = std::find(a.begin(), a.end(), uint8_t(col));
    if (col < 1 || col > 255 || it == a.end()) return;
    std::copy(it + 1, a.end(), it);
    a.back() = 0;
}

void ClearAllTabStops(TabStops& t) { t.columns.fill(0); }

void DefaultTabStops(TabStops& t, int lineLength) {
    ClearAllTabStops(t);
    int i = 0;
    for (int c = 1; c <= std::min(lineLength, 255) && i < TabStops::kCapacity; c += 8)
        t.columns[i++] = uint8_t(c);
}

}  // namespace qw::engine
