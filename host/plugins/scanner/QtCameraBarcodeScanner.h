#pragma once

#include "platform/CameraBarcodeScanner.h"

namespace talvo {

// The desktop's camera barcode scanner: Qt Multimedia's default camera, its picture shown as it comes, its
// frames decoded by ZXing-cpp off the UI thread. No camera, or no access to it: says so and decodes nothing.
class QtCameraBarcodeScanner : public CameraBarcodeScanner
{
public:
    std::unique_ptr<CameraScan> start(QWidget* viewParent, CameraScanHandlers handlers) override;
};

} // namespace talvo
