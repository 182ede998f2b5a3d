#pragma once
// The desktop printer on Qt print support: a printer queue (the system's
// CUPS queues) or, when the job names an output file, a PDF file. Needs the
// program's Qt application object.
#include "platform/printing.h"

namespace qw::platform {

DesktopPrinting& QtDesktopPrinting();



}  // namespace qw::platform
