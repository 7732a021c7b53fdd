#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace talvo {

// A user's choices about new-work alerts, kept in the program's settings under that user's id so that staff
// sharing a computer each keep their own. Both are on until the user turns them off.
class AlertSettings
{
public:
    // file: an INI file instead of the program's own settings (tests).
    explicit AlertSettings(qint64 userId, std::optional<QString> file = std::nullopt);
    ~AlertSettings();

    bool alertsOn() const;
    void setAlertsOn(bool on);
    bool soundOn() const;
    void setSoundOn(bool on);

private:
    QString key(const char* name) const;

    qint64 m_userId;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace talvo
