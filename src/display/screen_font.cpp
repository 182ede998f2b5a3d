#include "display/screen_font.h"

#include <algorithm>
#include <cctype>

#include "text/case.h"

namespace qw::display {

namespace {

void InsertSize(std::vector<FontSize>& list, FontSize s) {
    auto less = [](const FontSize& a, const FontSize& b) {
        return a.height != b.height ? a.height < b.height : a.width < b.width;
    };
    auto it = std::lower_bound(list.begin(), list.end(), s, less);
    if (it != list.end() && *it == s) return;
    list.insert(it, s);
}

bool ParseNumber(std::string_view s, int& out) {
    if (s.empty() || s.size() > 6) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

}  // namespace

AvailableSizes BuildAvailableSizes(FontSystem& fonts, const std::string& face) {
    AvailableSizes out;
    for (const FontSize& s : fonts.EnumerateSizes(face)) {
        if (int(out.sizes.size()) >= kMaxEnumeratedSizes) break;
        InsertSize(out.sizes, s);
    }
    if (out.sizes.size() == 1) {
        out.scalable = true;
        out.sizes.clear();
        int lastHeight = -1;
        for (int h = 4; h <= 80; ++h) {
            FontRequest req;
            req.face = face;
            req.height = h;
            FontMetrics m = fonts.Measure(req);
            if (m.height == lastHeight) continue;
            lastHeight = m.height;
            InsertSize(out.sizes, {m.height, m.averageWidth});
        }
    }
    return out;
}

bool ParseSizeWord(std::string_view word, int& height, int& width) {
    std::string w = text::AsciiUpper(word);
    auto x = w.find('X');
    int h = 0, wd = 0;
    if (!ParseNumber(std::string_view(w).substr(0, x), h)) return false;
    if (x != std::string::npos) {
        std::string_view rest = std::string_view(w).substr(x + 1);
        if (!rest.empty() && !ParseNumber(rest, wd)) return false;
    }
    height = h;
    width = wd;
    return true;
}

FontWordsResult ParseFontWords(const std::vector<std::string>& words, const CurrentFont& current,
                               const AvailableSizes& sizes) {
    FontWordsResult r;
    r.height = current.cellHeight;
    r.width = current.cellWidth;
    r.face = current.face;
    const int n = int(sizes.sizes.size());
    int place = n;
    if (sizes.scalable) {
        for (int i = 0; i < n; ++i)
            if (sizes.sizes[i].height >= current.metrics.height) {
                place = i;
                break;
            }
    } else {
        for (int i = 0; i < n; ++i)
            if (sizes.sizes[i] == FontSize{current.metrics.height, current.metrics.averageWidth}) {
                place = i;
                break;
            }
    }
    for (const std::string& raw : words) {
        if (raw.empty()) continue;
        std::string word = text::AsciiUpper(raw);
        if (std::isdigit((unsigned char)word[0])) {
            if (!ParseSizeWord(word, r.height, r.width)) return FontWordsResult{};
        } else if (word == "LARGER") {
            if (n == 0) continue;
            place = place >= n - 1 ? n - 1 : place + 1;
            r.height = sizes.sizes[place].height;
            r.width = sizes.sizes[place].width;
        } else if (word == "SMALLER") {
            if (n == 0) continue;
            place = place >= n ? n - 1 : std::max(place - 1, 0);
            r.height = sizes.sizes[place].height;
            r.width = sizes.sizes[place].width;
        } else if (word == "BOLD") {
            r.bold = true;
        } else {
            r.face = raw;
            r.faceChanged = true;
        }
    }
    r.ok = true;
    return r;
}

}  // namespace qw::display
