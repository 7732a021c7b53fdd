/*
 * Builds the JSON body a fake service returns for a session: one active user with id 17, the
 * warehouse_manager role, two permissions and one approved warehouse organization. Using
 * ordered_json keeps members in insertion order, so the dumped bytes always read user, approval,
 * then token when there is one.
 */
#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <string>

namespace talvo::test {

// An answer of "/auth/login" (with a token) or "/auth/me" (without one), members in the service's order.
inline nlohmann::ordered_json sessionAnswer(const std::string& name = "أحمد كريم", const char* token = nullptr,
                                            bool mustChangePassword = false)
{
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    answer["user"] = {{"id", 17},
                      {"name", name},
                      {"status", "active"},
                      {"roles", {"warehouse_manager"}},
                      {"permissions", {"orders.view", "inventory.view"}},
                      {"permissions_authoritative", true},
                      {"must_change_password", mustChangePassword}};
    answer["approval"] = {
        {"organizations", {{{"id", 5}, {"type", "warehouse"}, {"status", "approved"}, {"name", "مذخر النور"}}}}};
    // A null token leaves the member out entirely rather than writing a JSON null.
    if (token) {
        answer["token"] = token;
    }
    return answer;
}

inline QByteArray sessionAnswerBytes(const std::string& name = "أحمد كريم", const char* token = nullptr,
                                     bool mustChangePassword = false)
{
    // The same answer serialized compactly, ready to hand to a loopback reply as its body.
    return QByteArray::fromStdString(sessionAnswer(name, token, mustChangePassword).dump());
}

} // namespace talvo::test
