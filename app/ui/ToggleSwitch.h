#pragma once

#include <QAbstractButton>

class QPainter;

namespace talvo::ui {

// An on/off switch that only shows a state it is given: pressing it asks for the other state and leaves the
// switch where it was, so that it moves only once the owner has the service's answer.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    QSize sizeHint() const override;

    // Paints a switch in box as the widget paints itself, for rows that draw their switch instead of holding one.
    static void paintSwitch(QPainter* painter, const QRectF& box, bool on, bool enabled, bool focused,
                            Qt::LayoutDirection direction);

signals:
    void toggleRequested(bool wanted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on = false;
};

} // namespace talvo::ui
