/*
 * Reads the profile answer's "user" object into an AccountProfile through the shared JSON helpers,
 * each field with its own default.
 */
#include "AccountProfile.h"

#include "JsonRules.h"
#include "JsonTypeError.h"

namespace talvo {

AccountProfile AccountProfile::parse(const nlohmann::ordered_json& answer)
{
    // find is asked only of an object; any other answer gets end() and reaches the throw below.
    const auto user = answer.is_object() ? answer.find("user") : answer.end();
    if (!answer.is_object() || user == answer.end() || !user->is_object()) {
        throw JsonTypeError(QStringLiteral("the profile answer has no \"user\" object"));
    }
    AccountProfile profile;
    // An absent name becomes a fixed default text, and an absent phone becomes empty.
    profile.name = jsonText(*user, "name", QStringLiteral("مستخدم"));
    profile.phone = jsonText(*user, "phone", QString());
    profile.email = jsonText(*user, "email");
    profile.mustChangePassword = jsonFlag(*user, "must_change_password");
    for (const auto& role : jsonList(*user, "roles")) {
        // A role that yields no text is kept as an empty entry, so the list keeps its count and
        // order.
        profile.roles.append(jsonText(role).value_or(QString()));
    }
    return profile;
}

} // namespace talvo
