#pragma once

#include <QObject>

namespace talvo {

// Tells when the program has returned to the foreground: its window became the active one again after the user
// was in another program. One per process.
class ForegroundNotifier : public QObject
{
    Q_OBJECT

public:
    static ForegroundNotifier& instance();

    // What the application's state change does; tests call it directly.
    void announce() { emit returnedToForeground(); }

signals:
    void returnedToForeground();

private:
    ForegroundNotifier();
};

} // namespace talvo
