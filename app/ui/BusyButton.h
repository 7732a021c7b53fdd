#pragma once

#include <QIcon>
#include <QPushButton>

class QTimer;

namespace talvo::ui {

// A button that shows another label and refuses clicks while its action runs. Without a busy label it shows a
// small turning progress indicator in place of its label instead.
class BusyButton : public QPushButton
{
    Q_OBJECT

public:
    BusyButton(const QString& idleText, const QString& busyText = QString(), QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    void setPrimary(bool primary);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_idleText;
    QTimer* m_spinner = nullptr;
    QIcon m_idleIcon;
    int m_angle = 0;
    QString m_busyText;
    bool m_busy = false;
};

} // namespace talvo::ui
