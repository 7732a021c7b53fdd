/*
 * Builds the confirmation for a member's status menu entry: an active member is offered
 * suspension, any other status reactivation, and the chosen verb feeds both the title and the
 * question.
 */
#include "MemberStatusChange.h"

namespace talvo {

MemberStatusChange MemberStatusChange::forMember(const TeamMember& member)
{
    MemberStatusChange change;
    change.newStatus = member.isActive() ? TeamMember::suspendedStatus : TeamMember::activeStatus;
    change.verb = change.newStatus == TeamMember::suspendedStatus ? QStringLiteral("إيقاف") : QStringLiteral("تفعيل");
    change.title = change.verb + QStringLiteral(" حساب الموظف");
    change.question =
        QStringLiteral("هل تريد ") + change.verb + QStringLiteral(" حساب ") + member.name + QStringLiteral("؟");
    return change;
}

} // namespace talvo
