#pragma once
// Printer output: a device or file written as a byte stream, the spooler's
// raw path, and the desktop printer drawn on page by page.
//
//   PrinterDevices  opens a named device, port or file; writes never wait.
//   Spooler         raw jobs to a printer queue (bytes go to the printer
//                   unchanged).
//   DesktopPrinting a canvas on a printer queue or a PDF file; the program
//                   places every line of text itself.
//
// Each has a system implementation (posix/ and qt/) and a recording double
// in headless/.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw::platform {

// ---------------------------------------------------------------------------
// Devices and files.

// Line settings of a serial printer. The flags keep the layout of the
// settings file: bit 2 output CTS flow, bits 12-13 RTS control (2 is
// handshake), bit 8 XON/XOFF on output, bit 9 XON/XOFF on input.
struct PrinterLine {
    uint32_t baud = 9600;
    uint8_t dataBits = 8;
    uint8_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t stopBits = 0;  // 0 one, 1 one and a half, 2 two
    uint32_t flags = 0;
};
inline constexpr uint32_t kLineCtsFlow = 1u << 2;
inline constexpr uint32_t kLineXonOutput = 1u << 8;
inline constexpr uint32_t kLineXonInput = 1u << 9;
inline constexpr uint32_t kLineRtsMask = 3u << 12;
inline constexpr uint32_t kLineRtsHandshake = 2u << 12;

struct DeviceWriteResult {
    std::size_t written = 0;  // bytes taken; 0 with ok when the device is busy
    bool ok = true;
    int error = 0;            // system error code when !ok
    std::string errorText;
};

class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    // Writes what the device takes now, without waiting.
    virtual DeviceWriteResult Write(std::string_view bytes) = 0;
};

struct DeviceOpenResult {
    std::unique_ptr<PrinterDevice> device;  // null on failure
    int error = 0;
    std::string errorText;
    std::string path;       // what was opened, after mapping port names
    bool serial = false;    // a terminal line
    bool lineSet = false;   // its line settings took
};

class PrinterDevices {
public:
    virtual ~PrinterDevices() = default;
    // Opens the device or file `name`, creating a file that does not exist;
    // an existing file is emptied unless `append`. Port names "LPTn", "PRN"
    // and "COMn", with or without ":", map to the system's parallel (or USB)
    // printers and serial devices. A serial line gets `line`.
    virtual DeviceOpenResult Open(const std::string& name, const PrinterLine& line,
                                  bool append) = 0;
};

// ---------------------------------------------------------------------------
// Spooler raw jobs.

class RawJob {
public:
    virtual ~RawJob() = default;
    // True when every byte was taken.
    virtual bool Write(std::string_view bytes) = 0;
    // Ends the job and hands it to the printer; false with `error` set when
    // the queue refused it.
    virtual bool Finish(std::string* error) = 0;
    // Drops the job.
    virtual void Cancel() = 0;
};

class Spooler {
public:
    virtual ~Spooler() = default;
    // Starts a raw job on `printer` (empty: the default queue).
    virtual std::unique_ptr<RawJob> OpenRaw(const std::string& printer,
                                            const std::string& document,
                                            std::string* error) = 0;
    virtual std::string DefaultPrinter() = 0;
    virtual std::vector<std::string> Printers() = 0;
};

// ---------------------------------------------------------------------------
// The desktop printer.

struct PrintFont {
    std::string family = "Courier New";
    std::vector<std::string> fallbacks;  // faces for characters the first one lacks
    int heightDots = 0;  // cell height
    int widthDots = 0;   // average character width; 0 lets the font choose
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int rotation = 0;               // degrees, counter-clockwise
    uint32_t colour = 0x000000;     // 0xRRGGBB
    uint32_t background = 0xFFFFFF; // white is transparent, any other colour fills behind the text
    bool operator==(const PrintFont&) const = default;
};

// A decoded picture, 0xRRGGBB per pixel, rows from the top.
struct PrintPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool Valid() const { return width > 0 && height > 0 && pixels.size() == std::size_t(width) * height; }
};

// The page in printer dots.
struct PageMetrics {
    int dpiX = 300;
    int dpiY = 300;
    int paperWidth = 2550;    // whole sheet
    int paperHeight = 3300;
    int printableWidth = 2400;
    int printableHeight = 3150;
    int offsetLeft = 75;      // of the printable area from the edge of the paper
    int offsetTop = 75;
    // The bin the device feeds from, as the usual bin codes (1 upper ...
    // 7 automatic, 8 tractor, 9 small format ...); 0 when it does not say.
    int paperSource = 0;
};

inline constexpr int kTractorFeed = 8;

struct PrintPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PrintPoint&) const = default;
};

// Lines and areas: the contours of one path, each closed or open, outlined
// with a pen of `pen` dots (0: no outline) and filled when `fill` is set
// (closed contours only; even-odd or, with `winding`, non-zero).
struct PrintPath {
    std::vector<std::vector<PrintPoint>> contours;
    bool closed = true;
    bool winding = false;
    int pen = 1;
    uint32_t penColour = 0x000000;
    std::optional<uint32_t> fill;
};

struct DesktopJobRequest {
    std::string printer;     // queue name; empty: the default printer
    std::string outputFile;  // when set, a PDF file instead of a queue
    std::string document;    // job title
    bool landscape = false;
    int paperSize = 0;       // a paper size code (1 Letter ... 15 Quarto); 0 the printer's own
    int paperWidthTenthMm = 0;   // a paper of its own size when both are set
    int paperLengthTenthMm = 0;
    enum class Duplex { kPrinter, kOff, kLongEdge, kShortEdge } duplex = Duplex::kPrinter;
};

// Drawing happens in dots from the top left of the printable area; `y` is the
// top of the character cell.
class PrintCanvas {
public:
    virtual ~PrintCanvas() = default;
    virtual PageMetrics Metrics() const = 0;
    // Turns the page before the first page is started; false when the device
    // cannot.
    virtual bool SetLandscape(bool landscape) = 0;
    // Sets the paper length (continuous paper cut to the job) before the
    // first page, and its width unless `widthInches` is 0; false when the
    // device cannot.
    virtual bool SetPaperLength(double inches, double widthInches) = 0;
    virtual bool StartPage() = 0;
    virtual void SetFont(const PrintFont& font) = 0;
    virtual void DrawText(int x, int y, std::u16string_view text) = 0;
    // The advance of text in the current font, and the font's ascent (the
    // baseline below the top of the cell).
    virtual int TextWidth(std::u16string_view text) = 0;
    virtual int Ascent() = 0;
    // The current font has a glyph for ch.
    virtual bool Covers(char16_t) { return true; }
    // The face the device chose for the current font (the one asked for, or
    // a substitute).
    virtual std::string FaceUsed() { return {}; }
    // Rules, boxes and bars: a filled rectangle, and a frame of `pen` dots drawn
    // inside the rectangle.
    virtual void FillRect(int x, int y, int w, int h, uint32_t colour) = 0;
    virtual void FrameRect(int x, int y, int w, int h, int pen, uint32_t colour) = 0;
    virtual void DrawPath(const PrintPath& path) = 0;
    // The picture stretched over the rectangle.
    virtual void DrawPicture(int x, int y, int w, int h, const PrintPicture& picture) = 0;
    virtual bool EndPage() = 0;
    // Ends the document and sends it; false with `error` set on failure.
    virtual bool Finish(std::string* error) = 0;
    virtual void Abort() = 0;
};

// What the print preview shows and edits: the first sheet of a job and the
// layout values as texts.
class PrintPreviewModel {
public:
    virtual ~PrintPreviewModel() = default;
    struct Field {
        std::string label;
        std::string text;
        bool editable = true;
    };
    virtual PageMetrics Page() const = 0;
    virtual std::vector<Field> Fields() const = 0;
    // A value entered in field `index`; the fields are read again after it.
    virtual void Apply(std::size_t index, double value) = 0;
    // Draws the first sheet on a canvas with the page's metrics (a started page).
    virtual void Draw(PrintCanvas& canvas) = 0;
};

class DesktopPrinting {
public:
    virtual ~DesktopPrinting() = default;
    virtual std::unique_ptr<PrintCanvas> Open(const DesktopJobRequest& request, std::string* error) = 0;
    // Decodes BMP, GIF or JPEG bytes that were already checked; false with
    // `error` set when the picture cannot be read.
    virtual bool DecodePicture(const std::vector<uint8_t>& bytes, PrintPicture& out, std::string& error) {
        (void)bytes;
        (void)out;
        error = "no picture decoder";
        return false;
    }
    virtual std::string DefaultPrinter() = 0;
    virtual std::vector<std::string> Printers() = 0;
    // Shows the preview dialog; true when the user chose Print. Without a
    // window there is no one to ask, and the job prints.
    virtual bool Preview(PrintPreviewModel& model) {
        (void)model;
        return true;
    }
};

// Where a printer name leads: "LPT2:" to "/dev/lp1" (or "/dev/usb/lp1" when
// only that exists), "COM1" to "/dev/ttyS0", "PRN" to "/dev/lp0"; any other
// name is a path.
std::string PrinterDevicePath(const std::string& name);

// The system's devices and spooler (posix/).
PrinterDevices& SystemPrinterDevices();
Spooler& SystemSpooler();

}  // namespace qw::platform
