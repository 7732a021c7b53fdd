#pragma once

#include "ui/PageFrame.h"

namespace talvo {

// A page whose screen is not part of this build yet: it says so plainly and can be closed.
class PlaceholderPage : public ui::PageFrame
{
    Q_OBJECT

public:
    static inline const QString notAvailableText = QStringLiteral("هذه الصفحة غير متاحة بعد.");

    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
    // The same message as plain content, for a tab.
    static QWidget* makeContent();
};

} // namespace talvo
