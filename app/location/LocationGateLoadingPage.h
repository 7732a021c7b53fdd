#pragma once

#include <QWidget>

namespace talvo {

// What the gate shows while it checks the facility's location or the permission.
class LocationGateLoadingPage : public QWidget
{
    Q_OBJECT

public:
    static inline const QString text = QStringLiteral("جارٍ التحقق من موقع المنشأة...");

    explicit LocationGateLoadingPage(QWidget* parent = nullptr);
};

} // namespace talvo
