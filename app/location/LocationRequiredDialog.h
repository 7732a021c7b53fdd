#pragma once

#include <QDialog>

namespace talvo {

// Shown over the capture screen the first time it appears: the location is mandatory. It has no close control;
// every way out other than the continue button (Escape, closing the window) counts as refusing, which the
// capture screen answers with a sign-out.
class LocationRequiredDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LocationRequiredDialog(QWidget* parent = nullptr);
};

} // namespace talvo
