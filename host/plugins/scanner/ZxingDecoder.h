#pragma once

#include <QImage>
#include <QStringList>

namespace talvo {

// Finds the barcode in one picture with ZXing-cpp, in its default formats (1D retail and industrial codes, QR,
// Data Matrix, Aztec, PDF417). Safe to call from any thread.
class ZxingDecoder
{
public:
    // The raw text of the barcode found, as UTF-8 decoded by ZXing; empty when there is none.
    static QStringList decode(const QImage& image);
};

} // namespace talvo
