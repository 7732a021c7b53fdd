/*
 * Gives tests a camera scanner whose scans are bare widgets named "cameraView". start() keeps the
 * handlers and a fresh shared flag that the returned scan sets true when built and false when
 * destroyed, so detect() and fail() reach the handlers only while the scan from the latest start()
 * lives.
 */
#include "FakeCameraBarcodeScanner.h"

namespace talvo::test {

namespace {

class FakeScan : public CameraScan
{
public:
    FakeScan(QWidget* parent, std::shared_ptr<bool> live) : m_view(new QWidget(parent)), m_live(std::move(live))
    {
        m_view->setObjectName(QStringLiteral("cameraView"));
        *m_live = true;
    }
    ~FakeScan() override { *m_live = false; }
    // A QPointer, so this turns null once the parent deletes the view before the scan is
    // destroyed.
    QWidget* view() const override { return m_view.data(); }

private:
    QPointer<QWidget> m_view;
    std::shared_ptr<bool> m_live;
};

} // namespace

std::unique_ptr<CameraScan> FakeCameraBarcodeScanner::start(QWidget* viewParent, CameraScanHandlers handlers)
{
    ++m_starts;
    m_handlers = std::move(handlers);
    // A new flag on each start, so destroying a scan from an earlier start clears only its own
    // flag and never stops the current one.
    m_live = std::make_shared<bool>(false);
    return std::make_unique<FakeScan>(viewParent, m_live);
}

void FakeCameraBarcodeScanner::detect(const QStringList& rawTexts) const
{
    if (isScanning() && m_handlers.detected) {
        m_handlers.detected(rawTexts);
    }
}

void FakeCameraBarcodeScanner::fail(CameraProblem problem) const
{
    if (isScanning() && m_handlers.unavailable) {
        m_handlers.unavailable(problem);
    }
}

} // namespace talvo::test
