#pragma once
// The print preview of a collected job: the High-level layout in printer
// dots, shown and edited in inches, and the first sheet drawn by the same
// layout that prints.
#include <functional>
#include <string>

#include "platform/printing.h"
#include "print/text_layout.h"

namespace qw::print {

struct PreviewLayout {
    platform::PageMetrics page;
    int left = 0, right = 0;     // edges of the text area from the printable area's left
    int top = 0, bottom = 0;     // from its top
    int gutter = 0, columnOffset = 0, columnGutter = 0;
    double lineHeightPoints = 12;
    double charWidthPoints = 7.2;
    int linesPerPage = 66;
    int columns = 0, rows = 0;   // of the document
    int LineHeightDots() const;
    int CharWidthDots() const;
};

enum class PreviewField { kLeft, kTop, kRight, kBottom, kGutter, kColumns, kRows, kLinesPerPage,
                          kColumnOffset, kColumnGutter, kLinesPerInch, kCharsPerInch, kCount };

const char* PreviewFieldLabel(PreviewField field);
// What the field shows ("%8.3f" inches; whole numbers for counts).
std::string PreviewFieldText(const PreviewLayout& layout, PreviewField field);
// An entered value; values that make no sense change nothing.
void ApplyPreviewValue(PreviewLayout& layout, PreviewField field, double value);

PreviewLayout PreviewFromLayout(const TextLayout& layout, int columns, int rows, int linesPerPage);
// The edited values into a layout (the printer font follows them).
void LayoutFromPreview(const PreviewLayout& preview, TextLayout& layout);

// The model the preview dialog shows; `draw` lays the job out on a canvas.
class PreviewModel final : public platform::PrintPreviewModel {
public:
    PreviewModel(PreviewLayout layout, std::function<void(platform::PrintCanvas&, const PreviewLayout&)> draw)
        : layout_(layout), draw_(std::move(draw)) {}
    platform::PageMetrics Page() const override { return layout_.page; }
    std::vector<Field> Fields() const override;
    void Apply(std::size_t index, double value) override;
    void Draw(platform::PrintCanvas& canvas) override;
    const PreviewLayout& Layout() const { return layout_; }

private:
    PreviewLayout layout_;
    std::function<void(platform::PrintCanvas&, const PreviewLayout&)> draw_;
};

}  // namespace qw::print
