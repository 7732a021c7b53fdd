#pragma once

#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace talvo {

// Why a camera scan cannot run.
enum class CameraProblem { noCamera, accessRefused, failed };

// A running camera scan: it shows the live picture and reports what it decodes until it is destroyed.
class CameraScan
{
public:
    virtual ~CameraScan() = default;
    // The live picture, a child of the parent given to start(), scaled to cover its area.
    virtual QWidget* view() const = 0;
};

struct CameraScanHandlers
{
    // One detection event: the raw texts of the barcodes found in one picture, possibly none. UI thread.
    std::function<void(const QStringList& rawTexts)> detected;
    // The scan cannot run or has stopped for good. UI thread; may come from within start().
    std::function<void(CameraProblem problem)> unavailable;
};

// The platform's camera barcode scanner: the default camera and barcode formats, no torch, zoom or camera choice.
class CameraBarcodeScanner
{
public:
    virtual ~CameraBarcodeScanner() = default;
    virtual std::unique_ptr<CameraScan> start(QWidget* viewParent, CameraScanHandlers handlers) = 0;
};

} // namespace talvo
