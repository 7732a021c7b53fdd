#pragma once

#include "service/TeamMember.h"

#include <QString>

namespace talvo {

// What the status entry of a member's menu does and how it asks: suspend an active member, reactivate any other.
struct MemberStatusChange
{
    QString newStatus;
    // "إيقاف" or "تفعيل": the confirm button's label and part of the question.
    QString verb;
    QString title;
    QString question;

    static MemberStatusChange forMember(const TeamMember& member);
};

} // namespace talvo
