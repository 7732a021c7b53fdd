#pragma once

#include <QToolButton>

namespace talvo::ui {

// The visible refresh control that stands beside pull-to-refresh and F5, for desktops without a touch screen.
class RefreshButton : public QToolButton
{
    Q_OBJECT

public:
    explicit RefreshButton(QWidget* parent = nullptr);
};

} // namespace talvo::ui
