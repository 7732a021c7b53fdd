#include "ZxingDecoder.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace talvo {

QStringList ZxingDecoder::decode(const QImage& image)
{
    if (image.isNull()) {
        return {};
    }
    // Luminance is all the decoder reads; converting once here is cheaper than letting it sample colours.
    const QImage grey = image.format() == QImage::Format_Grayscale8 ? image
                                                                     : image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // One symbol per picture: only the first is used, and ZXing-cpp 1.4.0 aborts on an assertion when it
    // compares several reads of one linear code to drop duplicates.
    hints.setMaxNumberOfSymbols(1);
    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid()) {
            texts.append(QString::fromStdString(result.text()));
        }
    }
    return texts;
}

} // namespace talvo
