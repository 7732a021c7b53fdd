#pragma once

#include "core/NetworkHttpClient.h"
#include "service/ApiClient.h"
#include "service/TeamMember.h"

#include <QList>
#include <QObject>

#include <chrono>

namespace talvo {

// The endpoints "/team" and below: the staff accounts of one organization. Goes to the service directly, over its
// own HTTP client: never answered from nor written to the offline cache, never refused locally while offline.
// Every operation raises ApiException on a refused answer and is abandoned after 15 seconds. The object must
// outlive the requests it has started.
class TeamService : public QObject
{
    Q_OBJECT

public:
    // The organization whose staff the service manages; its type is also a segment of the member paths.
    struct Organization
    {
        QString type;
        qint64 id = 0;
    };

    // A new account as the add form holds it: texts exactly as typed, trimmed here.
    struct NewMember
    {
        QString name;
        QString phone;
        QString email;
        QString jobTitle;
        QString password;
        QString passwordConfirmation;
    };

    TeamService(QString baseUrl, TokenSource tokenSource, QObject* parent = nullptr);

    ApiClient& api() { return m_api; }

    QCoro::Task<QList<TeamMember>> listTeamMembers(Organization organization);
    QCoro::Task<void> createTeamMember(Organization organization, NewMember member);
    QCoro::Task<void> resetMemberPassword(Organization organization, qint64 membershipId, QString password,
                                          QString confirmation);
    // status is "active" or "suspended".
    QCoro::Task<void> setMemberStatus(Organization organization, qint64 membershipId, QString status);

    // The body of the creation: name and phone trimmed, e-mail and job title trimmed or null when their field was
    // empty (a field of blanks alone gives an empty text), passwords exactly as typed.
    static ordered_json createBody(const Organization& organization, const NewMember& member);

private:
    ApiClient m_api;
};

} // namespace talvo
