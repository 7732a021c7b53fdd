/*
 * Keeps the program's one last-scanned code. instance() builds the holder on its first call.
 * publish() trims a code and hands it to setValue(), which stores it and signals only when the
 * value really changes.
 */
#include "ScannedBarcodeHolder.h"

#include <QCoreApplication>

namespace talvo {

ScannedBarcodeHolder& ScannedBarcodeHolder::instance()
{
    static ScannedBarcodeHolder* holder = [] {
        auto* created = new ScannedBarcodeHolder;
        created->setParent(QCoreApplication::instance());
        return created;
    }();
    return *holder;
}

void ScannedBarcodeHolder::setValue(std::optional<QString> value)
{
    if (value == m_value) {
        return;
    }
    m_value = std::move(value);
    emit valueChanged(m_value);
}

void ScannedBarcodeHolder::publish(const QString& code)
{
    const QString trimmed = code.trimmed();
    setValue(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
}

} // namespace talvo
