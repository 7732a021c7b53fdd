/*
 * Sets up a tool button with a refresh icon, tooltip and accessible name; its clicks are connected
 * by the screens that use it.
 */
#include "RefreshButton.h"

#include "ui/Icons.h"
#include "ui/Theme.h"

namespace talvo::ui {

RefreshButton::RefreshButton(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("refreshButton"));
    setToolTip(QStringLiteral("تحديث"));
    setAccessibleName(QStringLiteral("تحديث"));
    setIcon(Icons::make(Icons::Shape::refresh, colors::selected, false, 22));
    setIconSize(QSize(22, 22));
    setCursor(Qt::PointingHandCursor);
}

} // namespace talvo::ui
