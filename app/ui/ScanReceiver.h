#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace talvo::ui {

// What a part of the window does with a code that a barcode gun typed while the keyboard was inside it. Keys
// reach widgets only as typing; a whole scan goes to the nearest receiver around the keyboard focus, and a page or
// dialog without one takes no scans at all.
class ScanReceiver : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        taken,    // something happened on screen
        refused,  // the code fits nothing here, or the part takes no scans just now
        handedOn, // another part will say what became of it
    };
    // Whether the receiver also takes the scans typed while nothing in its window has the keyboard.
    enum class Reach { focusInside, wholeWindow };
    using Handler = std::function<Outcome(const QString& code)>;

    // Replaces the widget's receiver, if it had one; the receiver goes with the widget.
    static void attach(QWidget* widget, Handler handler, Reach reach = Reach::focusInside);
    // The receiver of a scan typed while focus had the keyboard: the nearest one among focus and its parents up to
    // the page or window around it, none when there is none up to there. For focus a window itself (nothing has the
    // keyboard), a visible receiver of Reach::wholeWindow in it, outside its pages.
    static ScanReceiver* around(QWidget* focus);

    Outcome receive(const QString& code) const { return m_handler(code); }

private:
    ScanReceiver(QWidget* widget, Handler handler, Reach reach);

    Handler m_handler;
    Reach m_reach;
};

} // namespace talvo::ui
