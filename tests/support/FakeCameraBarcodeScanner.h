#pragma once

#include "platform/CameraBarcodeScanner.h"

#include <QPointer>
#include <QWidget>

namespace talvo::test {

// A camera scanner that the test drives: it reports the detections and problems the test asks for to the
// scan that runs now.
class FakeCameraBarcodeScanner : public CameraBarcodeScanner
{
public:
    std::unique_ptr<CameraScan> start(QWidget* viewParent, CameraScanHandlers handlers) override;

    // True while a scan started here has not been destroyed.
    bool isScanning() const { return m_live && *m_live; }
    int startCount() const { return m_starts; }
    void detect(const QStringList& rawTexts) const;
    void fail(CameraProblem problem) const;

private:
    CameraScanHandlers m_handlers;
    std::shared_ptr<bool> m_live;
    int m_starts = 0;
};

} // namespace talvo::test
