#include "RecordFormat.h"

#include "core/IsoTime.h"
#include "core/JsonLimits.h"
#include "offline/RecordDirectory.h"

#include <QFile>

#include <nlohmann/json.hpp>

namespace talvo {

namespace {

// Enough for the routing keys of almost every record; longer prefixes fall back to a full parse.
constexpr qint64 prefixReadSize = 1024;

// The body is the last member of every record the cache writes, and base64 needs no escaping, so its text can
// be cut out of the record instead of going through the JSON parser character by character.
const QByteArray bodyMember = QByteArrayLiteral(",\"body_base64\":\"");
const QByteArray recordEnd = QByteArrayLiteral("\"}");

bool isBase64Text(QByteArrayView text)
{
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/' || c == '=';
        if (!ok) {
            return false;
        }
    }
    return true;
}

QString jsonAsText(const nlohmann::json& value)
{
    if (value.is_string()) {
        return QString::fromStdString(value.get_ref<const std::string&>());
    }
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString memberAsText(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? QString() : jsonAsText(*it);
}


// Stops the SAX parse after "request_url"; anything that is not the store's own key order leaves it undecided.
class PrefixReader
{
public:
    bool decided = false;
    std::int64_t schemaVersion = 0;
    std::string values[3];

    bool null() { return fail(); }
    bool boolean(bool) { return fail(); }
    bool number_integer(std::int64_t value) { return number(value); }
    bool number_unsigned(std::uint64_t value)
    {
        return value > std::uint64_t(INT64_MAX) ? fail() : number(std::int64_t(value));
    }
    bool number_float(double, const std::string&) { return fail(); }
    bool string(std::string& value)
    {
        if (m_depth != 1 || m_expected < 1 || m_expected > 3 || !m_haveKey) {
            return fail();
        }
        values[m_expected - 1] = std::move(value);
        m_haveKey = false;
        ++m_expected;
        if (m_expected == 4) {
            decided = true;
            return false; // the rest of the file is not needed
        }
        return true;
    }
    bool binary(nlohmann::json::binary_t&) { return fail(); }
    bool start_object(std::size_t)
    {
        if (m_depth != 0) {
            return fail();
        }
        ++m_depth;
        return true;
    }
    bool key(std::string& name)
    {
        static const char* const order[] = {"schema_version", "namespace", "scope_hash", "request_url"};
        if (m_depth != 1 || m_expected > 3 || name != order[m_expected]) {
            return fail();
        }
        m_haveKey = true;
        return true;
    }
    bool end_object() { return fail(); }
    bool start_array(std::size_t) { return fail(); }
    bool end_array() { return fail(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return fail(); }

private:
    bool number(std::int64_t value)
    {
        if (m_depth != 1 || m_expected != 0 || !m_haveKey) {
            return fail();
        }
        schemaVersion = value;
        m_haveKey = false;
        ++m_expected;
        return true;
    }
    bool fail() { return false; }

    int m_depth = 0;
    int m_expected = 0;
    bool m_haveKey = false;
};

std::optional<RoutingKeys> routingKeysOf(const nlohmann::json& record)
{
    if (!record.is_object()) {
        return std::nullopt;
    }
    RoutingKeys keys;
    const auto schema = record.find("schema_version");
    keys.schemaIsOne = schema != record.end() && schema->is_number() && *schema == 1;
    keys.nameSpace = memberAsText(record, "namespace");
    keys.scopeHash = memberAsText(record, "scope_hash");
    keys.requestUrl = memberAsText(record, "request_url");
    return keys;
}

struct SplitRecord
{
    nlohmann::json head;
    std::optional<QByteArrayView> bodyText;
};

// The record as a JSON object, with the body's text apart when the record has the cache's own layout. A raw
// quote never occurs inside a JSON string, so the last ",\"body_base64\":\"" followed only by base64 and the
// closing "\"}" is the record's last member, and the text before it closed with "}" is the rest of the same
// object.
std::optional<SplitRecord> splitRecord(const QByteArray& bytes)
{
    if (bytes.endsWith(recordEnd)) {
        const qsizetype at = bytes.lastIndexOf(bodyMember);
        const qsizetype bodyStart = at + bodyMember.size();
        if (at > 0 && bytes.size() - bodyStart >= recordEnd.size()) {
            const QByteArrayView body(bytes.constData() + bodyStart, bytes.size() - bodyStart - recordEnd.size());
            if (isBase64Text(body)) {
                QByteArray head = bytes.left(at);
                head.append('}');
                if (!jsonNestingWithin(head)) {
                    return std::nullopt;
                }
                auto parsed = nlohmann::json::parse(head.constBegin(), head.constEnd(), nullptr, false);
                if (parsed.is_discarded() || !parsed.is_object()) {
                    return std::nullopt;
                }
                // A second body member earlier in the text: let the full parse decide which one counts.
                if (!parsed.contains("body_base64")) {
                    return SplitRecord{std::move(parsed), body};
                }
            }
        }
    }
    if (!jsonNestingWithin(bytes)) {
        return std::nullopt;
    }
    auto parsed = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    return SplitRecord{std::move(parsed), std::nullopt};
}

} // namespace

QByteArray RecordFormat::encode(const QString& nameSpace, const QString& scope, const QString& url,
                                const QByteArray& body, int statusCode, const HttpHeaders& headers, UtcTime savedAt)
{
    nlohmann::ordered_json record;
    record["schema_version"] = 1;
    record["namespace"] = nameSpace.toStdString();
    record["scope_hash"] = scope.toStdString();
    record["request_url"] = url.toStdString();
    record["saved_at"] = formatIsoUtc(savedAt).toStdString();
    record["status_code"] = statusCode;
    record["headers"] = nlohmann::ordered_json::object();
    if (hasHeader(headers, "content-type")) {
        record["headers"]["content-type"] = headerValue(headers, "content-type").toStdString();
    }
    // Header values are raw bytes from the network; bytes that are not UTF-8 must not fail the save.
    QByteArray text =
        QByteArray::fromStdString(record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    // The same bytes the JSON writer would give for the body member, without copying the body through it.
    const QByteArray encoded = body.toBase64();
    text.chop(1);
    text.reserve(text.size() + bodyMember.size() + encoded.size() + recordEnd.size());
    text.append(bodyMember).append(encoded).append(recordEnd);
    return text;
}

std::optional<CachedResponse> RecordFormat::decode(const QByteArray& bytes, const QString& scope, const QString& url,
                                                   UtcTime now, std::chrono::seconds maxAge)
{
    const std::optional<SplitRecord> split = splitRecord(bytes);
    if (!split) {
        return std::nullopt;
    }
    const nlohmann::json& record = split->head;
    const auto keys = routingKeysOf(record);
    if (!keys || !keys->schemaIsOne || keys->scopeHash != scope || keys->requestUrl != url) {
        return std::nullopt;
    }
    const auto savedAt = parseIsoTime(memberAsText(record, "saved_at"));
    if (!savedAt || now - *savedAt > maxAge) {
        return std::nullopt;
    }

    CachedResponse response;
    response.savedAt = *savedAt;
    if (const auto status = record.find("status_code"); status != record.end()) {
        bool ok = false;
        const int code = jsonAsText(*status).toInt(&ok);
        response.statusCode = ok ? code : 200;
    }
    if (const auto headers = record.find("headers"); headers != record.end() && headers->is_object()) {
        for (const auto& [name, value] : headers->items()) {
            response.headers.append({QByteArray::fromStdString(name), jsonAsText(value).toUtf8()});
        }
    }
    std::optional<QByteArrayView> bodyText = split->bodyText;
    if (!bodyText) {
        if (const auto body = record.find("body_base64"); body != record.end()) {
            if (!body->is_string()) {
                return std::nullopt;
            }
            const auto& text = body->get_ref<const std::string&>();
            bodyText = QByteArrayView(text.data(), qsizetype(text.size()));
        }
    }
    if (bodyText) {
        auto decoded =
            QByteArray::fromBase64Encoding(QByteArray::fromRawData(bodyText->data(), bodyText->size()),
                                           QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            return std::nullopt;
        }
        response.body = std::move(*decoded);
    }
    return response;
}

std::optional<RoutingKeys> RecordFormat::readRoutingKeys(const QString& path)
{
    const auto head = RecordDirectory::readHead(path, prefixReadSize);
    if (!head) {
        return std::nullopt;
    }
    PrefixReader reader;
    nlohmann::json::sax_parse(head->constBegin(), head->constEnd(), &reader, nlohmann::json::input_format_t::json,
                              false);
    if (reader.decided) {
        RoutingKeys keys;
        keys.schemaIsOne = reader.schemaVersion == 1;
        keys.nameSpace = QString::fromStdString(reader.values[0]);
        keys.scopeHash = QString::fromStdString(reader.values[1]);
        keys.requestUrl = QString::fromStdString(reader.values[2]);
        return keys;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray whole = file.readAll();
    if (file.error() != QFileDevice::NoError || !jsonNestingWithin(whole)) {
        return std::nullopt;
    }
    const auto record = nlohmann::json::parse(whole.constBegin(), whole.constEnd(), nullptr, false);
    if (record.is_discarded()) {
        return std::nullopt;
    }
    return routingKeysOf(record);
}


} // namespace talvo
