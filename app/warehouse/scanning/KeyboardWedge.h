#pragma once

#include "core/Clock.h"
#include "warehouse/scanning/ScannerBurstDetector.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace talvo {

// Catches the codes that a keyboard-wedge barcode scanner types into the owner's window. While no text field
// has the focus, the characters of a possible scan are kept from the focused widget and a whole scan is
// reported; with a text field focused the keys reach the field as typed, and a scan ending there is reported
// only when the owner claims such scans.
class KeyboardWedge : public QObject
{
    Q_OBJECT

public:
    enum class TextFields { leaveScansInThem, claimScans };

    // Watches the application's keys for the owner's lifetime; isActive says whether the owner takes scans now.
    KeyboardWedge(QWidget* owner, std::function<bool()> isActive, TextFields textFields,
                  std::shared_ptr<Clock> clock = Clock::system());

    // Line edits, text edits, spin boxes and editable combo boxes: widgets that take typed text.
    static bool isTextInput(const QWidget* widget);
    // The Latin letter on the physical key pressed, whatever layout is active: a gun types the keys of a US
    // keyboard, so under the Arabic layout its letters arrive as Arabic ones. From the Windows virtual key, or the
    // X11 key code; none on other platforms or for a key that is no letter.
    static std::optional<QChar> latinLetter(const QString& platform, quint32 scanCode, quint32 virtualKey,
                                            bool shift);

signals:
    void scanned(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_owner;
    std::function<bool()> m_isActive;
    TextFields m_textFields;
    ScannerBurstDetector m_detector;
};

} // namespace talvo
