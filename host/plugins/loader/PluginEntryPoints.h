#pragma once

#include <QStringList>

#include <memory>

namespace talvo {
class CameraBarcodeScanner;
class Geolocation;
class Printing;
class UrlLauncher;
} // namespace talvo

// The one function each run-time loaded platform library exports: it creates the service, which the host owns from
// then on. Host and libraries are built together, by one compiler, so C++ types may cross.
extern "C" {
using TalvoCreateCameraScanner = talvo::CameraBarcodeScanner* (*)();
using TalvoCreatePrinting = talvo::Printing* (*)();
using TalvoCreateGeolocation = talvo::Geolocation* (*)(const QStringList& arguments,
                                                       std::shared_ptr<talvo::UrlLauncher> launcher);
}

namespace talvo::plugin_symbols {
inline constexpr const char* cameraScanner = "talvo_create_camera_scanner";
inline constexpr const char* printing = "talvo_create_printing";
inline constexpr const char* geolocation = "talvo_create_geolocation";
} // namespace talvo::plugin_symbols
