#pragma once

#include "platform/CameraBarcodeScanner.h"
#include "ui/PageFrame.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace talvo {

// Reads one barcode, from the camera, a barcode gun or the keyboard, publishes it app-wide and closes with it.
// Without a camera the gun and the typed code still work. It makes no sound: whoever opened it knows whether the
// code was of any use.
class BarcodeScannerScreen : public ui::PageFrame
{
    Q_OBJECT

public:
    explicit BarcodeScannerScreen(QWidget* parent = nullptr);
    ~BarcodeScannerScreen() override;

    // The platform's camera scanner used by every scanner screen opened afterwards; none: no camera.
    static void setCameraScanner(std::shared_ptr<CameraBarcodeScanner> scanner);
    // Opens a scanner screen over context's window; completes with the accepted code as read, or none when the
    // user went back (or the window went away).
    static QCoro::Task<std::optional<QString>> scan(QWidget* context);

    const std::optional<QString>& result() const { return m_result; }
    QString cameraMessage() const;

public slots:
    // One detection event: its first barcode is accepted when its text is not blank and nothing was accepted yet.
    void acceptDetection(const QStringList& rawTexts);

signals:
    void codeAccepted(const QString& code);

private:
    void showCameraProblem(CameraProblem problem);

    QWidget* m_cameraArea;
    QLabel* m_cameraMessage;
    QLineEdit* m_codeInput;
    std::optional<QString> m_result;
    std::unique_ptr<CameraScan> m_camera;
};

} // namespace talvo
