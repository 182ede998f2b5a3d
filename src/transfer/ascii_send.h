#pragma once
// The ASCII sender (protocol code 1): a file as raw text, with the line-end
// rules and the delays of the ASCII options.
#include <memory>

#include "transfer/engine.h"

namespace qw::transfer {

std::unique_ptr<Engine> MakeAsciiEngine(EngineContext& ctx);

// The bytes one byte of the file becomes; false when it ends the file
// (Ctrl-Z with "Stop on Ctrl-Z").
bool TranslateAscii(const TransferSettings& o, uint8_t b, std::string& out);

}  // namespace qw::transfer
