#pragma once

#include <QWidget>

namespace talvo::ui {

// The page a screen shows while its data loads: an endless progress bar in the middle.
class LoadingPage : public QWidget
{
    Q_OBJECT

public:
    explicit LoadingPage(QWidget* parent = nullptr);
};

} // namespace talvo::ui
