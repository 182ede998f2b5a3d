#pragma once
// The "Print Preview" dialog: the first sheet of a job as it will print,
// with the page layout's values to edit; Print or Cancel.
#include "platform/printing.h"

class QPainter;
class QPrinter;

namespace qw::platform {

// Modal; true when the user chose Print.
bool RunPrintPreview(PrintPreviewModel& model);

// Draws the model's first sheet on a printer's painter: the page scaled by
// the painter, the printer's offsets shaded, the text area outlined.
void DrawPreviewSheet(PrintPreviewModel& model, QPrinter& printer, QPainter& painter);

// A canvas over a painter already drawing on the printer.
std::unique_ptr<PrintCanvas> BorrowedCanvas(QPrinter& printer, QPainter& painter);

}  // namespace qw::platform
