#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace talvo {

// One staff account of the warehouse, named in the team paths by its membership id (not the user's id).
struct TeamMember
{
    static inline const QString activeStatus = QStringLiteral("active");
    static inline const QString suspendedStatus = QStringLiteral("suspended");

    qint64 membershipId = 0;
    QString name;
    QString phone;
    QString status;
    std::optional<QString> jobTitle;
    bool mustChangePassword = false;

    // Only "active" counts as active; any other status is treated as suspended.
    bool isActive() const { return status == activeStatus; }

    // One element of the "members" list; raises JsonTypeError for a member of the wrong JSON type.
    static TeamMember parse(const nlohmann::ordered_json& object);
};

} // namespace talvo
