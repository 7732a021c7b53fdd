/*
 * Reads one element of the team list into a TeamMember through the shared JSON helpers.
 */
#include "TeamMember.h"

#include "JsonRules.h"

namespace talvo {

TeamMember TeamMember::parse(const nlohmann::ordered_json& object)
{
    TeamMember member;
    member.membershipId = jsonInt(object, "membership_id");
    member.name = jsonText(object, "name", QStringLiteral("موظف"));
    // The empty default keeps a missing phone as an empty text, since phone is not optional.
    member.phone = jsonText(object, "phone", QString());
    member.status = jsonText(object, "status", activeStatus);
    member.jobTitle = jsonText(object, "job_title");
    member.mustChangePassword = jsonFlag(object, "must_change_password");
    return member;
}

} // namespace talvo
