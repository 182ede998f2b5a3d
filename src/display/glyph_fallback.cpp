#include "display/glyph_fallback.h"

#include <map>

#include "display/line_glyphs.h"
#include "text/supplementary.h"

namespace qw::display {
namespace {

using Rows = std::initializer_list<const char*>;

MonoBitmap FromRows(Rows rows) {
    MonoBitmap b;
    b.width = kLineGlyphWidth;
    b.height = kLineGlyphHeight;
    b.bits.assign(size_t(b.width) * b.height, 0);
    int y = 0;
    for (const char* r : rows) {
        for (int x = 0; x < b.width && r[x]; ++x) b.bits[size_t(y) * b.width + x] = r[x] == '#';
        if (++y == b.height) break;
    }
    return b;
}

std::map<uint16_t, MonoBitmap> MakeProgramGlyphs() {
    std::map<uint16_t, MonoBitmap> g;
    const char* e = ".......";
    // Rounded corners.
    g[0x256D] = FromRows({e, e, e, e, e, e, e, e, "....###", "...#...", "...#...", "...#...",
                          "...#...", "...#...", "...#...", "...#...", "...#..."});
    g[0x256E] = FromRows({e, e, e, e, e, e, e, e, "###....", "...#...", "...#...", "...#...",
                          "...#...", "...#...", "...#...", "...#...", "...#..."});
    g[0x256F] = FromRows({"...#...", "...#...", "...#...", "...#...", "...#...", "...#...",
                          "...#...", "...#...", "###...."});
    g[0x2570] = FromRows({"...#...", "...#...", "...#...", "...#...", "...#...", "...#...",
                          "...#...", "...#...", "....###"});
    // Lower and upper one-eighth blocks, the double low line.
    g[0x2581] = FromRows({e, e, e, e, e, e, e, e, e, e, e, e, e, e, e, "#######", "#######"});
    g[0x2594] = FromRows({"#######", "#######"});
    g[0x2017] = FromRows({e, e, e, e, e, e, e, e, e, e, e, e, e, "#######", e, "#######"});
    // Latin ligatures.
    g[0x0152] = FromRows({e, e, ".######", "#..#...", "#..#...", "#..#...", "#..###.", "#..#...",
                          "#..#...", "#..#...", "#..#...", ".######"});
    g[0x0153] = FromRows({e, e, e, e, e, ".##.##.", "#..#..#", "#..####", "#..#...", "#..#...",
                          "#..#..#", ".##.##."});
    // Modifier letters and spacing accents, drawn in the upper part of the cell.
    g[0x02BB] = FromRows({e, "...#...", "..#....", "..##...", "..##..."});
    g[0x02BC] = FromRows({e, "...##..", "...##..", "....#..", "...#..."});
    g[0x02C0] = FromRows({e, "..###..", ".#...#.", "....#..", "...#...", "...#..."});
    g[0x02C7] = FromRows({e, ".#...#.", "..#.#..", "...#..."});
    g[0x02D8] = FromRows({e, ".#...#.", "..###.."});
    g[0x02D9] = FromRows({e, "...#...", "...#..."});
    g[0x02DB] = FromRows({e, e, e, e, e, e, e, e, e, e, e, e, "...#...", "..#....", "..#....", "...##.."});
    // Combining marks: drawn over the base character in the same cell.
    g[0x0309] = FromRows({"..##...", "....#..", "...#...", "...#..."});
    g[0x030B] = FromRows({"..#..#.", ".#..#..", "#..#..."});
    g[0x0310] = FromRows({"...#...", ".#...#.", "..###.."});
    g[0x0313] = FromRows({"...#...", "..#....", "..##..."});
    g[0x0315] = FromRows({".....#.", "....#..", "....##."});
    g[0x031B] = FromRows({e, e, e, e, ".....##", "......#", ".....#."});
    g[0x031C] = FromRows({e, e, e, e, e, e, e, e, e, e, e, e, e, e, "..##...", ".#.....", "..##..."});
    g[0x0323] = FromRows({e, e, e, e, e, e, e, e, e, e, e, e, e, e, "...#...", "...#..."});
    g[0x0324] = FromRows({e, e, e, e, e, e, e, e, e, e, e, e, e, e, ".#...#.", ".#...#."});
    g[0x0325] = FromRows({e, e, e, e, e, e, e, e, e, e, e, e, e, "..###..", "..#.#..", "..###.."});
    g[0x0326] = FromRows({e, e, e, e, e, e, e, e, e, e, e, e, e, "...##..", "...##..", "....#..", "...#..."});
    g[0x032E] = FromRows({e, e, e, e, e, e, e, e, e, e, e, e, e, e, ".#...#.", "..###.."});
    g[0x0333] = FromRows({e, e, e, e, e, e, e, e, e, e, e, e, e, e, "#######", e, "#######"});
    // Ligature and double-tilde halves, joining across two cells.
    g[0xFE20] = FromRows({"..#####", ".#.....", "#......"});
    g[0xFE21] = FromRows({"#####..", ".....#.", "......#"});
    g[0xFE22] = FromRows({"..#####", ".#....."});
    g[0xFE23] = FromRows({"#####..", ".....#."});
    // Sound recording copyright, newline symbol, flat.
    g[0x2117] = FromRows({e, e, "..###..", ".#...#.", "#.##..#", "#.#.#.#", "#.##..#", "#.#...#",
                          ".#...#.", "..###.."});
    g[0x2424] = FromRows({e, e, "#...#..", "##..#..", "#.#.#..", "#..##..", "#...#..", e, "..#....",
                          "..#....", "..#....", "..#####"});
    g[0x266D] = FromRows({e, e, ".#.....", ".#.....", ".#.....", ".#.....", ".#.##..", ".##..#.",
                          ".#...#.", ".#..#..", ".#.#...", ".##...."});
    // The not-found glyph: a hollow box.
    g[kNotFoundGlyph] = FromRows({e, e, "#######", "#.....#", "#.....#", "#.....#", "#.....#",
                                  "#.....#", "#.....#", "#.....#", "#.....#", "#.....#",
                                  "#.....#", "#######"});
    return g;
}

}  // namespace

const MonoBitmap& ProgramGlyph(uint16_t ch) {
    static const std::map<uint16_t, MonoBitmap> glyphs = MakeProgramGlyphs();
    static const MonoBitmap none;
    auto it = glyphs.find(ch);
    return it == glyphs.end() ? none : it->second;
}

uint16_t SimilarCharacter(uint16_t ch) {
    switch (ch) {
        case 0x02BB: return 0x2018;
        case 0x02BC: return 0x2019;
        case 0x2012: return '-';
        default: return 0;
    }
}

namespace {

// The font that has ch: 0 the screen font, k an alternative; -1 none.
int FontFor(GlyphSource& fonts, char32_t ch) {
    if (fonts.Covers(ch)) return 0;
    for (int i = 1; i <= fonts.AlternativeCount(); ++i)
        if (fonts.AlternativeCovers(i, ch)) return i;
    return -1;
}

std::string DrawOne(Canvas& canvas, GlyphSource& fonts, const GlyphFallback& fb, uint16_t ch,
                    const Rect& cell, Rgb ink) {
    const int advance = cell.w;
    if (text::IsSupplementaryUnit(ch)) {
        // Beyond U+FFFF: a surrogate pair for the fonts; the program has no
        // bitmaps of its own there.
        std::u16string pair;
        text::AppendUnit(pair, char16_t(ch));
        if (int f = FontFor(fonts, text::UnitCodePoint(char16_t(ch))); f >= 0 && pair.size() == 2) {
            const int advances[2] = {advance, 0};
            canvas.DrawText(cell.x, cell.y, reinterpret_cast<const uint16_t*>(pair.data()), advances, 2, ink, f);
            return fonts.FontName(f);
        }
        ch = kNotFoundGlyph;
    }
    if (int f = FontFor(fonts, ch); f >= 0) {
        canvas.DrawText(cell.x, cell.y, &ch, &advance, 1, ink, f);
        return fonts.FontName(f);
    }
    uint16_t like = SimilarCharacter(ch);
    if (!like && fb.similar) like = fb.similar(ch);
    if (like) {
        if (int f = FontFor(fonts, like); f >= 0) {
            canvas.DrawText(cell.x, cell.y, &like, &advance, 1, ink, f);
            return fonts.FontName(f);
        }
    }
    if (const MonoBitmap& b = ProgramGlyph(ch); b.Valid()) {
        canvas.DrawMonoBitmap(cell, b, ink, 0, true);
        return "internal bitmap";
    }
    if (const MonoBitmap& b = ProgramGlyph(kNotFoundGlyph); b.Valid()) {
        canvas.DrawMonoBitmap(cell, b, ink, 0, true);
        return "NOT FOUND";
    }
    const uint16_t q = kMissingGlyph;
    canvas.DrawText(cell.x, cell.y, &q, &advance, 1, ink, 0);
    return "NOT FOUND";
}

}  // namespace

std::string DrawGlyphFallback(Canvas& canvas, GlyphSource& fonts, const GlyphFallback& fb,
                              uint16_t ch, const Rect& cell, Rgb ink) {
    if (ch >= 0xE800 && ch <= 0xEFFF && fb.decompose) {
        std::u16string parts = fb.decompose(ch);
        if (!parts.empty()) {
            // The base first, then each mark over it in the same cell.
            std::string used;
            for (char16_t part : parts) {
                std::string name = DrawOne(canvas, fonts, fb, uint16_t(part), cell, ink);
                if (used.empty()) used = name;
            }
            return used;
        }
    }
    return DrawOne(canvas, fonts, fb, ch, cell, ink);
}

}  // namespace qw::display
