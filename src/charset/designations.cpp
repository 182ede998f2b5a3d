#include "charset/designations.h"

#include "charset/charset_state.h"
#include "charset/charset_tables.h"
#include "platform/codepage.h"

namespace qw::charset {

DesignatedSet LookUpDesignation(const CharsetState& state, std::string_view designator) {
    for (const auto& row : tables::Designations()) {
        if (designator != row.designator) continue;
        if (row.ansel && !state.config.anselDesignations) continue;
        if (TableFileExists(state, row.table)) return {DesignatedSet::Kind::Table, row.table, 0};
        if (row.codePage != 0 && platform::IsValidCodePage(row.codePage))
            return {DesignatedSet::Kind::CodePage, {}, row.codePage};
        return {};
    }
    return {};
}

}  // namespace qw::charset
