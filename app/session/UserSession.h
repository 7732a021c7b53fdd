#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace talvo {

// The signed-in user as the whole program sees it. A value: copies with one field changed stand for updates.
struct UserSession
{
    QString token;
    qint64 userId = 0;
    QString name = QStringLiteral("مستخدم");
    QString status = QStringLiteral("active");
    nlohmann::ordered_json::array_t organizations; // each a JSON object
    QStringList roles;
    QStringList permissions;
    bool permissionsAuthoritative = false;
    bool mustChangePassword = false;

    // The first organization, in list order, of type "warehouse" and status "approved" (JSON strings only).
    std::optional<nlohmann::ordered_json> approvedWarehouse() const;
    bool hasApprovedWarehouse() const { return approvedWarehouse().has_value(); }
    std::optional<qint64> approvedWarehouseId() const;
    std::optional<QString> approvedWarehouseName() const;

    // Reads an answer of sign-in or "/auth/me" (or a snapshot) by the JSON reading rules; raises JsonTypeError
    // when "user", "approval", the organizations or the lists have a JSON type that cannot be read.
    static UserSession parse(const nlohmann::ordered_json& answer);

    UserSession withToken(QString newToken) const;
    UserSession withMustChangePassword(bool value) const;
};

} // namespace talvo
