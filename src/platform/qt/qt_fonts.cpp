#include "platform/qt/qt_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace qw::platform::qt {

namespace {

int CellWidthOf(const QFontMetrics& fm, bool fixed) {
    // In a fixed-pitch face every glyph has the advance of "M"; the face's
    // declared average may differ from it.
    return std::max(1, fixed ? fm.horizontalAdvance(QChar('M')) : fm.averageCharWidth());
}

}  // namespace

QFont QtFonts::MakeFont(const display::FontRequest& r) {
    QFont f(QString::fromStdString(r.face));
    // The height asked for is the cell height (ascent and descent), as the
    // settings have always meant it, not the em size.
    const int want = std::clamp(r.height, display::kMinFontHeight, display::kMaxFontHeight);
    f.setPixelSize(want);
    f.setWeight(r.bold ? QFont::Bold : QFont::Normal);
    f.setItalic(false);
    if (!r.allowVariablePitch) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::Monospace, QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    } else {
        f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    }
    auto heightAt = [&f](int px) {
        f.setPixelSize(px);
        return QFontMetrics(f).height();
    };
    int px = want;
    const int got = heightAt(px);
    if (got > want) {
        px = std::max(1, want * want / got);
        while (px > 1 && heightAt(px) > want) --px;
        while (px < want && heightAt(px + 1) <= want) ++px;
    }
    f.setPixelSize(px);
    if (r.width > 0) {
        QFontMetrics fm(f);
        const int natural = CellWidthOf(fm, !r.allowVariablePitch);
        if (natural > 0 && natural != r.width) {
            f.setStretch(std::clamp(r.width * 100 / natural, 1, 4000));
            // Rounding can leave the stretched width one pixel off; correct once.
            QFontMetrics again(f);
            const int got = CellWidthOf(again, !r.allowVariablePitch);
            if (got != r.width && got > 0)
                f.setStretch(std::clamp(f.stretch() * r.width / got, 1, 4000));
        }
    }
    return f;
}

display::FontMetrics QtFonts::Measure(const display::FontRequest& r) {
    QFont f = MakeFont(r);
    QFontMetrics fm(f);
    display::FontMetrics m;
    m.averageWidth = CellWidthOf(fm, !r.allowVariablePitch);
    m.height = std::max(1, fm.height());
    m.externalLeading = std::max(0, fm.leading());
    m.ascent = fm.ascent();
    return m;
}

std::vector<display::FontSize> QtFonts::EnumerateSizes(const std::string& face) {
    const QString family = QString::fromStdString(face);
    std::vector<display::FontSize> out;
    if (QFontDatabase::isScalable(family) || !QFontDatabase::hasFamily(family)) {
        out.push_back({0, 0});  // one entry: a scalable face
        return out;
    }
    for (int size : QFontDatabase::smoothSizes(family, QString())) {
        display::FontRequest r;
        r.face = face;
        r.height = size;
        display::FontMetrics m = Measure(r);
        out.push_back({m.height, m.averageWidth});
    }
    if (out.empty()) out.push_back({0, 0});
    return out;
}

void QtFonts::SetScreenFont(const display::FontRequest& request, const std::string& alternatives) {
    raw_.clear();
    names_.clear();
    QFont f = MakeFont(request);
    font_ = f;
    raw_.push_back(QRawFont::fromFont(f));
    actual_ = QFontInfo(f).family();
    names_.push_back(actual_.toStdString());
    QFontMetrics fm(f);
    ascent_ = fm.ascent();
    height_ = fm.height();
    QStringList alts = QString::fromStdString(alternatives).split('|', Qt::SkipEmptyParts);
    if (alts.size() == 1 && alts[0].trimmed().compare("Auto", Qt::CaseInsensitive) == 0) {
        alts.clear();
        for (const QString& fam : QFontDatabase::families())
            if (QFontDatabase::isFixedPitch(fam) && fam != actual_) alts << fam;
        // Fonts of the East Asian scripts are not fixed pitch to Qt (their
        // wide characters are twice the width of the others), yet they are
        // where those characters are; painting places each glyph in its cells.
        for (const auto script : {QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese,
                                  QFontDatabase::Japanese, QFontDatabase::Korean})
            for (const QString& fam : QFontDatabase::families(script))
                if (fam != actual_ && !alts.contains(fam)) alts << fam;
    }
    for (const QString& a : alts) {
        QFont af = f;
        af.setFamily(a.trimmed());
        QRawFont raw = QRawFont::fromFont(af);
        if (!raw.isValid()) continue;
        raw_.push_back(raw);
        names_.push_back(QFontInfo(af).family().toStdString());
        if (raw_.size() > 16) break;
    }
    covers_.assign(65536, -1);
    widths_.assign(65536, -1);
}

bool QtFonts::Covers(char32_t ch) {
    if (raw_.empty() || !raw_[0].isValid()) return ch < 127;
    if (ch > 0xFFFF) return raw_[0].supportsCharacter(uint(ch));
    int8_t& c = covers_[ch];
    if (c < 0) c = raw_[0].supportsCharacter(QChar(char16_t(ch))) ? 1 : 0;
    return c == 1;
}

int QtFonts::GlyphWidth(uint16_t ch) {
    if (raw_.empty() || !raw_[0].isValid()) return 0;
    int16_t& w = widths_[ch];
    if (w < 0) {
        const QString s = QString(QChar(ch));
        auto glyphs = raw_[0].glyphIndexesForString(s);
        auto adv = raw_[0].advancesForGlyphIndexes(glyphs);
        w = int16_t(adv.isEmpty() ? 0 : std::clamp(int(adv[0].x() + 0.5), 0, 2000));
    }
    return w;
}

bool QtFonts::AlternativeCovers(int index, char32_t ch) {
    return index >= 1 && index < int(raw_.size()) && raw_[size_t(index)].supportsCharacter(uint(ch));
}

std::string QtFonts::FontName(int index) {
    return index >= 0 && index < int(names_.size()) ? names_[size_t(index)] : std::string();
}

}  // namespace qw::platform::qt
