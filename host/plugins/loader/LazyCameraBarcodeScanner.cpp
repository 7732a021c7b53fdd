/*
 * Creates the library's scanner on the first start() and hands every scan to it; without a scanner
 * each start reports noCamera and returns no scan.
 */
#include "LazyCameraBarcodeScanner.h"

#include "PluginEntryPoints.h"

namespace talvo {

LazyCameraBarcodeScanner::LazyCameraBarcodeScanner(QString libraryPath) : m_library(std::move(libraryPath)) {}

LazyCameraBarcodeScanner::~LazyCameraBarcodeScanner() = default;

std::unique_ptr<CameraScan> LazyCameraBarcodeScanner::start(QWidget* viewParent, CameraScanHandlers handlers)
{
    // Set before the attempt, so a missing library or creation function is tried only once for the
    // rest of the run.
    if (!m_tried) {
        m_tried = true;
        m_scanner = m_library.create<CameraBarcodeScanner, TalvoCreateCameraScanner>(plugin_symbols::cameraScanner);
    }
    if (!m_scanner) {
        if (handlers.unavailable) {
            handlers.unavailable(CameraProblem::noCamera);
        }
        return nullptr;
    }
    return m_scanner->start(viewParent, std::move(handlers));
}

} // namespace talvo
