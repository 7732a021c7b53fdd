#pragma once

#include "service/TeamMember.h"

#include <QFrame>

class QAction;

namespace talvo {

// One staff account on the team page: a round badge with the name's first characters, the name, a subtitle of
// job title, phone and status, and a menu with the status action and the temporary-password action.
class TeamMemberCard : public QFrame
{
    Q_OBJECT

public:
    // The first two characters of the name (the whole name when shorter), or "?" for an empty name.
    static QString badgeText(const QString& name);
    // Job title (or "موظف"), phone and status word joined by " • ", then the pending-password mark when set.
    static QString subtitleText(const TeamMember& member);
    // "إيقاف الحساب" for an active member, else "تفعيل الحساب".
    static QString statusActionText(const TeamMember& member);

    explicit TeamMemberCard(const TeamMember& member, QWidget* parent = nullptr);

    const TeamMember& member() const { return m_member; }
    QAction* statusAction() const { return m_statusAction; }
    QAction* resetPasswordAction() const { return m_resetPasswordAction; }

signals:
    void statusChangeRequested(const talvo::TeamMember& member);
    void temporaryPasswordRequested(const talvo::TeamMember& member);

private:
    TeamMember m_member;
    QAction* m_statusAction;
    QAction* m_resetPasswordAction;
};

} // namespace talvo
