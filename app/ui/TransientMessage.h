#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

#include <chrono>

namespace talvo::ui {

// A short message at the bottom of the window for a few seconds (4 unless the caller says otherwise); a newer
// one replaces it. It moves up rather than cover a widget marked with the property keepsClearOfMessages (a
// screen's confirm button), and an outcome reads at a glance: a success green with a tick, a failure red with a
// warning sign.
class TransientMessage : public QLabel
{
    Q_OBJECT

public:
    static inline const char* keepsClearProperty = "keepsClearOfMessages";

    enum class Kind { neutral, success, failure };

    // Shows the text at the bottom of the window that holds context, for shownFor.
    static void show(QWidget* context, const QString& text,
                     std::chrono::milliseconds shownFor = std::chrono::seconds(4));
    // The same, saying by its look whether it reports a success or a failure.
    static void show(QWidget* context, const QString& text, Kind kind,
                     std::chrono::milliseconds shownFor = std::chrono::seconds(4));
    // The message currently shown in context's window, or nullptr.
    static TransientMessage* current(QWidget* context);

    // How long the message on screen stays from when it was shown.
    std::chrono::milliseconds shownFor() const { return std::chrono::milliseconds(m_timer.interval()); }
    Kind kind() const { return m_kind; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit TransientMessage(QWidget* window);
    void present(const QString& text, Kind kind, std::chrono::milliseconds shownFor);
    void place();

    QTimer m_timer;
    Kind m_kind = Kind::neutral;
};

} // namespace talvo::ui
