#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

namespace talvo::ui {

// A short message at the bottom of the window for 4 seconds; a newer one replaces it.
class TransientMessage : public QLabel
{
    Q_OBJECT

public:
    static constexpr int durationMs = 4000;

    // Shows the text at the bottom of the window that holds context.
    static void show(QWidget* context, const QString& text);
    // The message currently shown in context's window, or nullptr.
    static TransientMessage* current(QWidget* context);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TransientMessage(QWidget* window);
    void present(const QString& text);
    void place();

    QTimer m_timer;
};

} // namespace talvo::ui
