#pragma once

#include <QPushButton>

namespace talvo::ui {

// A button that shows another label and refuses clicks while its action runs.
class BusyButton : public QPushButton
{
    Q_OBJECT

public:
    BusyButton(const QString& idleText, const QString& busyText, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    void setPrimary(bool primary);

private:
    QString m_idleText;
    QString m_busyText;
    bool m_busy = false;
};

} // namespace talvo::ui
