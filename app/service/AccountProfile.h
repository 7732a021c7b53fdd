#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace talvo {

// Who the signed-in person is, as the account security page shows it.
struct AccountProfile
{
    QString name;
    QString phone;
    std::optional<QString> email;
    bool mustChangePassword = false;
    QStringList roles;

    // Reads the "user" object of the profile answer. Raises JsonTypeError when the answer has no "user" object
    // or a member has the wrong JSON type.
    static AccountProfile parse(const nlohmann::ordered_json& answer);
};

} // namespace talvo
