// Arbitrary bytes as the verified-location record in the secure store: decoding it never crashes, and a record
// counts only for the token and the organization it names.

#include "core/IsoTime.h"
#include "service/LocationGateRecord.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

using namespace talvo;

namespace {

const QString token = QStringLiteral("fuzz-token");

// The record names this token, however its JSON text spells it.
bool namesToken(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto record = nlohmann::ordered_json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    return record.is_object() && record.value("token", nlohmann::ordered_json()) == token.toStdString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const UtcTime now = *parseIsoTime(QStringLiteral("2030-01-02T00:00:00.000Z"));
    // The length picks whether the session names its organization, so both checks are explored.
    const std::optional<qint64> organization = size % 2 == 0 ? std::optional<qint64>(7) : std::nullopt;
    const std::optional<LocationStatus> status = LocationGateRecord::decode(text, token, organization, now);
    if (status && (!namesToken(text) || status->organizationId <= 0 ||
                   (organization && status->organizationId != *organization))) {
        std::abort();
    }
    return 0;
}
