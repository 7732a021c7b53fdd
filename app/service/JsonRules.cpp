/*
 * Implements the answer-reading rules on top of nlohmann ordered_json. member looks a key up and
 * treats a null parent or a missing key as the shared null value. The typed readers then map null
 * to an empty result and raise JsonTypeError for other wrong types. jsonInt reuses jsonText's text
 * form and accepts only a sign followed by digits. jsonObjectOrEmpty alone never raises.
 */
#include "JsonRules.h"

#include "JsonTypeError.h"

namespace talvo {

namespace {

const ordered_json& nullValue()
{
    // A single static null lets member return a reference for missing keys without pointing at a
    // temporary.
    static const ordered_json value;
    return value;
}

QString typeName(const ordered_json& value)
{
    return QString::fromUtf8(value.type_name());
}

const ordered_json& member(const ordered_json& object, std::string_view key)
{
    // A null parent makes every member absent rather than an error.
    if (object.is_null()) {
        return nullValue();
    }
    if (!object.is_object()) {
        throw JsonTypeError(QStringLiteral("expected an object holding \"%1\", got %2")
                                .arg(QString::fromUtf8(key.data(), qsizetype(key.size())), typeName(object)));
    }
    const auto it = object.find(key);
    return it == object.end() ? nullValue() : *it;
}

} // namespace

std::optional<QString> jsonText(const ordered_json& value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    if (value.is_string()) {
        return QString::fromStdString(value.get_ref<const std::string&>());
    }
    // Numbers keep the decoder's own digits (3.0 stays "3.0"), which is what makes jsonInt refuse fractions.
    return QString::fromStdString(value.dump());
}

std::optional<QString> jsonText(const ordered_json& object, std::string_view key)
{
    return jsonText(member(object, key));
}

QString jsonText(const ordered_json& object, std::string_view key, const QString& fallback)
{
    return jsonText(object, key).value_or(fallback);
}

qint64 jsonInt(const ordered_json& value)
{
    const std::optional<QString> text = jsonText(value);
    if (!text || text->isEmpty()) {
        return 0;
    }
    // Only an optional sign and digits; QString::toLongLong would also accept surrounding white space.
    const QChar first = text->front();
    // For example, "-42" starts its digits at 1 and gives -42, while "-" alone has no digits and
    // yields 0.
    const qsizetype digitsFrom = (first == u'+' || first == u'-') ? 1 : 0;
    if (digitsFrom == text->size()) {
        return 0;
    }
    for (qsizetype i = digitsFrom; i < text->size(); ++i) {
        if (text->at(i) < u'0' || text->at(i) > u'9') {
            return 0;
        }
    }
    bool ok = false;
    // The digit check has already passed, so ok is false only on overflow; for example,
    // "9223372036854775808" gives 0.
    const qint64 result = text->toLongLong(&ok, 10);
    return ok ? result : 0;
}

qint64 jsonInt(const ordered_json& object, std::string_view key)
{
    return jsonInt(member(object, key));
}

bool jsonFlag(const ordered_json& value)
{
    // A string "true" or the number 1 reads as false.
    return value.is_boolean() && value.get<bool>();
}

bool jsonFlag(const ordered_json& object, std::string_view key)
{
    return jsonFlag(member(object, key));
}

ordered_json::array_t jsonList(const ordered_json& value)
{
    if (value.is_null()) {
        return {};
    }
    if (!value.is_array()) {
        throw JsonTypeError(QStringLiteral("expected a list, got %1").arg(typeName(value)));
    }
    // The return type is by value, so the array is copied and outlives the source.
    return value.get_ref<const ordered_json::array_t&>();
}

ordered_json::array_t jsonList(const ordered_json& object, std::string_view key)
{
    return jsonList(member(object, key));
}

ordered_json jsonObject(const ordered_json& value)
{
    if (value.is_null()) {
        return ordered_json::object();
    }
    if (!value.is_object()) {
        throw JsonTypeError(QStringLiteral("expected an object, got %1").arg(typeName(value)));
    }
    return value;
}

ordered_json jsonObject(const ordered_json& object, std::string_view key)
{
    return jsonObject(member(object, key));
}

const ordered_json& jsonObjectOrEmpty(const ordered_json& object, std::string_view key)
{
    // Static, so the returned reference stays valid after the function returns.
    static const ordered_json empty = ordered_json::object();
    if (!object.is_object()) {
        return empty;
    }
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? *it : empty;
}

} // namespace talvo
