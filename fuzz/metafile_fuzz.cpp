// Metafiles of any content (EMF and WMF, the overlays of print markup): read
// with every check, and when accepted played onto the recording printer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/headless/recording_printer.h"
#include "print/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::optional<qw::print::MetafileDrawing> drawing = qw::print::ReadMetafile(std::span(data, size), &error);
    if (!drawing) return 0;
    qw::platform::RecordingDesktop desktop;
    auto canvas = desktop.Open({}, nullptr);
    canvas->StartPage();
    qw::print::PlayMetafile(*canvas, *drawing, 0, 0, 4800, 6300);
    return 0;
}
