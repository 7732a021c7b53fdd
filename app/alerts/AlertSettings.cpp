/*
 * Stores a user's two alert choices, both on until set otherwise, under keys scoped to that user's
 * id, either in a given INI file or in the platform's native per-user settings.
 */
#include "AlertSettings.h"

#include <QSettings>

namespace talvo {

AlertSettings::AlertSettings(qint64 userId, std::optional<QString> file)
    : m_userId(userId)
    , m_settings(file ? std::make_unique<QSettings>(*file, QSettings::IniFormat)
                      : std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                    QStringLiteral("Talvo"), QStringLiteral("Talvo Pharma Warehouse")))
{
}

// Defined here, where QSettings is a complete type, because unique_ptr needs that to delete it.
AlertSettings::~AlertSettings() = default;

// For user 42 and the name sound the key is alerts/user_42/sound.
QString AlertSettings::key(const char* name) const
{
    return QStringLiteral("alerts/user_%1/%2").arg(m_userId).arg(QLatin1String(name));
}

bool AlertSettings::alertsOn() const
{
    return m_settings->value(key("enabled"), true).toBool();
}

void AlertSettings::setAlertsOn(bool on)
{
    m_settings->setValue(key("enabled"), on);
    // sync() writes the change to storage now rather than at some later point.
    m_settings->sync();
}

bool AlertSettings::soundOn() const
{
    return m_settings->value(key("sound"), true).toBool();
}

void AlertSettings::setSoundOn(bool on)
{
    m_settings->setValue(key("sound"), on);
    m_settings->sync();
}

} // namespace talvo
