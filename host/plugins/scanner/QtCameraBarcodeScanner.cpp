/*
 * Shows the default camera's picture in a video widget and passes each frame it displays to a
 * LatestFrameDecoder, whose results and any camera error go to the scan's handlers. start() checks
 * for a camera first: with none it reports noCamera and returns a scan without a view instead of
 * no scan. A scan runs from its construction until it is destroyed.
 */
#include "QtCameraBarcodeScanner.h"

#include "LatestFrameDecoder.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoSink>
#include <QVideoWidget>

namespace talvo {

namespace {

class QtCameraScan : public CameraScan
{
public:
    QtCameraScan(QWidget* viewParent, CameraScanHandlers handlers)
        : m_handlers(std::move(handlers)), m_view(new QVideoWidget(viewParent))
    {
        m_view->setObjectName(QStringLiteral("cameraView"));
        m_view->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
        m_camera.setCameraDevice(QMediaDevices::defaultVideoInput());
        m_session.setCamera(&m_camera);
        m_session.setVideoOutput(m_view.data());
        // Each connection has the decoder as its context, so the lambdas, which capture this, are
        // cut off when the decoder is destroyed, the first member to go.
        QObject::connect(&m_decoder, &LatestFrameDecoder::decoded, &m_decoder, [this](const QStringList& texts) {
            if (m_handlers.detected) {
                m_handlers.detected(texts);
            }
        });
        QObject::connect(m_view->videoSink(), &QVideoSink::videoFrameChanged, &m_decoder,
                         [this](const QVideoFrame& frame) { m_decoder.submit(frame); });
        QObject::connect(&m_camera, &QCamera::errorOccurred, &m_decoder, [this](QCamera::Error error) {
            // NoError is ignored; any other camera error is reported as failed, once per error
            // signal.
            if (error != QCamera::NoError && m_handlers.unavailable) {
                m_handlers.unavailable(CameraProblem::failed);
            }
        });
        m_camera.start();
    }

    ~QtCameraScan() override
    {
        m_camera.stop();
        QObject::disconnect(&m_camera, nullptr, &m_decoder, nullptr);
        // The widget belongs to its parent and may already be deleted, which leaves the QPointer
        // null.
        if (m_view) {
            QObject::disconnect(m_view->videoSink(), nullptr, &m_decoder, nullptr);
        }
    }

    QWidget* view() const override { return m_view.data(); }

private:
    CameraScanHandlers m_handlers;
    QPointer<QVideoWidget> m_view;
    QCamera m_camera;
    QMediaCaptureSession m_session;
    LatestFrameDecoder m_decoder;
};

// What stands in the camera's place when there is none: the handlers hear why, once.
class NoCameraScan : public CameraScan
{
public:
    QWidget* view() const override { return nullptr; }
};

} // namespace

std::unique_ptr<CameraScan> QtCameraBarcodeScanner::start(QWidget* viewParent, CameraScanHandlers handlers)
{
    if (QMediaDevices::videoInputs().isEmpty()) {
        if (handlers.unavailable) {
            handlers.unavailable(CameraProblem::noCamera);
        }
        return std::make_unique<NoCameraScan>();
    }
    return std::make_unique<QtCameraScan>(viewParent, std::move(handlers));
}

} // namespace talvo
