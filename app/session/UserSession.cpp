#include "UserSession.h"

#include "service/JsonRules.h"

namespace talvo {

namespace {

bool memberEquals(const ordered_json& object, const char* key, const char* text)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() && it->get_ref<const std::string&>() == text;
}

} // namespace

std::optional<ordered_json> UserSession::approvedWarehouse() const
{
    for (const ordered_json& organization : organizations) {
        if (organization.is_object() && memberEquals(organization, "type", "warehouse") &&
            memberEquals(organization, "status", "approved")) {
            return organization;
        }
    }
    return std::nullopt;
}

std::optional<qint64> UserSession::approvedWarehouseId() const
{
    const std::optional<ordered_json> organization = approvedWarehouse();
    if (!organization) {
        return std::nullopt;
    }
    // A JSON integer read through jsonInt is that integer, so one rule serves numbers and numeric texts alike.
    return jsonInt(*organization, "id");
}

std::optional<QString> UserSession::approvedWarehouseName() const
{
    const std::optional<ordered_json> organization = approvedWarehouse();
    if (!organization) {
        return std::nullopt;
    }
    return jsonText(*organization, "name");
}

UserSession UserSession::withToken(QString newToken) const
{
    UserSession copy = *this;
    copy.token = std::move(newToken);
    return copy;
}

UserSession UserSession::withMustChangePassword(bool value) const
{
    UserSession copy = *this;
    copy.mustChangePassword = value;
    return copy;
}

} // namespace talvo
