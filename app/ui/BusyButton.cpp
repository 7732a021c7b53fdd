#include "BusyButton.h"

#include <QStyle>

namespace talvo::ui {

BusyButton::BusyButton(const QString& idleText, const QString& busyText, QWidget* parent)
    : QPushButton(idleText, parent)
    , m_idleText(idleText)
    , m_busyText(busyText)
{
    setCursor(Qt::PointingHandCursor);
}

void BusyButton::setBusy(bool busy)
{
    m_busy = busy;
    setText(busy ? m_busyText : m_idleText);
    setEnabled(!busy);
}

void BusyButton::setPrimary(bool primary)
{
    setProperty("primary", primary);
    style()->unpolish(this);
    style()->polish(this);
}

} // namespace talvo::ui
