#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace talvo::test {

// Keys as the window system hands them over: to the window's handle, where the program's keyboard wedge watches
// them, each stamped with the time its key went down. The time is the keys' own and runs apart from the clock, so a
// test types at any pace without waiting; every timeline starts well clear of the one before.
class TimedKeys
{
public:
    enum class Delivery { now, queued };

    TimedKeys() : m_time(nextStart()) {}

    // One key, gapMs after the previous one, pressed and released, to the window that has the keyboard (or the
    // given one). Queued keys wait in the event queue as keys do while the program is busy.
    void key(int gapMs, Qt::Key key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = {},
             Delivery delivery = Delivery::now, quint32 nativeScanCode = 0)
    {
        m_time += quint64(gapMs);
        send(QEvent::KeyPress, key, text, modifiers, delivery, nativeScanCode);
        send(QEvent::KeyRelease, key, text, modifiers, delivery, nativeScanCode);
    }

    // The characters with the given pause before each (the last pause repeats), then the terminator, if any, after
    // its own pause.
    void type(const QList<int>& gapsMs, const QString& text, Qt::Key terminator = Qt::Key_unknown,
              int terminatorGapMs = -1, Delivery delivery = Delivery::now)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            character(gapsMs.value(i, gapsMs.last()), text.at(i), delivery);
        }
        if (terminator != Qt::Key_unknown) {
            key(terminatorGapMs >= 0 ? terminatorGapMs : gapsMs.last(), terminator, terminatorText(terminator), {},
                delivery);
        }
    }

    void character(int gapMs, QChar c, Delivery delivery = Delivery::now)
    {
        const QChar upper = c.toUpper();
        const bool shift = c.isLetter() && c != c.toLower();
        key(gapMs, Qt::Key(upper.unicode()), QString(c), shift ? Qt::ShiftModifier : Qt::NoModifier, delivery);
    }

    // A gun: 4 ms between keys, Enter or Tab at the end.
    void gun(const QString& code, Qt::Key terminator = Qt::Key_Return, Delivery delivery = Delivery::now)
    {
        type({4}, code, terminator, 4, delivery);
    }

    void setWindow(QWindow* window) { m_window = window; }

private:
    static quint64 nextStart()
    {
        static quint64 start = 1'000'000;
        start += 100'000;
        return start;
    }

    static QString terminatorText(Qt::Key key)
    {
        return key == Qt::Key_Tab ? QStringLiteral("\t") : key == Qt::Key_Return ? QStringLiteral("\r") : QString();
    }

    void send(QEvent::Type type, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers, Delivery delivery,
              quint32 nativeScanCode)
    {
        QWindow* window = m_window ? m_window : QGuiApplication::focusWindow();
        if (!window) {
            return;
        }
        auto* event = new QKeyEvent(type, key, modifiers, nativeScanCode, 0, 0, text);
        event->setTimestamp(m_time + (type == QEvent::KeyRelease ? 1 : 0));
        if (delivery == Delivery::queued) {
            QCoreApplication::postEvent(window, event);
        } else {
            QCoreApplication::sendEvent(window, event);
            delete event;
        }
    }

    quint64 m_time;
    QWindow* m_window = nullptr;
};

} // namespace talvo::test
