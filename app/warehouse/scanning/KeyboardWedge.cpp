#include "KeyboardWedge.h"

#include "ui/PageFrame.h"
#include "ui/PageStack.h"
#include "ui/PasswordField.h"
#include "warehouse/scanning/ScanFeedback.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace talvo {

namespace {

using Time = ScannerBurstDetector::Time;

// A hold timer that fires this much later than asked was kept from running: the program was busy, and keys typed
// meanwhile may still wait in the queue.
constexpr qint64 lateToleranceMs = 10;
// How long a late timer waits again for those keys to come out of the queue.
constexpr int afterStallMs = 5;

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

bool isTerminator(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab;
}

// A run of keys side by side on a US keyboard: the code of the first key on each platform, and the characters
// typed without and with Shift.
struct KeyRun
{
    quint32 windowsScanCode;
    quint32 x11KeyCode;
    const char* plain;
    const char* shifted;
};

// Windows scan codes (set 1) and X11 key codes (evdev's, which every current X server uses) of the main block. The
// keys of Windows' extended block carry bit 8 and fall outside these runs.
constexpr KeyRun usKeyRuns[] = {
    {0x02, 10, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, 24, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1e, 38, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2b, 51, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, 65, " ", " "},
};

// What is typed into a password is nobody's scan: it is neither held back nor read.
bool takesSecrets(const QObject* receiver)
{
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget && (qobject_cast<const ui::PasswordField*>(widget) ||
                      (widget->inputMethodHints() & (Qt::ImhHiddenText | Qt::ImhSensitiveData)));
}

QWidget* topLevelOf(const QWindow* window)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace

KeyboardWedge::KeyboardWedge()
{
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_holdTimer, &QTimer::timeout, this, &KeyboardWedge::holdTimeOut);
}

KeyboardWedge& KeyboardWedge::instance()
{
    static KeyboardWedge* wedge = [] {
        auto* created = new KeyboardWedge;
        created->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(created);
        return created;
    }();
    return *wedge;
}

void KeyboardWedge::takeScans(QWidget* widget, ui::ScanReceiver::Handler handler, ui::ScanReceiver::Reach reach)
{
    instance();
    ui::ScanReceiver::attach(widget, std::move(handler), reach);
}

std::optional<QChar> KeyboardWedge::usCharacter(const QString& platform, quint32 nativeScanCode, bool shift)
{
    const bool windows = platform == QLatin1String("windows");
    if (!windows && platform != QLatin1String("xcb")) {
        return std::nullopt;
    }
    for (const KeyRun& run : usKeyRuns) {
        const quint32 first = windows ? run.windowsScanCode : run.x11KeyCode;
        const quint32 length = quint32(qstrlen(run.plain));
        if (nativeScanCode >= first && nativeScanCode < first + length) {
            return QLatin1Char((shift ? run.shifted : run.plain)[nativeScanCode - first]);
        }
    }
    return std::nullopt;
}

std::optional<QString> KeyboardWedge::codeCharacter(const QString& platform, const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    if (modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier)) {
        return std::nullopt;
    }
    if (!(modifiers & Qt::KeypadModifier)) {
        if (const std::optional<QChar> us =
                usCharacter(platform, key.nativeScanCode(), modifiers.testFlag(Qt::ShiftModifier))) {
            return QString(*us);
        }
    }
    const QString text = key.text();
    if (text.size() == 1 && text.at(0).isPrint()) {
        return text;
    }
    return std::nullopt;
}

bool KeyboardWedge::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress && !m_held.empty() && qobject_cast<QWindow*>(watched)) {
        // Keys typed before a click belong where they were typed.
        sendHeldKeys();
        return false;
    }
    if (type == QEvent::InputMethod && !m_held.empty()) {
        // Text composed by an input method (a dead key, a compose sequence) comes after the keys typed before it.
        sendHeldKeys();
        return false;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || event == m_sending) {
        return false;
    }
    // Only at the window, where keys enter: from there they travel on to widgets, and are seen here again.
    auto* window = qobject_cast<QWindow*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!window || key->timestamp() == 0) {
        return false;
    }
    return type == QEvent::KeyPress ? keyPressed(window, key) : keyReleased(window, key);
}

bool KeyboardWedge::keyPressed(QWindow* window, QKeyEvent* key)
{
    m_swallowRelease.reset();
    if (isModifierKey(key->key())) {
        return false;
    }
    if (takesSecrets(keyReceiver(window))) {
        sendHeldKeys();
        m_detector.reset();
        return false;
    }
    if (key->isAutoRepeat()) {
        sendHeldKeys();
        m_detector.reset();
        return false;
    }
    const Time at(key->timestamp());
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (isTerminator(key->key()) && modifiers == Qt::NoModifier) {
        if (m_held.empty()) {
            m_detector.reset();
            return false;
        }
        const ScannerBurstDetector::Ending ending = m_detector.finish(at);
        if (ending.kind == ScannerBurstDetector::Ending::Kind::typing) {
            sendHeldKeys();
            return false;
        }
        m_held.clear();
        m_holdTimer.stop();
        m_swallowRelease = key->key();
        if (ending.kind == ScannerBurstDetector::Ending::Kind::scan && !ending.code.trimmed().isEmpty()) {
            deliver(window, ending.code);
        } else {
            // A gun's keys, but not the code it read: nothing is typed or matched, and the buzz asks for a rescan.
            ScanFeedback::instance().unmatched();
        }
        return true;
    }
    if (const std::optional<QString> character = codeCharacter(QGuiApplication::platformName(), *key)) {
        if (!m_held.empty() && !m_detector.continuesAt(at)) {
            // The pause says a person typed what is held.
            sendHeldKeys();
        }
        m_detector.addCharacter(*character, at);
        hold(window, key);
        return true;
    }
    sendHeldKeys();
    m_detector.reset();
    return false;
}

bool KeyboardWedge::keyReleased(QWindow* window, QKeyEvent* key)
{
    if (m_swallowRelease && key->key() == *m_swallowRelease) {
        m_swallowRelease.reset();
        return true;
    }
    if (m_held.empty() || isModifierKey(key->key())) {
        return false;
    }
    // A release overtaking its held press would leave a button pressed, or click it before its press.
    hold(window, key);
    return true;
}

void KeyboardWedge::hold(QWindow* window, const QKeyEvent* key)
{
    m_held.push_back({QPointer<QObject>(keyReceiver(window)), std::unique_ptr<QKeyEvent>(key->clone())});
    if (key->type() == QEvent::KeyPress) {
        const ScannerBurstDetector::Time wait =
            m_detector.awaitsTerminator() ? ScannerBurstDetector::maxTerminatorDelay : ScannerBurstDetector::maxKeyGap;
        m_holdTimer.start(int(wait.count()));
        m_sinceArmed.start();
        m_waitedForQueue = false;
    }
}

void KeyboardWedge::holdTimeOut()
{
    // Once only: on a machine that keeps every timer late, keys would otherwise wait as long as it stays busy.
    if (!std::exchange(m_waitedForQueue, true) && m_sinceArmed.elapsed() - m_holdTimer.interval() > lateToleranceMs) {
        // The time stamps of the keys still queued, not this timer, must say whether they belong to what is held.
        m_holdTimer.start(afterStallMs);
        m_sinceArmed.start();
        return;
    }
    m_detector.giveUp();
    sendHeldKeys();
}

void KeyboardWedge::sendHeldKeys()
{
    m_holdTimer.stop();
    std::vector<HeldKey> held = std::move(m_held);
    m_held.clear();
    for (HeldKey& key : held) {
        // A widget destroyed meanwhile took its text with it; the key is typed into no other.
        if (!key.receiver) {
            continue;
        }
        const QEvent* previous = m_sending;
        m_sending = key.event.get();
        QCoreApplication::sendEvent(key.receiver, key.event.get());
        m_sending = previous;
    }
}

QObject* KeyboardWedge::keyReceiver(QWindow* window)
{
    if (QWidget* grabber = QWidget::keyboardGrabber()) {
        return grabber;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QWidget* popupFocus = popup->focusWidget();
        return popupFocus ? popupFocus : popup;
    }
    QObject* focus = window->focusObject();
    return focus ? focus : window;
}

void KeyboardWedge::deliver(QWindow* window, const QString& code)
{
    QWidget* top = topLevelOf(window);
    QWidget* focus = top ? top->focusWidget() : nullptr;
    QWidget* start = focus ? focus : top;
    // A page over the window takes the window's scans even when the keyboard stayed behind it.
    if (ui::PageFrame* page = top ? ui::PageStack::top(top) : nullptr; page && !page->isAncestorOf(start)) {
        start = page;
    }
    ui::ScanReceiver* receiver = start ? ui::ScanReceiver::around(start) : nullptr;
    const ui::ScanReceiver::Outcome outcome = receiver ? receiver->receive(code) : ui::ScanReceiver::Outcome::refused;
    switch (outcome) {
    case ui::ScanReceiver::Outcome::taken:
        ScanFeedback::instance().accepted();
        break;
    case ui::ScanReceiver::Outcome::refused:
        ScanFeedback::instance().unmatched();
        break;
    case ui::ScanReceiver::Outcome::handedOn:
        break;
    }
    emit scanned(code, outcome);
}

} // namespace talvo
