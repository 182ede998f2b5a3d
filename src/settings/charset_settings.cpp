#include "settings/charset_settings.h"

#include <string>

#include "charset/charset_state.h"
#include "charset/national_sets.h"
#include "charset/translation_table.h"

namespace qw::charset {

namespace st = settings;

void ReadCharsetSettings(CharsetConfig& config, const st::Record& record) {
    config.euroByte = st::Get(record, st::kEuroChar);
    config.backspace = st::Get(record, st::kBackspaceChar);
    config.screenTableName = st::Get(record, st::kScreenUniFile);
    config.printerTableName = st::Get(record, st::kPassthruUniFile);
    config.anselDesignations = st::Get(record, st::kAnselDesignations);
}

CharsetId ScreenCharset(const st::Record& record) {
    switch (st::Get(record, st::kHostCharsetKind)) {
        case kKindTranslate:
            return CharsetId(st::Get(record, st::kHostCodePage));
        case kKindOem:
            return kOem;
        case kKindDec:
            return kDec;
        default:
            return kIso;
    }
}

CharsetId PrinterCharset(const st::Record& record) { return CharsetId(st::Get(record, st::kPassthruCodePage)); }

namespace {

bool ApplyName(st::Record& record, const CharsetState& state, std::string_view name, CharsetTarget target) {
    const bool screen = target == CharsetTarget::Screen;
    if (int nrcs = NationalSetFromName(name); nrcs >= 0) {
        st::Set(record, screen ? st::kScreenCharset : st::kPassthruCharset, uint8_t(nrcs));
        return true;
    }
    CharsetId id = CharsetFromName(name);
    if (id == kUnknownCharset) {
        // A translation file of that name; the name is kept as given.
        std::string file(name);
        if (file.size() > st::kScreenUniFile.capacity || !TableFileExists(state, file)) return false;
        st::Set(record, screen ? st::kScreenUniFile : st::kPassthruUniFile, file);
        id = screen ? kOtherCrt : kOtherPrt;
    }
    if (screen) SetScreenCharset(record, id);
    else st::Set(record, st::kPassthruCodePage, uint32_t(id));
    return true;
}

}  // namespace

void SetScreenCharset(st::Record& record, CharsetId id) {
    if (id == kIso || id == kOem || id == kDec) {
        st::Set(record, st::kHostCharsetKind, id == kIso ? kKindIso : id == kOem ? kKindOem : kKindDec);
        return;
    }
    st::Set(record, st::kHostCodePage, uint32_t(id));
    st::Set(record, st::kHostCharsetKind, kKindTranslate);
}

bool ApplyCharsetCommand(st::Record& record, CharsetState& state, std::string_view name, CharsetTarget target) {
    if (!ApplyName(record, state, name, target)) return false;
    ReadCharsetSettings(state.config, record);
    return true;
}

std::string CurrentCharsetName(const st::Record& record, const CharsetState& state, CharsetTarget target) {
    CharsetId id = target == CharsetTarget::Screen ? ScreenCharset(record) : PrinterCharset(record);
    if (id == kOtherCrt) return st::Get(record, st::kScreenUniFile);
    if (id == kOtherPrt) return st::Get(record, st::kPassthruUniFile);
    return CharsetName(state, id, false);
}

}  // namespace qw::charset
