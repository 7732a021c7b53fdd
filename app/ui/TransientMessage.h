#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

#include <chrono>

namespace talvo::ui {

// A short message at the bottom of the window for a few seconds (4 unless the caller says otherwise); a newer
// one replaces it.
class TransientMessage : public QLabel
{
    Q_OBJECT

public:
    // Shows the text at the bottom of the window that holds context, for shownFor.
    static void show(QWidget* context, const QString& text,
                     std::chrono::milliseconds shownFor = std::chrono::seconds(4));
    // The message currently shown in context's window, or nullptr.
    static TransientMessage* current(QWidget* context);

    // How long the message on screen stays from when it was shown.
    std::chrono::milliseconds shownFor() const { return std::chrono::milliseconds(m_timer.interval()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TransientMessage(QWidget* window);
    void present(const QString& text, std::chrono::milliseconds shownFor);
    void place();

    QTimer m_timer;
};

} // namespace talvo::ui
