#include "print/print_stream.h"

#include <algorithm>
#include <cstdio>

#include "charset/text_conversion.h"
#include "display/background_picture.h"
#include "platform/files.h"
#include "print/markup_setup.h"
#include "print/metafile.h"
#include "print/pcl_overlay.h"
#include "print/print_charset.h"
#include "print/print_preview.h"
#include "text/case.h"
#include "text/utf8.h"

namespace qw::print {
namespace {

namespace st = qw::settings;

// The flush timer counts in ticks of 1/18.2 s, 18 to the second.
constexpr uint64_t kMillisPerFlushSecond = 18 * 55;

uint64_t Now(PrintState& s) { return s.services.clock ? s.services.clock->MonotonicMillis() : 0; }

// Follows the "Debug printing" setting as it is now.
void Say(PrintState& s, std::string_view line, bool always = false) {
    s.debug.enabled = st::Get(*s.record, st::kDebugPrinting);
    s.debug.Add(line, always);
}

void Status(PrintState& s, std::string_view text) {
    if (s.services.status) s.services.status(text);
}

bool IsDesktop(const PrintState& s) { return IsDesktopPrinter(s); }

std::string Hex(uint32_t code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", code);
    return buf;
}

// A failure to open or write: a message box, the status line and the debug text.
void ReportError(PrintState& s, uint32_t code, const std::string& detail) {
    std::string text = code == kErrorCantOpenDevice ? "Can't open device" : detail;
    if (code == kErrorCantOpenDevice && !detail.empty()) text += " (" + detail + ")";
    std::string message = "Windows Printer Error " + ((code & 0x20000000) ? Hex(code) : std::to_string(code)) +
                          ": " + text;
    s.lastError = message;
    Say(s, message, true);
    Status(s, "PRINTER ERROR: " + text);
    if (s.services.dialogs) s.services.dialogs->Message(kMessageCaption, message);
}

void WriteFailed(PrintState& s, const std::string& what) {
    s.lastError = what;
    Say(s, "Print write failed: " + what, true);
    Status(s, "PRINTER ERROR: " + what);
}

// The printer chosen in Printer Setup ("WINSPOOL," and its name), or empty
// for the default printer.
std::string HighPrinter(const PrintState& s) {
    if (st::Get(*s.record, st::kDefaultPrinter)) return {};
    std::string chosen = st::Get(*s.record, st::kChosenPrinter);
    const std::string prefix = "WINSPOOL,";
    if (text::AsciiUpper(chosen.substr(0, prefix.size())) == prefix) chosen.erase(0, prefix.size());
    return chosen;
}

platform::PrinterLine RawLine(const PrintState& s) {
    platform::PrinterLine line;
    line.baud = st::Get(*s.record, st::kRawPortSpeed);
    line.dataBits = st::Get(*s.record, st::kRawPortDataBits);
    line.parity = st::Get(*s.record, st::kRawPortParity);
    line.stopBits = st::Get(*s.record, st::kRawPortStopBits);
    line.flags = st::Get(*s.record, st::kRawPortFlags);
    return line;
}

unsigned BusySeconds(const PrintState& s) { return st::Get(*s.record, st::kPrinterTimeouts, 0); }

PrintLevel SettingLevel(const PrintState& s) {
    return PrintLevel(std::min<uint8_t>(st::Get(*s.record, st::kPrintLevel), 3));
}

PrintLevel LanguageLevel(const PrintState& s) {
    return PrintLevel(std::min<uint8_t>(st::Get(*s.record, st::kPrinterLanguageLevel), 3));
}

// ---------------------------------------------------------------------------
// Devices that may be slow.

// Writes what the device takes now. False when the output must be given up.
bool Drain(PrintState& s, DeviceOutput& o) {
    while (o.device && !o.pending.empty()) {
        platform::DeviceWriteResult r = o.device->Write(o.pending);
        if (r.written > 0) {
            o.pending.erase(0, r.written);
            o.lastProgress = Now(s);
        }
        if (!r.ok) {
            if (s.services.beep) s.services.beep();
            Say(s, "Output error on " + o.name + ": " + r.errorText, true);
            int answer = s.services.dialogs
                             ? s.services.dialogs->Ask(kMessageCaption, "Output error; Ignore, Retry, Abort  ",
                                                       {"Ignore", "Retry", "Abort"})
                             : -1;
            if (answer == 1) return true;  // tried again from the idle work
            o.pending.clear();
            if (answer == 0) return true;
            WriteFailed(s, o.name + ": " + r.errorText);
            return false;
        }
        if (r.written == 0) break;
    }
    return true;
}

// A device that took nothing for the busy timeout: ask whether to wait on.
bool CheckBusy(PrintState& s, DeviceOutput& o, bool overflow) {
    if (o.pending.empty()) return true;
    unsigned seconds = BusySeconds(s);
    bool late = seconds > 0 && Now(s) - o.lastProgress >= uint64_t(seconds) * 1000;
    if (!late && !overflow) return true;
    Say(s, "Printer is busy: " + o.name, true);
    int answer = s.services.dialogs ? s.services.dialogs->Ask(kMessageCaption, "Printer is busy", {"Retry", "Cancel"})
                                    : -1;
    if (answer == 0) {
        o.lastProgress = Now(s);
        return true;
    }
    o.pending.clear();
    WriteFailed(s, o.name + " is busy");
    return false;
}

bool QueueOutput(PrintState& s, DeviceOutput& o, std::string_view bytes) {
    if (o.pending.empty()) o.lastProgress = Now(s);
    if (o.pending.size() + bytes.size() > kMaxPendingOutput) {
        if (!Drain(s, o)) return false;
        if (o.pending.size() + bytes.size() > kMaxPendingOutput && !CheckBusy(s, o, true)) return false;
    }
    o.pending.append(bytes);
    return Drain(s, o);
}

// Hands an output to the draining list so that closing never waits.
void Retire(PrintState& s, DeviceOutput& o) {
    if (o.device && !o.pending.empty()) s.draining.push_back(std::move(o));
    o = DeviceOutput{};
}

bool OpenDevice(PrintState& s, DeviceOutput& o, const std::string& name, bool reportAsRaw) {
    bool append = std::find(s.openedBefore.begin(), s.openedBefore.end(), name) != s.openedBefore.end();
    platform::DeviceOpenResult r =
        s.services.devices ? s.services.devices->Open(name, RawLine(s), append) : platform::DeviceOpenResult{};
    if (!r.device) {
        if (reportAsRaw) {
            Say(s, "Error on rawprint_open of " + name + ": " + std::to_string(r.error), true);
            ReportError(s, kErrorCantOpenDevice, r.errorText);
        }
        return false;
    }
    if (!append) s.openedBefore.push_back(name);
    o = DeviceOutput{};
    o.device = std::move(r.device);
    o.name = name;
    o.lastProgress = Now(s);
    if (reportAsRaw) {
        Say(s, "Opened raw print file: " + name);
        if (r.serial) {
            if (r.lineSet)
                Say(s, "Baud rate set to " + std::to_string(st::Get(*s.record, st::kRawPortSpeed)) +
                           " (if applicable)");
            else
                Say(s, "Could NOT set baud rate");
        }
    }
    return true;
}

bool OpenDevicePrinter(PrintState& s) {
    if (s.devicePrinter.device) return true;
    std::string name = s.hostPrinterFile.empty() ? st::Get(*s.record, st::kPrinterName) : s.hostPrinterFile;
    if (OpenDevice(s, s.devicePrinter, name, false)) return true;
    Status(s, "CAN'T OPEN PRINTER NAMED: " + name);
    Say(s, "CAN'T OPEN PRINTER NAMED: " + name, true);
    return false;
}

// ---------------------------------------------------------------------------
// Opening a job on the desktop printer.

std::optional<std::string> PrintToFileName(PrintState& s, bool pdf) {
    std::string name = st::Get(*s.record, st::kPrintFileName);
    if (name.empty()) name = st::Get(*s.record, st::kRawPortName);
    if (!name.empty()) return name;
    if (!s.services.dialogs) return std::nullopt;
    return pdf ? s.services.dialogs->AskSaveFileName("Print to File", "PDF Files", "*.pdf", "")
               : s.services.dialogs->AskSaveFileName("Print to File", "Printer Files", "*.prn", "");
}

bool OpenRawQueue(PrintState& s, const std::string& printer, const char* mode) {
    std::string error;
    s.job.raw = s.services.spooler ? s.services.spooler->OpenRaw(printer, "QuillWin", &error) : nullptr;
    std::string shown = printer.empty() ? "(default)" : printer;
    if (!s.job.raw) {
        Say(s, "OpenPrinter failed on " + shown, true);
        ReportError(s, kErrorCantOpenDevice, error.empty() ? "no spooler" : error);
        return false;
    }
    Say(s, std::string("Printer opened in ") + mode + " mode: " + shown);
    return true;
}

// ---------------------------------------------------------------------------
// Files the markup names.

bool HostTrusted(const PrintState& s) { return s.services.trustHost && s.services.trustHost(); }

bool IsUrl(const std::string& name) {
    const std::string upper = text::AsciiUpper(name.substr(0, 8));
    return upper.rfind("HTTP://", 0) == 0 || upper.rfind("HTTPS://", 0) == 0 || upper.rfind("FTP://", 0) == 0;
}

// The bytes of a picture or overlay file, held to the download folder (and
// no URL) unless the host is trusted, and to a size limit.
std::optional<std::vector<uint8_t>> ReadMarkupFile(PrintState& s, std::string name, std::string* error) {
    if (text::AsciiUpper(name) == "QUL_LAST_RECD" && s.services.lastReceivedFile) name = s.services.lastReceivedFile();
    if (name.empty()) {
        *error = "no file name";
        return std::nullopt;
    }
    const bool trusted = HostTrusted(s);
    if (IsUrl(name)) {
        if (!trusted) {
            *error = "URLs are read only for a trusted host";
            return std::nullopt;
        }
        if (!s.services.fetchUrl) {
            *error = "URLs cannot be read";
            return std::nullopt;
        }
        auto bytes = s.services.fetchUrl(name, error);
        if (bytes && bytes->size() > kMaxMarkupFileBytes) {
            *error = "the file is too large";
            return std::nullopt;
        }
        return bytes;
    }
    const std::string downloads = s.services.downloadDir ? s.services.downloadDir() : std::string();
    std::string path = platform::NormalizeSeparators(name);
    if (!path.empty() && path[0] != '/' && !downloads.empty()) path = platform::JoinPath(downloads, path);
    std::optional<std::string> found = platform::FindFile(path);
    std::optional<std::string> real = found ? platform::RealPath(*found) : std::nullopt;
    if (!real || !platform::FileExists(*real)) {
        *error = "file not found";
        return std::nullopt;
    }
    if (!trusted && (downloads.empty() || !platform::IsWithin(*real, downloads))) {
        *error = "outside the download folder";
        return std::nullopt;
    }
    auto bytes = platform::ReadFile(*real, kMaxMarkupFileBytes + 1);
    if (!bytes) *error = "cannot be read";
    else if (bytes->size() > kMaxMarkupFileBytes) {
        *error = "the file is too large";
        return std::nullopt;
    }
    return bytes;
}

MarkupPicture LoadMarkupPicture(PrintState& s, const std::string& name) {
    MarkupPicture out;
    auto bytes = ReadMarkupFile(s, name, &out.error);
    if (!bytes) return out;
    display::PictureCheck check = display::CheckPictureBytes(std::move(*bytes), display::PictureFormatForName(name));
    if (!check.ok) {
        out.error = check.error;
        return out;
    }
    if (!s.services.desktop || !s.services.desktop->DecodePicture(check.bytes, out.picture, out.error)) {
        out.picture = {};
        return out;
    }
    if (int64_t(out.picture.width) * out.picture.height > kMaxPrintPicturePixels) {
        out.picture = {};
        out.error = "the picture is too large";
    }
    return out;
}

MarkupState NewMarkupState(PrintState& s) {
    MarkupState m;
    m.loadPicture = [&s](const std::string& name) { return LoadMarkupPicture(s, name); };
    m.debug = [&s](const std::string& line) { Say(s, line); };
    return m;
}

// The overlay the markup named, under every page of a High-level job: a
// picture stretched over the printable area.
void LoadOverlay(PrintState& s) {
    const std::string name = s.setup.overlayFile;
    if (name.empty()) return;
    TextLayout& t = s.job.layout;
    if (HasExtension(name, {".PCL"})) return;  // sent on the raw path (LoadPclOverlay)
    if (HasExtension(name, {".EMF", ".WMF"})) {
        std::string error;
        auto bytes = ReadMarkupFile(s, name, &error);
        std::optional<MetafileDrawing> drawing = bytes ? ReadMetafile(*bytes, &error) : std::nullopt;
        if (!drawing) {
            Say(s, "Overlay file could not be read: " + name + (error.empty() ? "" : " (" + error + ")"), true);
            return;
        }
        Say(s, "Overlay file loaded");
        auto shared = std::make_shared<const MetafileDrawing>(std::move(*drawing));
        t.afterPageStart = [shared](platform::PrintCanvas& canvas, const TextLayout& layout) {
            PlayMetafile(canvas, *shared, 0, 0, layout.metrics.printableWidth, layout.metrics.printableHeight);
        };
        return;
    }
    MarkupPicture p = LoadMarkupPicture(s, name);
    if (!p.picture.Valid()) {
        Say(s, "Overlay file not found: " + name + (p.error.empty() ? "" : " (" + p.error + ")"), true);
        return;
    }
    Say(s, "Overlay file loaded: " + name);
    auto picture = std::make_shared<platform::PrintPicture>(std::move(p.picture));
    t.afterPageStart = [picture](platform::PrintCanvas& canvas, const TextLayout& layout) {
        canvas.DrawPicture(0, 0, layout.metrics.printableWidth, layout.metrics.printableHeight, *picture);
    };
}

void SetUpLayout(PrintState& s) {
    auto& rec = *s.record;
    GeometryInput in;
    in.page = s.job.canvas->Metrics();
    in.setup = s.setup;
    in.niceMargins = st::Get(rec, st::kNiceMargins);
    in.leftMarginPoints = st::Get(rec, st::kPrintLeftMargin);
    in.topMarginPoints = st::Get(rec, st::kPrintTopMargin);
    double size = st::Get(rec, st::kPrintFontSize);
    if (!(size >= 4 && size <= 72)) size = 12;
    if (s.format.known) {
        in.longestLine = s.format.longestLine;
        in.pageLength = s.format.pageLength;
    } else {
        // Without the wizard the printer font decides: a fixed-pitch face is
        // 0.6 of its size wide, lines its size apart.
        if (!in.setup.pitchPoints) in.setup.pitchPoints = size * 0.6;
        if (!in.setup.lineSpacingPoints) in.setup.lineSpacingPoints = size;
    }
    std::vector<std::string> lines;
    Geometry g = ComputeGeometry(in, &lines);
    if (g.switchToLandscape && s.job.canvas->SetLandscape(true)) {
        in.page = s.job.canvas->Metrics();
        in.setup.orientation = Orientation::kLandscape;
        g = ComputeGeometry(in, &lines);
    }
    for (const auto& l : lines) Say(s, l);
    s.job.layout = TextLayout{};
    s.job.layout.geometry = g;
    s.job.layout.metrics = in.page;
    s.job.layout.gutterDots = g.gutter;
    s.job.layout.font.family = st::Get(rec, st::kPrintFontName);
    if (s.job.layout.font.family.empty()) s.job.layout.font.family = "Courier New";
    s.job.layout.font.heightDots = g.lineHeight;
    s.job.layout.font.widthDots = g.charWidth;
    s.job.layout.font.bold = st::Get(rec, st::kBoldPrintFont);
    if (s.format.markup) StartMarkup(s.job.layout, NewMarkupState(s));
    LoadOverlay(s);
}

bool OpenHigh(PrintState& s) {
    if (!s.services.desktop) {
        ReportError(s, kErrorCantOpenDevice, "desktop printing is not available");
        return false;
    }
    platform::DesktopJobRequest request;
    request.document = "QuillWin";
    request.printer = HighPrinter(s);
    request.landscape = s.format.landscape || s.setup.orientation == Orientation::kLandscape;
    if (s.setup.paperSize) request.paperSize = *s.setup.paperSize;
    if (s.setup.paperWidthTenthMm || s.setup.paperLengthTenthMm) {
        request.paperWidthTenthMm = s.setup.paperWidthTenthMm.value_or(2159);
        request.paperLengthTenthMm = s.setup.paperLengthTenthMm.value_or(2794);
    }
    using Duplex = platform::DesktopJobRequest::Duplex;
    switch (s.setup.duplex) {
        case PageSetup::Duplex::kUnset: break;
        case PageSetup::Duplex::kOff: request.duplex = Duplex::kOff; break;
        case PageSetup::Duplex::kVertical: request.duplex = Duplex::kLongEdge; break;
        case PageSetup::Duplex::kHorizontal: request.duplex = Duplex::kShortEdge; break;
    }
    if (st::Get(*s.record, st::kPrintToFile)) {
        auto file = PrintToFileName(s, true);
        if (!file) return false;
        request.outputFile = *file;
    }
    std::string error;
    s.job.canvas = s.services.desktop->Open(request, &error);
    if (!s.job.canvas && !request.printer.empty() && request.outputFile.empty()) {
        Say(s, "Failed to open printer; reverting to default print setup", true);
        st::Set(*s.record, st::kDefaultPrinter, true);
        st::Set(*s.record, st::kChosenPrinter, "");
        request.printer.clear();
        s.job.canvas = s.services.desktop->Open(request, &error);
    }
    if (!s.job.canvas) {
        ReportError(s, kErrorCantOpenDevice, error);
        return false;
    }
    if (s.format.paperInches > 0 && !s.job.canvas->SetPaperLength(s.format.paperInches, 0))
        Say(s, "The printer cannot take a paper length of its own");
    SetUpLayout(s);
    return true;
}

bool OpenRawDestination(PrintState& s) {
    std::string name = st::Get(*s.record, st::kRawPortName);
    if (st::Get(*s.record, st::kPrintToFile)) {
        auto file = PrintToFileName(s, false);
        if (!file) return false;
        name = *file;
    } else if (name.empty()) {
        name = st::Get(*s.record, st::kPrinterPort);  // the default printer's port
    }
    if (name.empty()) return OpenRawQueue(s, "", "raw");
    return OpenDevice(s, s.job.out, name, true);
}

// A whole text for the desktop printer as Unicode.
std::u16string DecodeWhole(PrintState& s, std::string_view text, bool utf8) {
    if (utf8) return charset::Utf8ToWide(text);
    return s.services.decodePrinterText ? s.services.decodePrinterText(text) : PrinterTextDecoder(*s.record)(text);
}

bool IsPclOverlay(const PrintState& s) { return HasExtension(s.setup.overlayFile, {".PCL"}); }

// The overlay's pages as PCL macros for the raw job; false when the file
// cannot be loaded (the job then prints at High level without it).
bool LoadPclOverlay(PrintState& s) {
    std::string error;
    const std::string& name = s.setup.overlayFile;
    auto bytes = ReadMarkupFile(s, name, &error);
    PclOverlay o;
    if (bytes) o = BuildPclOverlay(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!bytes || o.pages == 0) {
        Say(s, "Unable to load overlay file: " + name + (error.empty() ? "" : " (" + error + ")"), true);
        return false;
    }
    Say(s, "PCL macro contains " + std::to_string(o.pages) + " pages");
    s.setup.overlayCount = o.pages;
    s.job.pclMacros = std::move(o.macros);
    s.job.pclOverlayPages = o.pages;
    return true;
}

// Text for a PCL printer with an overlay: without its markup, and with the
// page's macro enabled before each form feed.
std::string PclOverlayText(PrintState& s, std::string_view text, bool utf8) {
    std::string out;
    for (char c : PlainTextOfMarkup(DecodeWhole(s, text, utf8))) {
        if (c == '\f') {
            out += PclOverlayCall(s.job.pclPage++, s.job.pclOverlayPages);
            s.job.pclPageUsed = false;
        } else if (c != '\r' && c != '\n') {
            s.job.pclPageUsed = true;
        }
        out += c;
    }
    return out;
}

bool OpenJob(PrintState& s) {
    if (s.job.stage != JobStage::kNone) return !s.job.failed;
    PrintLevel level = s.job.levelOverride ? *s.job.levelOverride : SettingLevel(s);
    s.job.level = level;
    bool ok = false;
    switch (level) {
        case PrintLevel::kHigh: ok = OpenHigh(s); break;
        // Low hands the bytes to the printer's driver unchanged: here, a raw
        // job on the same printer as High.
        case PrintLevel::kLow: ok = OpenRawQueue(s, HighPrinter(s), "low"); break;
        case PrintLevel::kSpooler: {
            if (st::Get(*s.record, st::kPrintToFile)) {
                ok = OpenRawDestination(s);
                break;
            }
            std::string printer = st::Get(*s.record, st::kSpooler);
            if (printer.empty() || printer == "(same)") printer = HighPrinter(s);
            ok = OpenRawQueue(s, printer, "spooler");
            break;
        }
        case PrintLevel::kRaw: ok = OpenRawDestination(s); break;
    }
    if (!ok) {
        s.job.raw.reset();
        s.job.canvas.reset();
        s.job.out = DeviceOutput{};
        return false;
    }
    s.job.stage = JobStage::kOpen;
    if (s.job.pclOverlayPages > 0 && s.job.raw && !s.job.raw->Write(s.job.pclMacros)) {
        WriteFailed(s, "the spooler refused the overlay");
        s.job.failed = true;
    }
    return true;
}

std::u16string DecodeForCanvas(PrintState& s, std::string& utf8Tail, std::string_view text, bool utf8) {
    if (!utf8) return DecodeWhole(s, text, false);
    // A sequence cut between two texts waits for the rest.
    std::string bytes = utf8Tail + std::string(text);
    utf8Tail.clear();
    const std::size_t cut = bytes.size() - text::IncompleteUtf8Tail(bytes);
    utf8Tail = bytes.substr(cut);
    return charset::Utf8ToWide(std::string_view(bytes).substr(0, cut));
}

// The characters after the "<" at `lt` may begin "META" (as far as there are any).
template <typename Text>
bool MayOpenMeta(const Text& s, std::size_t lt) {
    static constexpr char kName[] = "META";
    for (std::size_t k = 0; k < 4 && lt + 1 + k < s.size(); ++k)
        if ((s[lt + 1 + k] & ~0x20) != kName[k]) return false;
    return true;
}

// Where the text is cut so that a META tag is applied before what follows
// it is decoded: after a tag in it or begun in the text the layout keeps, 0
// when one lies whole in the kept text; npos when there is none.
std::size_t MetaCut(std::u16string_view kept, std::string_view text) {
    for (std::size_t i = kept.find(u'<'); i != std::u16string_view::npos; i = kept.find(u'<', i + 1)) {
        if (!MayOpenMeta(kept, i)) continue;
        if (MetaTagLength(kept.substr(i))) return 0;
        if (kept.size() - i >= kMaxTag) continue;
        std::u16string joined(kept.substr(i));
        joined += DecodeLatin1(text.substr(0, kMaxTag));
        if (std::size_t n = MetaTagLength(joined)) return n - (kept.size() - i);
    }
    for (std::size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1))
        if (MayOpenMeta(text, i))
            if (std::size_t n = MetaTagLength(DecodeLatin1(text.substr(i, kMaxTag)))) return i + n;
    return std::string_view::npos;
}

// Printer text into the layout. A META tag of the markup can turn the rest
// of the job to UTF-8: what comes before it is drawn first.
bool LayoutBytes(PrintState& s, platform::PrintCanvas& canvas, TextLayout& t, std::string& utf8Tail,
                 std::string_view text, bool utf8) {
    while (!utf8 && t.markup && !t.markup->utf8) {
        const std::size_t cut = MetaCut(t.pending, text);
        if (cut == std::string_view::npos) break;
        if (!LayoutText(canvas, t, DecodeWhole(s, text.substr(0, cut), false)) || !FlushLayout(canvas, t)) return false;
        text.remove_prefix(cut);
    }
    return LayoutText(canvas, t, DecodeForCanvas(s, utf8Tail, text, utf8 || (t.markup && t.markup->utf8)));
}

bool WriteToJob(PrintState& s, std::string_view text, bool utf8) {
    bool ok = true;
    if (s.job.canvas) {
        ok = LayoutBytes(s, *s.job.canvas, s.job.layout, s.job.utf8Tail, text, utf8);
        if (s.job.layout.pageStarted) s.job.stage = JobStage::kPageStarted;
        if (!ok) WriteFailed(s, "the desktop printer stopped");
    } else if (s.job.raw && s.job.pclOverlayPages > 0) {
        ok = s.job.raw->Write(PclOverlayText(s, text, utf8));
        if (!ok) WriteFailed(s, "the spooler refused the data");
        else s.job.stage = JobStage::kPageStarted;
    } else if (s.job.raw) {
        ok = s.job.raw->Write(text);
        if (!ok) WriteFailed(s, "the spooler refused the data");
        else s.job.stage = JobStage::kPageStarted;
    } else if (s.job.out.device) {
        ok = QueueOutput(s, s.job.out, text);
        if (ok) s.job.stage = JobStage::kPageStarted;
    }
    if (!ok) s.job.failed = true;
    return ok;
}

// Ends whatever job is open; false when it could not be finished.
bool FinishJob(PrintState& s) {
    PrintJob& j = s.job;
    if (j.stage == JobStage::kNone) return true;
    bool ok = !j.failed;
    std::string error;
    if (j.canvas) {
        if (ok) {
            if (!j.utf8Tail.empty()) j.layout.pending += u'\xFFFD';
            ok = FlushLayout(*j.canvas, j.layout) && EndLayoutPage(*j.canvas, j.layout) && j.canvas->Finish(&error);
        } else {
            j.canvas->Abort();
        }
        if (ok) Say(s, "Closed print job");
    } else if (j.raw) {
        if (ok && j.pclOverlayPages > 0 && j.pclPageUsed)  // the last page takes its overlay too
            ok = j.raw->Write(PclOverlayCall(j.pclPage, j.pclOverlayPages) + "\f");
        if (ok) ok = j.raw->Finish(&error);
        else j.raw->Cancel();
        if (ok) Say(s, j.level == PrintLevel::kLow ? "Closed print job"
                       : j.level == PrintLevel::kSpooler ? "Closed spooler print job"
                                                          : "Closed raw print job");
    } else if (j.out.device) {
        if (ok) ok = Drain(s, j.out);
        Retire(s, j.out);
        if (ok) Say(s, "Closed raw print job");
    }
    if (!ok && !error.empty()) ReportError(s, kErrorCantOpenDevice, error);
    s.job = PrintJob{};
    return ok;
}


// A canvas for the first sheet only: its page is started already, and the
// layout stops when it asks for the next.
class FirstSheet final : public platform::PrintCanvas {
public:
    explicit FirstSheet(platform::PrintCanvas& c) : c_(c) {}
    platform::PageMetrics Metrics() const override { return c_.Metrics(); }
    bool SetLandscape(bool) override { return false; }
    bool SetPaperLength(double, double) override { return false; }
    bool StartPage() override { return pages_++ == 0; }
    void SetFont(const platform::PrintFont& f) override { c_.SetFont(f); }
    void DrawText(int x, int y, std::u16string_view t) override { c_.DrawText(x, y, t); }
    int TextWidth(std::u16string_view t) override { return c_.TextWidth(t); }
    int Ascent() override { return c_.Ascent(); }
    bool Covers(char16_t ch) override { return c_.Covers(ch); }
    void FillRect(int x, int y, int w, int h, uint32_t colour) override { c_.FillRect(x, y, w, h, colour); }
    void FrameRect(int x, int y, int w, int h, int pen, uint32_t colour) override {
        c_.FrameRect(x, y, w, h, pen, colour);
    }
    void DrawPath(const platform::PrintPath& path) override { c_.DrawPath(path); }
    void DrawPicture(int x, int y, int w, int h, const platform::PrintPicture& p) override {
        c_.DrawPicture(x, y, w, h, p);
    }
    bool EndPage() override { return true; }
    bool Finish(std::string*) override { return true; }
    void Abort() override {}

private:
    platform::PrintCanvas& c_;
    int pages_ = 0;
};

// The layout with the preview's values; markup starts again at its font.
void TakePreviewLayout(PrintState& s, const PreviewLayout& preview, TextLayout& t) {
    LayoutFromPreview(preview, t);
    if (t.markup) {
        t.markup.reset();
        StartMarkup(t, NewMarkupState(s));
    }
}

// The preview of the collected job at High level; false when cancelled. The
// document's rows count from its first printable line.
bool Preview(PrintState& s, const std::vector<std::string>& entries, std::size_t skip, std::size_t firstRow,
             bool utf8) {
    if (!OpenJob(s) || !s.job.canvas) return false;
    int rows = 0;
    for (std::size_t i = firstRow; i < entries.size(); ++i) rows += entries[i] != "\f";
    PreviewModel model(PreviewFromLayout(s.job.layout, s.format.longestLine, rows, s.format.pageLength),
                       [&](platform::PrintCanvas& canvas, const PreviewLayout& preview) {
                           TextLayout t = s.job.layout;
                           TakePreviewLayout(s, preview, t);
                           FirstSheet sheet(canvas);
                           std::string utf8Tail;
                           for (std::size_t i = skip; i < entries.size(); ++i)
                               if (!LayoutBytes(s, sheet, t, utf8Tail, entries[i], utf8)) return;
                           FlushLayout(sheet, t);
                       });
    if (!s.services.desktop->Preview(model)) return false;
    TakePreviewLayout(s, model.Layout(), s.job.layout);
    return true;
}

bool AnalyseAndPrint(PrintState& s, bool utf8) {
    auto& rec = *s.record;
    WizardOptions opt;
    opt.guessLinage = st::Get(rec, st::kGuessLinage);
    opt.miniPages = st::Get(rec, st::kMiniPages);
    opt.utf8 = utf8;
    opt.setup = s.setup;
    if (st::Get(rec, st::kAutoOrientation) && opt.setup.orientation == Orientation::kUnset)
        opt.setup.orientation = Orientation::kAuto;
    opt.languageLevelName = PrintLevelTitle(LanguageLevel(s));
    // Only the markup's tractor bin says the paper is continuous; the desktop
    // printers report no paper source.
    opt.continuousPaper = s.setup.paperBin && *s.setup.paperBin == 8;
    bool language = false;
    for (const auto& e : s.wizard.entries) language = language || e.find('\x1b') != std::string::npos;
    const bool markup = !language && s.services.markup && StartsWithDocumentTag(s.wizard);
    if (markup) {
        ReadLeadingMarkup(s.wizard, s.setup);
        if (s.setup.utf8) utf8 = s.wizardUtf8 = true;
        opt.utf8 = utf8;
        opt.markup = true;
        opt.setup = s.setup;
        if (st::Get(rec, st::kAutoOrientation) && opt.setup.orientation == Orientation::kUnset)
            opt.setup.orientation = Orientation::kAuto;
        opt.continuousPaper = s.setup.paperBin && *s.setup.paperBin == 8;
    }
    WizardAnalysis a = AnalyseCollection(s.wizard, opt);
    for (const auto& line : a.debug) Say(s, line);

    std::vector<std::string> entries = std::move(s.wizard.entries);
    const std::size_t firstPrintable = s.wizard.firstLine;  // after the leading markup
    s.wizard.Clear();
    s.wizard.stage = WizardStage::kAnalysed;
    std::size_t skip = 0;
    if (a.kind == StreamKind::kText) {
        s.format = {true, a.longestLine, a.pageLength, a.landscape, a.miniPageInches, markup};
        s.setup.orientation = opt.setup.orientation;
        if (s.setup.overlayFile.empty()) skip = WastedFirstPage(entries);
        if (skip) Say(s, "Wasted page at beginning eliminated");
        // A PCL form goes under the pages on the printer itself: the job
        // takes the raw path to the same printer.
        if (markup && IsPclOverlay(s) && SettingLevel(s) == PrintLevel::kHigh) {
            if (LoadPclOverlay(s)) s.job.levelOverride = PrintLevel::kLow;
            else s.setup.overlayFile.clear();
        }
    } else {
        if (s.job.stage != JobStage::kNone &&
            (s.job.level == PrintLevel::kHigh || s.job.level == PrintLevel::kLow))
            FinishJob(s);
        s.job.levelOverride = LanguageLevel(s);
    }
    if (a.kind == StreamKind::kText && s.services.desktop && st::Get(rec, st::kPrintPreview) &&
        SettingLevel(s) == PrintLevel::kHigh && !s.job.levelOverride && !Preview(s, entries, skip, std::max(skip, firstPrintable), utf8)) {
        Say(s, "Canceled print job", true);
        s.jobCancelled = true;
        if (s.job.stage != JobStage::kNone) s.job.failed = true;
        return true;
    }
    PrintOptions direct{utf8, false};
    for (std::size_t i = skip; i < entries.size(); ++i) {
        if (!PrintText(s, entries[i], direct)) {
            Say(s, "Canceled print job", true);
            return false;
        }
    }
    return true;
}

bool ReadableInitFile(PrintState& s, std::string* path) {
    std::string name = st::Get(*s.record, st::kPrintInitFile);
    if (name.empty()) return false;
    if (auto found = platform::FindFile(platform::NormalizeSeparators(name))) {
        *path = *found;
        return true;
    }
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return false;
    for (const auto& dir : s.services.initFileDirs) {
        if (auto found = platform::FindFile(platform::JoinPath(dir, name))) {
            *path = *found;
            return true;
        }
    }
    return false;
}

}  // namespace

const char* PrintLevelName(PrintLevel level) {
    switch (level) {
        case PrintLevel::kHigh: return "HI";
        case PrintLevel::kLow: return "LOW";
        case PrintLevel::kSpooler: return "SPOOLER";
        case PrintLevel::kRaw: return "RAW";
    }
    return "HI";
}

const char* PrintLevelTitle(PrintLevel level) {
    switch (level) {
        case PrintLevel::kHigh: return "High";
        case PrintLevel::kLow: return "Low";
        case PrintLevel::kSpooler: return "Spooler";
        case PrintLevel::kRaw: return "Raw";
    }
    return "High";
}

void InitPrintState(PrintState& state, settings::Record& record, const PrintServices& services) {
    state = PrintState{};
    state.record = &record;
    state.services = services;
    state.debug.enabled = st::Get(record, st::kDebugPrinting);
}

bool IsDesktopPrinter(const settings::Record& record) {
    std::string name = text::AsciiUpper(st::Get(record, st::kPrinterName));
    return name.empty() || name == kDesktopPrinter;
}

bool IsDesktopPrinter(const PrintState& s) { return s.hostPrinterFile.empty() && IsDesktopPrinter(*s.record); }

bool JobOpen(const PrintState& s) { return s.job.stage != JobStage::kNone || s.devicePrinter.device; }

platform::PrintCanvas* OpenDesktopJob(PrintState& s) {
    if (s.job.stage == JobStage::kNone) s.job.levelOverride = PrintLevel::kHigh;
    if (!OpenJob(s)) return nullptr;
    return s.job.canvas.get();
}

bool PrintText(PrintState& s, std::string_view text, const PrintOptions& options) {
    if (int seconds = st::Get(*s.record, st::kFlushTimer); seconds > 0) {
        s.flushArmed = true;
        s.flushDeadline = Now(s) + uint64_t(seconds) * kMillisPerFlushSecond;
    }
    if (!IsDesktop(s)) return OpenDevicePrinter(s) && QueueOutput(s, s.devicePrinter, text);
    if (s.jobCancelled) return true;

    if (options.wizardMayCollect && st::Get(*s.record, st::kPrintWizard) &&
        s.wizard.stage != WizardStage::kAnalysed) {
        if (s.wizard.stage == WizardStage::kIdle) s.wizardUtf8 = options.utf8;
        std::size_t taken = CollectText(s.wizard, text);
        if (s.wizard.Complete() < kWizardLines) return true;
        bool ok = AnalyseAndPrint(s, s.wizardUtf8);
        if (ok && taken < text.size()) ok = PrintText(s, text.substr(taken), {options.utf8, false});
        return ok;
    }
    if (!OpenJob(s)) return false;
    return WriteToJob(s, text, options.utf8);
}

bool CloseJob(PrintState& s, bool formFeed) {
    if (!IsDesktop(s)) {
        bool ok = true;
        if (formFeed) ok = OpenDevicePrinter(s) && QueueOutput(s, s.devicePrinter, "\f");
        Retire(s, s.devicePrinter);  // opened again, appending, by the next text
        s.flushArmed = false;
        return ok;
    }
    bool ok = true;
    bool active = s.job.stage != JobStage::kNone || s.wizard.stage == WizardStage::kCollecting;
    if (formFeed && active) ok = PrintText(s, "\f", {false, true});
    if (s.wizard.stage == WizardStage::kCollecting) ok = AnalyseAndPrint(s, s.wizardUtf8) && ok;
    ok = FinishJob(s) && ok;
    if (s.jobCancelled) ok = true;  // nothing of it was meant to print
    s.jobCancelled = false;
    s.wizard.Clear();
    s.format = JobFormat{};
    s.setup = PageSetup{};
    s.flushArmed = false;
    return ok;
}

void PrintIdle(PrintState& s, uint64_t nowMillis, bool captureRunning) {
    auto drain = [&](DeviceOutput& o) { return Drain(s, o) && CheckBusy(s, o, false); };
    if (s.job.out.device && !drain(s.job.out)) s.job.failed = true;
    if (s.devicePrinter.device && !drain(s.devicePrinter)) s.devicePrinter = DeviceOutput{};
    for (auto& o : s.draining)
        if (!drain(o)) o.pending.clear();
    std::erase_if(s.draining, [](const DeviceOutput& o) { return o.pending.empty(); });

    if (s.flushArmed && nowMillis >= s.flushDeadline && !captureRunning && !s.passthroughActive) {
        s.flushArmed = false;
        if (!IsDesktop(s) || s.job.stage != JobStage::kNone || s.wizard.stage != WizardStage::kIdle)
            CloseJob(s, false);
    }
}

uint64_t PrintDueAt(const PrintState& s, uint64_t nowMillis) {
    uint64_t due = ~uint64_t(0);
    auto writing = [](const DeviceOutput& o) { return o.device && !o.pending.empty(); };
    if (writing(s.job.out) || writing(s.devicePrinter) || !s.draining.empty()) due = nowMillis + 55;
    // Passthrough holds the flush until it ends, which host bytes do.
    if (s.flushArmed && !s.passthroughActive) due = std::min(due, s.flushDeadline);
    return due;
}

void ClosePrinting(PrintState& s) {
    CloseJob(s, false);
    Retire(s, s.devicePrinter);
    // Give slow devices their busy timeout to take the rest; never longer.
    unsigned seconds = std::max(1u, BusySeconds(s));
    if (s.services.clock) {
        uint64_t end = Now(s) + uint64_t(seconds) * 1000;
        while (!s.draining.empty() && Now(s) < end) {
            for (auto& o : s.draining) {
                platform::DeviceWriteResult r = o.device->Write(o.pending);
                if (!r.ok) o.pending.clear();
                else o.pending.erase(0, r.written);
            }
            std::erase_if(s.draining, [](const DeviceOutput& o) { return o.pending.empty(); });
            if (!s.draining.empty()) s.services.clock->SleepMillis(20);
        }
    }
    for (auto& o : s.draining)
        Say(s, "Output to " + o.name + " not finished: " + std::to_string(o.pending.size()) + " bytes dropped", true);
    s.draining.clear();
}

bool SetPrinterName(PrintState& s, const std::string& name) {
    CloseJob(s, false);
    Retire(s, s.devicePrinter);
    s.hostPrinterFile.clear();
    if (!st::Set(*s.record, st::kPrinterName, name)) {
        Status(s, "CAN'T OPEN PRINTER NAMED: " + name);
        return false;
    }
    if (IsDesktop(s)) return true;
    return OpenDevicePrinter(s);
}

bool SetHostPrinterFile(PrintState& s, const std::string& path) {
    CloseJob(s, false);
    Retire(s, s.devicePrinter);
    s.hostPrinterFile = path;
    return OpenDevicePrinter(s);
}

bool SetPrintLevel(PrintState& s, std::string_view name) {
    std::string n = text::AsciiUpper(name);
    std::optional<PrintLevel> level;
    if (n == "HIGH" || n == "HI") level = PrintLevel::kHigh;
    else if (n == "LOW") level = PrintLevel::kLow;
    else if (n == "SPOOLER") level = PrintLevel::kSpooler;
    else if (n == "RAW") level = PrintLevel::kRaw;
    else if (n != "WIZARD") return false;
    CloseJob(s, false);
    if (level) {
        st::Set(*s.record, st::kPrintLevel, uint8_t(*level));
        st::Set(*s.record, st::kPrintWizard, false);
    } else {
        st::Set(*s.record, st::kPrintWizard, true);
    }
    return true;
}

void SetFlushTimer(PrintState& s, int seconds) {
    st::Set(*s.record, st::kFlushTimer, int16_t(std::clamp(seconds, 0, 32767)));
    if (seconds <= 0) s.flushArmed = false;
}

bool SendPrintInitFile(PrintState& s) {
    std::string path;
    if (!ReadableInitFile(s, &path)) return false;
    auto data = platform::ReadFile(path);
    if (!data) return false;
    Say(s, "Print init file being used: " + path);
    std::string text(data->begin(), data->end());
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    // Pieces of 250 bytes, 248 when exactly 249 remain.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t left = text.size() - at;
        std::size_t n = left == 249 ? 248 : std::min<std::size_t>(250, left);
        if (!PrintText(s, std::string_view(text).substr(at, n))) return false;
        at += n;
    }
    return true;
}

}  // namespace qw::print
