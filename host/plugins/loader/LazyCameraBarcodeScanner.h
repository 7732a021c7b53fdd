#pragma once

#include "PluginLibrary.h"
#include "platform/CameraBarcodeScanner.h"

namespace talvo {

// The camera scanner (camera frames and barcode decoding) from its own library, loaded when a scan first starts.
class LazyCameraBarcodeScanner : public CameraBarcodeScanner
{
public:
    explicit LazyCameraBarcodeScanner(QString libraryPath);
    ~LazyCameraBarcodeScanner() override;

    // Without the library the handlers hear that there is no camera, as on a machine without one.
    std::unique_ptr<CameraScan> start(QWidget* viewParent, CameraScanHandlers handlers) override;

private:
    PluginLibrary m_library;
    std::unique_ptr<CameraBarcodeScanner> m_scanner;
    bool m_tried = false;
};

} // namespace talvo
