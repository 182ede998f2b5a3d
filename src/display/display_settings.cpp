#include "display/display_settings.h"

#include <algorithm>

namespace qw::display {

namespace st = settings;

Rgb RgbFromStored(uint32_t v) { return Rgb((v & 0xFF) << 16 | (v & 0xFF00) | ((v >> 16) & 0xFF)); }
uint32_t StoredFromRgb(Rgb c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

namespace {

void ReadRect(const st::Record& r, st::SWordsField f, DisplaySettings::SizeClass& c) {
    c.left = st::Get(r, f, 0);
    c.top = st::Get(r, f, 1);
    c.width = st::Get(r, f, 2);
    c.height = st::Get(r, f, 3);
}

void WriteRect(st::Record& r, st::SWordsField f, const DisplaySettings::SizeClass& c) {
    auto clamp16 = [](int v) { return int16_t(std::clamp(v, -32768, 32767)); };
    st::Set(r, f, 0, clamp16(c.left));
    st::Set(r, f, 1, clamp16(c.top));
    st::Set(r, f, 2, clamp16(c.width));
    st::Set(r, f, 3, clamp16(c.height));
}

// Two signed 16-bit values in one long: the low word first.
void Split(uint32_t v, int& a, int& b) {
    a = int16_t(v & 0xFFFF);
    b = int16_t(v >> 16);
}

}  // namespace

DisplaySettings DisplaySettingsFromRecord(const st::Record& r) {
    DisplaySettings s;
    s.face = st::Get(r, st::kScreenFontFace);
    if (s.face.empty()) s.face = "Terminal";
    s.narrow.fontHeight = st::Get(r, st::kFontHeightNarrow);
    s.narrow.fontWidth = st::Get(r, st::kFontWidthNarrow);
    s.narrow.bold = st::Get(r, st::kBoldFontNarrow);
    s.narrow.maximized = st::Get(r, st::kMaximizedNarrow);
    ReadRect(r, st::kWindowRectNarrow, s.narrow);
    s.wide.fontHeight = st::Get(r, st::kFontHeightWide);
    s.wide.fontWidth = st::Get(r, st::kFontWidthWide);
    s.wide.bold = st::Get(r, st::kBoldFontWide);
    s.wide.maximized = st::Get(r, st::kMaximizedWide);
    ReadRect(r, st::kWindowRectWide, s.wide);
    s.fontCharset = st::Get(r, st::kScreenFontCharset);
    s.allowVariablePitch = st::Get(r, st::kVariableFonts);
    s.fontAlternatives = st::Get(r, st::kAltScreenFonts);
    s.windowStyle = st::Get(r, st::kWindowStyle);
    s.trackPosition = st::Get(r, st::kTrackWindow);
    s.singleInstance = st::Get(r, st::kSingleInstance);
    s.title = st::Get(r, st::kWindowTitle);
    s.statusLine = st::Get(r, st::kStatusLine);
    s.gauge = st::Get(r, st::kColumnGauge);
    s.blockCursor = st::Get(r, st::kBlockCursor);
    s.blinkingCursor = !st::Get(r, st::kSteadyCursor);
    // A mode byte from a damaged file falls back to full attributes.
    s.mode = DisplayModeFromByte(st::Get(r, st::kDisplayMode)).value_or(kDefaultDisplayMode);
    for (int i = 0; i < 16; ++i) s.palette[size_t(i)] = RgbFromStored(st::Get(r, st::kPalette, size_t(i)));
    s.picture.file = st::Get(r, st::kPictureFile);
    s.picture.mode = std::min<int>(st::Get(r, st::kPictureMode), 2);
    Split(st::Get(r, st::kPicturePosition, 0), s.picture.placeLeft, s.picture.placeTop);
    Split(st::Get(r, st::kPicturePosition, 1), s.picture.placeRight, s.picture.placeBottom);
    Split(st::Get(r, st::kPictureViewport, 0), s.picture.viewLeft, s.picture.viewTop);
    Split(st::Get(r, st::kPictureViewport, 1), s.picture.viewRight, s.picture.viewBottom);
    s.picture.contrast = st::Get(r, st::kPictureContrast);
    s.picture.brightness = st::Get(r, st::kPictureBrightness);
    return s;
}

void BidiFromRecord(const st::Record& r, bool& reorder, bool& rightToLeftLines) {
    reorder = st::GetBits(r, st::kBidiOptions, st::kBidiReorder);
    rightToLeftLines = st::Get(r, st::kRightToLeft);
}

void StoreDisplaySettings(st::Record& r, const DisplaySettings& s) {
    st::Set(r, st::kScreenFontFace, s.face);
    auto word = [](int v) { return int16_t(std::clamp(v, -32768, 32767)); };
    st::Set(r, st::kFontHeightNarrow, word(s.narrow.fontHeight));
    st::Set(r, st::kFontWidthNarrow, word(s.narrow.fontWidth));
    st::Set(r, st::kMaximizedNarrow, s.narrow.maximized);
    WriteRect(r, st::kWindowRectNarrow, s.narrow);
    st::Set(r, st::kFontHeightWide, word(s.wide.fontHeight));
    st::Set(r, st::kFontWidthWide, word(s.wide.fontWidth));
    st::Set(r, st::kMaximizedWide, s.wide.maximized);
    WriteRect(r, st::kWindowRectWide, s.wide);
    st::Set(r, st::kScreenFontCharset, s.fontCharset);
    st::Set(r, st::kBlockCursor, s.blockCursor);
    st::Set(r, st::kSteadyCursor, !s.blinkingCursor);
    st::Set(r, st::kDisplayMode, uint8_t(s.mode));
    for (int i = 0; i < 16; ++i) st::Set(r, st::kPalette, size_t(i), StoredFromRgb(s.palette[size_t(i)]));
    st::Set(r, st::kPictureFile, s.picture.file);
    st::Set(r, st::kPictureContrast, word(s.picture.contrast));
    st::Set(r, st::kPictureBrightness, word(s.picture.brightness));
}

}  // namespace qw::display
