#include "platform/qt/qt_picture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace qw::platform::qt {

bool DecodePicture(const std::vector<uint8_t>& bytes, display::PictureFormat format,
                   display::Picture& out, std::string& error) {
    QImageReader::setAllocationLimit(int(display::kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const char* fmt = format == display::PictureFormat::Gif    ? "gif"
                      : format == display::PictureFormat::Jpeg ? "jpeg"
                                                                : "bmp";
    QImageReader reader(&buffer, fmt);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!reader.canRead()) {
        error = "the picture cannot be read";
        return false;
    }
    if (size.isValid() &&
        (size.width() > display::kMaxPictureSide || size.height() > display::kMaxPictureSide ||
         int64_t(size.width()) * size.height() > display::kMaxPicturePixels)) {
        error = "the picture is too large";
        return false;
    }
    QImage img;
    if (!reader.read(&img) || img.isNull()) {
        error = "the picture is damaged: " + reader.errorString().toStdString();
        return false;
    }
    img = img.convertToFormat(QImage::Format_RGB32);
    out.width = img.width();
    out.height = img.height();
    out.pixels.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < out.width; ++x) out.pixels[size_t(y) * out.width + x] = line[x] & 0xFFFFFF;
    }
    return true;
}

}  // namespace qw::platform::qt
