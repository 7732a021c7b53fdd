#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace talvo {

// The last scanned barcode, one value for the whole program: the banner under the home header and the
// inventory search follow it. Not kept across runs.
class ScannedBarcodeHolder : public QObject
{
    Q_OBJECT

public:
    // Created on first use, lives as long as the application.
    static ScannedBarcodeHolder& instance();

    const std::optional<QString>& value() const { return m_value; }
    // Notifies only when the value differs from the one held.
    void setValue(std::optional<QString> value);
    // Blanks around the code are dropped; nothing left clears the value.
    void publish(const QString& code);

signals:
    void valueChanged(const std::optional<QString>& value);

private:
    ScannedBarcodeHolder() = default;

    std::optional<QString> m_value;
};

} // namespace talvo
