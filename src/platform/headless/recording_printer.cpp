#include "platform/headless/recording_printer.h"

#include <algorithm>
#include <climits>

namespace qw::platform {
namespace {

class MemoryDevice final : public PrinterDevice {
public:
    MemoryDevice(RecordingDevices& owner, std::string name) : owner_(owner), name_(std::move(name)) {
        ++owner_.openDevices;
    }
    ~MemoryDevice() override { --owner_.openDevices; }
    DeviceWriteResult Write(std::string_view bytes) override {
        DeviceWriteResult r;
        if (owner_.failWrites) {
            r.ok = false;
            r.error = 5;
            r.errorText = "Input/output error";
            return r;
        }
        r.written = std::min(bytes.size(), owner_.accept);
        owner_.contents[name_].append(bytes.substr(0, r.written));
        return r;
    }

private:
    RecordingDevices& owner_;
    std::string name_;
};

class MemoryRawJob final : public RawJob {
public:
    MemoryRawJob(RecordingSpooler& owner, size_t index) : owner_(owner), index_(index) {}
    bool Write(std::string_view bytes) override {
        auto& job = owner_.jobs[index_];
        if (job.finished || job.cancelled) return false;
        job.bytes.append(bytes);
        return true;
    }
    bool Finish(std::string*) override {
        auto& job = owner_.jobs[index_];
        if (job.cancelled) return false;
        job.finished = true;
        return true;
    }
    void Cancel() override {
        if (!owner_.jobs[index_].finished) owner_.jobs[index_].cancelled = true;
    }

private:
    RecordingSpooler& owner_;
    size_t index_;
};

class RecordingCanvas final : public PrintCanvas {
public:
    RecordingCanvas(RecordingDesktop& owner, size_t index) : owner_(owner), index_(index) {}
    ~RecordingCanvas() override {
        auto& doc = owner_.documents[index_];
        if (!doc.finished) doc.aborted = true;
    }
    PageMetrics Metrics() const override {
        PageMetrics m = owner_.metrics;
        if (owner_.documents[index_].landscape) {
            std::swap(m.dpiX, m.dpiY);
            std::swap(m.paperWidth, m.paperHeight);
            std::swap(m.printableWidth, m.printableHeight);
            std::swap(m.offsetLeft, m.offsetTop);
        }
        return m;
    }
    bool SetLandscape(bool landscape) override {
        auto& doc = owner_.documents[index_];
        if (!doc.pages.empty()) return false;
        doc.landscape = landscape;
        return true;
    }
    bool SetPaperLength(double inches, double widthInches) override {
        auto& doc = owner_.documents[index_];
        if (!doc.pages.empty() || inches <= 0 || widthInches < 0) return false;
        doc.paperInches = inches;
        if (widthInches > 0) doc.paperWidthInches = widthInches;
        return true;
    }
    bool StartPage() override {
        owner_.documents[index_].pages.emplace_back();
        return true;
    }
    void SetFont(const PrintFont& font) override { font_ = font; }
    void DrawText(int x, int y, std::u16string_view text) override {
        auto& doc = owner_.documents[index_];
        if (doc.pages.empty()) doc.pages.emplace_back();
        doc.pages.back().texts.push_back({x, y, std::u16string(text), font_});
    }
    int TextWidth(std::u16string_view text) override {
        return int(text.size()) * (font_.widthDots > 0 ? font_.widthDots : font_.heightDots * 3 / 5);
    }
    int Ascent() override { return font_.heightDots * 4 / 5; }
    bool Covers(char16_t ch) override { return owner_.uncovered.find(ch) == std::u16string::npos; }
    std::string FaceUsed() override {
        return owner_.substitute.count(font_.family) ? owner_.substitute.at(font_.family) : font_.family;
    }
    void FillRect(int x, int y, int w, int h, uint32_t colour) override {
        Add({RecordingDesktop::Shape::kFill, x, y, w, h, colour, 0, 0, 0});
    }
    void FrameRect(int x, int y, int w, int h, int pen, uint32_t colour) override {
        Add({RecordingDesktop::Shape::kFrame, x, y, w, h, colour, pen, 0, 0});
    }
    void DrawPath(const PrintPath& path) override {
        RecordingDesktop::Shape shape{RecordingDesktop::Shape::kPath};
        shape.colour = path.fill.value_or(path.penColour);
        shape.pen = path.pen;
        shape.path = path;
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        for (const auto& contour : path.contours)
            for (const PrintPoint& p : contour) {
                left = std::min(left, p.x), right = std::max(right, p.x);
                top = std::min(top, p.y), bottom = std::max(bottom, p.y);
            }
        if (left <= right) shape.x = left, shape.y = top, shape.w = right - left, shape.h = bottom - top;
        Add(shape);
    }
    void DrawPicture(int x, int y, int w, int h, const PrintPicture& p) override {
        Add({RecordingDesktop::Shape::kPicture, x, y, w, h, 0, 0, p.width, p.height});
    }
    bool EndPage() override { return true; }
    bool Finish(std::string*) override {
        owner_.documents[index_].finished = true;
        return true;
    }
    void Abort() override { owner_.documents[index_].aborted = true; }

private:
    RecordingDesktop::Page& Current() {
        auto& doc = owner_.documents[index_];
        if (doc.pages.empty()) doc.pages.emplace_back();
        return doc.pages.back();
    }
    void Add(const RecordingDesktop::Shape& shape) { Current().shapes.push_back(shape); }

    RecordingDesktop& owner_;
    size_t index_;
    PrintFont font_;
};

}  // namespace

DeviceOpenResult RecordingDevices::Open(const std::string& name, const PrinterLine& line,
                                        bool append) {
    DeviceOpenResult r;
    r.path = name;
    ++opens;
    lastLine = line;
    if (std::find(missing.begin(), missing.end(), name) != missing.end()) {
        r.error = 2;
        r.errorText = "No such file or directory";
        return r;
    }
    if (!append) contents[name].clear();
    r.serial = serial;
    r.lineSet = serial;
    r.device = std::make_unique<MemoryDevice>(*this, name);
    return r;
}

std::unique_ptr<RawJob> RecordingSpooler::OpenRaw(const std::string& printer,
                                                  const std::string& document,
                                                  std::string* error) {
    if (refuse) {
        if (error) *error = "The printer refused the job";
        return nullptr;
    }
    jobs.push_back({printer.empty() ? defaultPrinter : printer, document, {}, false, false});
    return std::make_unique<MemoryRawJob>(*this, jobs.size() - 1);
}

std::unique_ptr<PrintCanvas> RecordingDesktop::Open(const DesktopJobRequest& request, std::string* error) {
    if (refuse) {
        if (error) *error = "The printer refused the job";
        return nullptr;
    }
    documents.push_back({request, request.landscape, 0, 0, {}, false, false});
    return std::make_unique<RecordingCanvas>(*this, documents.size() - 1);
}

bool RecordingDesktop::DecodePicture(const std::vector<uint8_t>& b, PrintPicture& out, std::string& error) {
    auto u16 = [&](size_t at) { return unsigned(b[at]) | unsigned(b[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || u16(28) != 24 || u32(30) != 0) {
        error = "not an uncompressed 24-bit bitmap";
        return false;
    }
    int w = int(u32(18)), h = int(u32(22));
    size_t offset = u32(10), stride = (size_t(w) * 3 + 3) / 4 * 4;
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || offset + stride * size_t(h) > b.size()) {
        error = "bitmap too short";
        return false;
    }
    out = PrintPicture{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = b.data() + offset + stride * size_t(h - 1 - y);  // bottom-up
        for (int x = 0; x < w; ++x)
            out.pixels[size_t(y) * size_t(w) + size_t(x)] = uint32_t(row[x * 3 + 2]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3];
    }
    return true;
}

std::vector<std::u16string> RecordingDesktop::Lines(const Page& page) {
    std::vector<Text> texts = page.texts;
    std::stable_sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    std::vector<std::u16string> lines;
    int y = -1;
    for (const auto& t : texts) {
        if (lines.empty() || t.y != y) lines.emplace_back();
        y = t.y;
        lines.back() += t.text;
    }
    return lines;
}

}  // namespace qw::platform
