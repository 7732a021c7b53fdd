#include "KeyboardWedge.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace talvo {

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

// The letters of the three letter rows of a US keyboard, in key order, with the X11 key code of each row's first
// key (evdev codes, which every current X server uses).
struct LetterRow
{
    quint32 firstKeyCode;
    const char* letters;
};
constexpr LetterRow x11LetterRows[] = {{24, "qwertyuiop"}, {38, "asdfghjkl"}, {52, "zxcvbnm"}};

} // namespace

std::optional<QChar> KeyboardWedge::latinLetter(const QString& platform, quint32 scanCode, quint32 virtualKey,
                                                 bool shift)
{
    std::optional<char> letter;
    if (platform == QLatin1String("windows")) {
        // Under the Arabic (101) layout VK_A to VK_Z sit on the same keys as on a US keyboard.
        if (virtualKey >= 'A' && virtualKey <= 'Z') {
            letter = char(virtualKey - 'A' + 'a');
        }
    } else if (platform == QLatin1String("xcb")) {
        for (const LetterRow& row : x11LetterRows) {
            const quint32 length = quint32(qstrlen(row.letters));
            if (scanCode >= row.firstKeyCode && scanCode < row.firstKeyCode + length) {
                letter = row.letters[scanCode - row.firstKeyCode];
            }
        }
    }
    if (!letter) {
        return std::nullopt;
    }
    const QChar character = QLatin1Char(*letter);
    return shift ? character.toUpper() : character;
}

KeyboardWedge::KeyboardWedge(QWidget* owner, std::function<bool()> isActive, TextFields textFields,
                             std::shared_ptr<Clock> clock)
    : QObject(owner), m_owner(owner), m_isActive(std::move(isActive)), m_textFields(textFields),
      m_detector(std::move(clock))
{
    qApp->installEventFilter(this);
}

bool KeyboardWedge::isTextInput(const QWidget* widget)
{
    if (!widget) {
        return false;
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return !line->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !plain->isReadOnly();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->isEditable();
    }
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

bool KeyboardWedge::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_owner) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) {
        return false;
    }
    // A key travels up the parents when ignored; only its first receiver counts.
    QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : !widget->isWindow()) {
        return false;
    }
    if (widget->window() != m_owner->window() || !m_isActive()) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat() || isModifierKey(key->key())) {
        return false;
    }
    const bool intoText = isTextInput(focus);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab) &&
        modifiers == Qt::NoModifier) {
        const std::optional<QString> code = m_detector.finish();
        if (!code || (intoText && m_textFields == TextFields::leaveScansInThem)) {
            return false;
        }
        emit scanned(*code);
        return true;
    }
    QString text = key->text();
    if (modifiers == Qt::NoModifier && text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) {
        // Only the detector's copy changes: a field still receives what the layout typed.
        if (text.at(0).unicode() > 0x7f) {
            if (const std::optional<QChar> latin =
                    latinLetter(QGuiApplication::platformName(), key->nativeScanCode(), key->nativeVirtualKey(),
                                key->modifiers().testFlag(Qt::ShiftModifier))) {
                text = *latin;
            }
        }
        m_detector.addCharacter(text);
        return !intoText;
    }
    m_detector.reset();
    return false;
}

} // namespace talvo
