#pragma once
#include "display/background_picture.h"

namespace qw::platform::qt {

// Decodes checked BMP, GIF or JPEG bytes through Qt's image reader, with an
// allocation limit and the declared size checked before any pixels are read.
bool DecodePicture(const std::vector<uint8_t>& bytes, display::PictureFormat format,
                   display::Picture& out, std::string& error);

}  // namespace qw::platform::qt
