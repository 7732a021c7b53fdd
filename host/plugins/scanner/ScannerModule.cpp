// The camera scanner's library, loaded by the host when a scan first starts.
#include "QtCameraBarcodeScanner.h"
#include "plugins/loader/PluginEntryPoints.h"

extern "C" Q_DECL_EXPORT talvo::CameraBarcodeScanner* talvo_create_camera_scanner()
{
    return new talvo::QtCameraBarcodeScanner;
}
