// Up to eight pages, each with its own buffer and terminal state.
#include <utility>

#include "engine/screen_buffer.h"
#include "engine/screen_internal.h"

namespace qw::engine {

using namespace detail;

PageResult SelectPage(Screen& s, int n) {
    // The overlay gives the host's page back when it ends: no switching under it.
    if (n < 0 || n >= kPageCount || s.overlay) return PageResult::Ignored;
    if (n == s.currentPage) return PageResult::Same;
    ScreenUpdate u(s);
    PageRecord& target = s.pages[std::size_t(n)];
    PageRecord& current = s.pages[std::size_t(s.currentPage)];
    const int oldColumns = s.buf.columns, oldTotalRows = s.buf.totalRows;
    PageResult result = PageResult::Restored;
    ScreenBuffer buffer;
    TerminalState state;
    if (target.inUse) {
        buffer = std::move(target.buffer);
        state = std::move(target.state);
    } else {
        // A fresh page: blank, 80 columns, the current colours and tabs.
        const auto& t = s.term;
        if (!MakeBuffer(s, buffer, s.buf.memorySize, kMinColumns, s.buf.rows, t.colourTable[0]))
            return PageResult::NoMemory;
        std::fill(buffer.status.begin(), buffer.status.end(), Cell{32, t.reverseColour});
        state.colourTable = t.colourTable;
        state.colourSet = t.colourSet;
        state.reverseColour = t.reverseColour;
        state.tabs = t.tabs;
        state.wrapMode = t.wrapMode;
        state.bottomMargin = buffer.rows;
        state.rightMargin = buffer.columns;
        result = PageResult::Created;
    }
    current.inUse = true;
    current.buffer = std::move(s.buf);
    current.state = std::move(s.term);
    s.buf = std::move(buffer);
    s.term = std::move(state);
    target.inUse = false;  // its contents are live in the screen now
    s.currentPage = n;
    s.pageSwitched = true;
    s.pendingScrolls = 0;
    if (s.sink && (s.buf.columns != oldColumns || s.buf.totalRows != oldTotalRows))
        s.sink->Resize(s.buf.columns, s.buf.totalRows);
    Repaint(s);
    return result;
}

}  // namespace qw::engine
