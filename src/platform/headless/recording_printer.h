#pragma once
// Printer doubles that keep everything they are given, for tests.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/printing.h"

namespace qw::platform {

// Devices in memory. `contents` holds what each name received (opening
// without append empties it, as a file would be). `accept` limits how many
// bytes a write takes (a slow printer; 0 is a stalled one); `failWrites`
// makes writes report an I/O error; names in `missing` cannot be opened.
class RecordingDevices final : public PrinterDevices {
public:
    DeviceOpenResult Open(const std::string& name, const PrinterLine& line, bool append) override;

    std::map<std::string, std::string> contents;
    std::vector<std::string> missing;
    std::size_t accept = SIZE_MAX;
    bool failWrites = false;
    bool serial = false;        // report every device as a serial line
    PrinterLine lastLine;
    int opens = 0;
    int openDevices = 0;        // opened and not yet destroyed
};

// Raw jobs in memory: each job's bytes, and whether it was finished.
class RecordingSpooler final : public Spooler {
public:
    struct Job {
        std::string printer;
        std::string document;
        std::string bytes;
        bool finished = false;
        bool cancelled = false;
    };
    std::unique_ptr<RawJob> OpenRaw(const std::string& printer, const std::string& document,
                                    std::string* error) override;
    std::string DefaultPrinter() override { return defaultPrinter; }
    std::vector<std::string> Printers() override { return printers; }

    std::vector<Job> jobs;
    std::string defaultPrinter = "default";
    std::vector<std::string> printers{"default"};
    bool refuse = false;        // OpenRaw fails
};

// A canvas that records pages and the text drawn on them.
class RecordingDesktop final : public DesktopPrinting {
public:
    struct Text {
        int x = 0;
        int y = 0;
        std::u16string text;
        PrintFont font;
    };
    // Rectangles and pictures, in drawing order.
    struct Shape {
        enum Kind { kFill, kFrame, kPicture, kPath } kind = kFill;
        int x = 0, y = 0, w = 0, h = 0;  // paths: their bounding box
        uint32_t colour = 0;
        int pen = 0;             // frames and paths
        int pictureWidth = 0;    // pictures: the picture's own size
        int pictureHeight = 0;
        PrintPath path = {};
    };
    struct Page {
        std::vector<Text> texts;
        std::vector<Shape> shapes;
    };
    struct Document {
        DesktopJobRequest request;
        bool landscape = false;
        double paperInches = 0;   // a paper length set for the job
        double paperWidthInches = 0;  // and a width, when set
        std::vector<Page> pages;
        bool finished = false;
        bool aborted = false;
    };
    std::unique_ptr<PrintCanvas> Open(const DesktopJobRequest& request, std::string* error) override;
    std::string DefaultPrinter() override { return "default"; }
    std::vector<std::string> Printers() override { return {"default"}; }

    // The text of a page as lines: texts sorted by y, then x, with texts on
    // one y joined.
    static std::vector<std::u16string> Lines(const Page& page);

    // Decodes the uncompressed 24-bit bitmaps the tests make; anything else
    // is refused.
    bool DecodePicture(const std::vector<uint8_t>& bytes, PrintPicture& out, std::string& error) override;
    bool Preview(PrintPreviewModel& model) override { return preview ? preview(model) : true; }
    std::function<bool(PrintPreviewModel&)> preview;  // unset: Print

    PageMetrics metrics;        // portrait metrics; landscape swaps them
    // Characters the fonts lack (Covers answers false for them), and faces
    // the device has not, with what it takes instead.
    std::u16string uncovered;
    std::map<std::string, std::string> substitute;
    std::vector<Document> documents;
    bool refuse = false;
};

}  // namespace qw::platform
