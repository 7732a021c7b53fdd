/*
 * Builds the JSON body that the location status endpoint returns, for tests to serve from a fake
 * server. ordered_json keeps keys in insertion order, so the dumped text lists the organization
 * fields as they are set below.
 */
#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

namespace talvo::test {

inline const QByteArray locationStatusPath = "/api/v1/organization/location";

// A status answer of "/organization/location" as the service sends it.
inline QByteArray locationStatusAnswer(qint64 id = 5, bool verified = true, const char* name = "مذخر النور")
{
    nlohmann::ordered_json organization = nlohmann::ordered_json::object();
    organization["type"] = "warehouse";
    organization["id"] = id;
    organization["name_ar"] = name;
    organization["location_verified"] = verified;
    // An unverified answer carries null here rather than omitting the key.
    organization["location_verified_at"] =
        verified ? nlohmann::ordered_json("2026-03-01T09:20:00.000Z") : nlohmann::ordered_json(nullptr);
    return QByteArray::fromStdString(nlohmann::ordered_json{{"organization", organization}}.dump());
}

} // namespace talvo::test
