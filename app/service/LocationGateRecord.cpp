/*
 * Persists the last verified warehouse location as a versioned JSON record under one secure-store
 * key, and reads it back only while it still applies. encode and decode are pure functions of
 * their arguments. read, save and remove wrap them around asynchronous store calls and take the
 * time from the injected clock. read deletes the key whenever a non-empty record fails to decode
 * or the store read throws, so an invalid record does not stay behind.
 */
#include "LocationGateRecord.h"

#include "JsonRules.h"
#include "core/IsoTime.h"
#include "core/JsonLimits.h"
#include "platform/SecureStore.h"

#include <QDebug>

#include <nlohmann/json.hpp>

namespace talvo {

namespace {

using nlohmann::ordered_json;

// Absent and null both give an empty string, so the token and type comparisons in decode fail for
// them.
QString textOf(const ordered_json& record, std::string_view key)
{
    const auto found = record.find(key);
    if (found == record.end()) {
        return {};
    }
    return jsonText(*found).value_or(QString());
}

} // namespace

LocationGateRecord::LocationGateRecord(std::shared_ptr<SecureStore> store, std::shared_ptr<Clock> clock)
    : m_store(std::move(store)), m_clock(clock ? std::move(clock) : Clock::system())
{
}

QString LocationGateRecord::encode(const LocationStatus& status, const QString& token, UtcTime savedAt)
{
    ordered_json record = ordered_json::object();
    record["schema_version"] = 1;
    record["token"] = token.toStdString();
    record["organization_type"] = status.organizationType.toStdString();
    record["organization_id"] = status.organizationId;
    record["organization_name"] = status.organizationName.toStdString();
    record["verified"] = true;
    record["verified_at"] = status.verifiedAt ? ordered_json(formatIsoUtc(*status.verifiedAt).toStdString())
                                              : ordered_json(nullptr);
    record["saved_at"] = formatIsoUtc(savedAt).toStdString();
    return QString::fromStdString(record.dump());
}

std::optional<LocationStatus> LocationGateRecord::decode(const QString& text, const QString& token,
                                                         std::optional<qint64> sessionOrganizationId, UtcTime now)
{
    const QByteArray utf8 = text.toUtf8();
    if (!jsonNestingWithin(utf8)) {
        return std::nullopt;
    }
    // This is the non-throwing parse form: malformed text becomes a discarded value instead of an
    // exception.
    const ordered_json record = ordered_json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
        return std::nullopt;
    }
    const auto schema = record.find("schema_version");
    if (schema == record.end() || !schema->is_number_integer() || schema->get<qint64>() != 1) {
        return std::nullopt;
    }
    const auto verified = record.find("verified");
    if (verified == record.end() || !jsonFlag(*verified)) {
        return std::nullopt;
    }
    bool parsed = false;
    // The id goes through its text form, so 12 or "12" parse, but 12.0 (text "12.0") fails
    // toLongLong.
    const qint64 organizationId = textOf(record, "organization_id").toLongLong(&parsed);
    if (!parsed || organizationId <= 0) {
        return std::nullopt;
    }
    const std::optional<UtcTime> savedAt = parseIsoTime(textOf(record, "saved_at"));
    // A saved_at later than now also invalidates the record. For example, a record saved six days
    // ago passes, and one saved eight days ago fails.
    if (!savedAt || now < *savedAt || now - *savedAt > maxAge) {
        return std::nullopt;
    }
    if (token.isEmpty() || textOf(record, "token") != token) {
        return std::nullopt;
    }
    if (textOf(record, "organization_type") != QLatin1String("warehouse")) {
        return std::nullopt;
    }
    // The ids are compared only when the session knows its organization; otherwise any positive id
    // passes.
    if (sessionOrganizationId && *sessionOrganizationId != organizationId) {
        return std::nullopt;
    }
    LocationStatus status;
    status.organizationType = QStringLiteral("warehouse");
    status.organizationId = organizationId;
    status.organizationName = textOf(record, "organization_name");
    status.verified = true;
    // verified_at is optional: a null or unreadable value leaves it empty without rejecting the
    // record.
    status.verifiedAt = parseIsoTime(textOf(record, "verified_at"));
    return status;
}

QCoro::Task<std::optional<LocationStatus>> LocationGateRecord::read(QString token,
                                                                   std::optional<qint64> sessionOrganizationId)
{
    if (!m_store) {
        co_return std::nullopt;
    }
    // The local copy of the shared store keeps it alive across the awaits, even if this object is
    // destroyed meanwhile.
    std::shared_ptr<SecureStore> store = m_store;
    const UtcTime now = m_clock->now();
    std::optional<LocationStatus> status;
    try {
        const std::optional<QString> text = co_await store->read(key);
        if (!text || text->isEmpty()) {
            co_return std::nullopt;
        }
        status = decode(*text, token, sessionOrganizationId, now);
    } catch (const std::exception& error) {
        qDebug() << "reading the verified location failed:" << error.what();
    }
    if (!status) {
        try {
            co_await store->remove(key);
        } catch (const std::exception& error) {
            qDebug() << "deleting the verified location failed:" << error.what();
        }
    }
    co_return status;
}

QCoro::Task<void> LocationGateRecord::save(LocationStatus status, QString token)
{
    if (!m_store) {
        co_return;
    }
    std::shared_ptr<SecureStore> store = m_store;
    // Any other status deletes the key instead, so a later read finds nothing; store failures here
    // are not caught.
    if (status.verified && status.organizationId > 0 && !status.organizationType.isEmpty()) {
        co_await store->write(key, encode(status, token, m_clock->now()));
    } else {
        co_await store->remove(key);
    }
}

QCoro::Task<void> LocationGateRecord::remove()
{
    if (!m_store) {
        co_return;
    }
    std::shared_ptr<SecureStore> store = m_store;
    try {
        co_await store->remove(key);
    } catch (const std::exception& error) {
        qDebug() << "deleting the verified location failed:" << error.what();
    }
}

} // namespace talvo
