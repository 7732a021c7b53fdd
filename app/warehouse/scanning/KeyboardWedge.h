#pragma once

#include "ui/ScanReceiver.h"
#include "warehouse/scanning/ScannerBurstDetector.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QWidget;
class QWindow;

namespace talvo {

// The one place where the keys of a keyboard-wedge barcode gun are told from typing, for every window of the
// program. Keys enter each window through its window-system handle, and are watched there, before any widget,
// shortcut or default button sees them.
//
// While a scan may be starting, the keys that type characters are held back; as soon as the pace of their time
// stamps says a person is typing (or no key follows within a scanner's gap), they are sent on to the window in
// their order, so the focused widget gets them as if nothing had happened. A whole scan (characters at a scanner's
// pace, then Enter or Tab) never reaches a widget: it goes to the scan receiver around the keyboard focus, and is
// dropped with the no-match sound where there is none.
//
// A held key goes to the widget that would have had it when it was typed, even when the keyboard has moved on
// since (a field that took the focus, a dialog that opened); a key whose widget is gone is dropped. Keys typed into
// a password field are never held or read, and keys sent without a time stamp (synthesised by a program, not
// typed) are left alone.
class KeyboardWedge : public QObject
{
    Q_OBJECT

public:
    // Watches the application's keys from the first call on.
    static KeyboardWedge& instance();
    // Starts watching the keys, and makes widget the receiver of the scans typed while the keyboard is inside it.
    static void takeScans(QWidget* widget, ui::ScanReceiver::Handler handler,
                          ui::ScanReceiver::Reach reach = ui::ScanReceiver::Reach::focusInside);

    // The character that the physical key gives on a US keyboard, which is what a gun set up as one meant whatever
    // layout is active (Arabic 101 turns its letters into Arabic ones, Arabic 102 AZERTY its digits into
    // punctuation and some letters into others). From the Windows scan code or the X11 key code; none on other
    // platforms, for an extended or numeric-pad key, or a key that types nothing on a US keyboard.
    static std::optional<QChar> usCharacter(const QString& platform, quint32 nativeScanCode, bool shift);

    // The character of a code that a key gives: what it types on a US keyboard where the platform names the
    // physical key, else its own text; none for keys with Ctrl, Alt or Meta and for keys that type nothing.
    static std::optional<QString> codeCharacter(const QString& platform, const QKeyEvent& key);

    // Keys held back at this moment.
    int heldKeyCount() const { return int(m_held.size()); }

signals:
    // A scan left the keyboard, and what became of it (refused too when nothing around the focus takes scans).
    void scanned(const QString& code, talvo::ui::ScanReceiver::Outcome outcome);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldKey
    {
        // Where the window would have sent the key when it was typed.
        QPointer<QObject> receiver;
        std::unique_ptr<QKeyEvent> event;
    };

    KeyboardWedge();
    bool keyPressed(QWindow* window, QKeyEvent* key);
    bool keyReleased(QWindow* window, QKeyEvent* key);
    void hold(QWindow* window, const QKeyEvent* key);
    // The object a key sent to the window reaches now, as the window picks it.
    static QObject* keyReceiver(QWindow* window);
    // Sends the held keys on, in order, to the windows they were typed into.
    void sendHeldKeys();
    void holdTimeOut();
    void deliver(QWindow* window, const QString& code);

    ScannerBurstDetector m_detector;
    std::vector<HeldKey> m_held;
    QTimer m_holdTimer;
    QElapsedTimer m_sinceArmed;
    // The hold timer came late once and waited for the queued keys.
    bool m_waitedForQueue = false;
    // The terminator of a scan: its release belongs to the scan too.
    std::optional<int> m_swallowRelease;
    // The held key being sent on: it passes.
    const QEvent* m_sending = nullptr;
};

} // namespace talvo
