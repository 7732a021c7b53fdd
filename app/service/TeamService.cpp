/*
 * Sends the team requests through its own ApiClient, with a 15-second limit and lenient decoding.
 * Listing puts the organization in the query, and creation puts it in the body. The password reset
 * and the status change name the organization's type and the membership id in the path that
 * memberPath builds.
 */
#include "TeamService.h"

#include "JsonRules.h"

namespace talvo {

namespace {

ordered_json trimmedOrNull(const QString& text)
{
    if (text.isEmpty()) {
        // A JSON null is returned here, so the key stays in the body with the value null rather
        // than being left out.
        return nullptr;
    }
    return text.trimmed().toStdString();
}

QString memberPath(const TeamService::Organization& organization, qint64 membershipId, const QString& suffix)
{
    // For type "warehouse", membership 7 and suffix "/status", the prefix is "/team/warehouse/",
    // followed by the id and "/status".
    return ApiClient::idPath(QStringLiteral("/team/") + organization.type + QLatin1Char('/'), membershipId, suffix);
}

} // namespace

TeamService::TeamService(QString baseUrl, TokenSource tokenSource, QObject* parent)
    : QObject(parent),
      m_api(std::move(baseUrl), NetworkHttpClient::createShared(), std::move(tokenSource),
            QStringLiteral("تعذر إتمام العملية."), std::chrono::seconds(15), ApiClient::Decoding::lenient)
{
}

QCoro::Task<QList<TeamMember>> TeamService::listTeamMembers(Organization organization)
{
    const QueryItems query{{QStringLiteral("organization_type"), organization.type},
                           {QStringLiteral("organization_id"), QString::number(organization.id)}};
    const ordered_json answer = co_await m_api.get(QStringLiteral("/team"), query);
    QList<TeamMember> members;
    // The elements of "members" are parsed in the order received. A member of the wrong type makes
    // the parser raise, which ends the whole list.
    for (const auto& member : jsonList(answer, "members")) {
        members.append(TeamMember::parse(member));
    }
    co_return members;
}

ordered_json TeamService::createBody(const Organization& organization, const NewMember& member)
{
    ordered_json body = ordered_json::object();
    body["organization_type"] = organization.type.toStdString();
    body["organization_id"] = organization.id;
    body["name"] = member.name.trimmed().toStdString();
    body["phone"] = member.phone.trimmed().toStdString();
    body["email"] = trimmedOrNull(member.email);
    body["job_title"] = trimmedOrNull(member.jobTitle);
    // The passwords are not trimmed, so blanks the user typed stay part of the password and of its
    // confirmation.
    body["password"] = member.password.toStdString();
    body["password_confirmation"] = member.passwordConfirmation.toStdString();
    return body;
}

QCoro::Task<void> TeamService::createTeamMember(Organization organization, NewMember member)
{
    co_await m_api.post(QStringLiteral("/team"), createBody(organization, member));
}

QCoro::Task<void> TeamService::resetMemberPassword(Organization organization, qint64 membershipId, QString password,
                                                   QString confirmation)
{
    ordered_json body = ordered_json::object();
    body["password"] = password.toStdString();
    body["password_confirmation"] = confirmation.toStdString();
    co_await m_api.post(memberPath(organization, membershipId, QStringLiteral("/reset-password")), std::move(body));
}

QCoro::Task<void> TeamService::setMemberStatus(Organization organization, qint64 membershipId, QString status)
{
    ordered_json body = ordered_json::object();
    body["status"] = status.toStdString();
    // The status change goes out as PATCH, while the other writes here use POST.
    co_await m_api.patch(memberPath(organization, membershipId, QStringLiteral("/status")), std::move(body));
}

} // namespace talvo
