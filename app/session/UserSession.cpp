/*
 * Reads sign-in answers into UserSession and answers questions about its organizations. parse
 * applies the shared JSON reading rules, keeps the struct defaults for a missing name or status,
 * and throws JsonTypeError for an organization that is not an object. The approvedWarehouse
 * accessors all search the organizations list again on every call. The with* helpers return
 * altered copies.
 */
#include "UserSession.h"

#include "service/JsonRules.h"
#include "service/JsonTypeError.h"

namespace talvo {

namespace {

// True only when the member exists, is a JSON string, and matches exactly; the number 1 never
// equals the text "1".
bool memberEquals(const ordered_json& object, const char* key, const char* text)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() && it->get_ref<const std::string&>() == text;
}

// Elements for which jsonText gives no value are dropped, so a list of three with one null yields
// two texts.
QStringList textsOf(const ordered_json::array_t& list)
{
    QStringList texts;
    texts.reserve(qsizetype(list.size()));
    for (const ordered_json& element : list) {
        // A null element names no role or permission.
        if (std::optional<QString> text = jsonText(element)) {
            texts.append(*text);
        }
    }
    return texts;
}

} // namespace

UserSession UserSession::parse(const ordered_json& answer)
{
    const ordered_json root = jsonObject(answer);
    // Each jsonObject call returns a copy, so later reads cannot change the answer passed in.
    const ordered_json user = jsonObject(root, "user");
    const ordered_json approval = jsonObject(root, "approval");

    UserSession session;
    // With no "token" member the session's token stays empty.
    session.token = jsonText(root, "token", QString());
    // jsonInt of a JSON integer is that integer, so one rule serves numbers and numeric texts alike.
    session.userId = jsonInt(user, "id");
    // Passing the member's current value as the fallback keeps the default name when "name" is
    // absent.
    session.name = jsonText(user, "name", session.name);
    session.status = jsonText(user, "status", session.status);
    // Every entry is checked before any role or permission is read, so one bad organization
    // rejects the whole answer.
    session.organizations = jsonList(approval, "organizations");
    for (const ordered_json& organization : session.organizations) {
        if (!organization.is_object()) {
            throw JsonTypeError(QStringLiteral("every organization must be an object"));
        }
    }
    session.roles = textsOf(jsonList(user, "roles"));
    session.permissions = textsOf(jsonList(user, "permissions"));
    session.permissionsAuthoritative = jsonFlag(user, "permissions_authoritative");
    session.mustChangePassword = jsonFlag(user, "must_change_password");
    return session;
}

// Returns a copy of the first match; later approved warehouses in the list are ignored.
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

// Empty only when there is no approved warehouse; an id of 0 is a value, not an absence.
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

// The original stays unchanged; the program treats the new copy as the updated session.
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
