#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace talvo {

using nlohmann::ordered_json;

// The only way answers are read: every parser of a service answer reads its fields through these rules.
// The forms taking an object and a key treat a missing member like null; they raise JsonTypeError when
// the object itself is neither an object nor null.

// Nothing for null or absent; otherwise the value's text form: a string as is, a number as the decoder's
// digits ("3.0", "12.5", "42"), true/false as "true"/"false", a list or object as compact JSON.
std::optional<QString> jsonText(const ordered_json& value);
std::optional<QString> jsonText(const ordered_json& object, std::string_view key);
// The same, with the default a Part names in place of nothing.
QString jsonText(const ordered_json& object, std::string_view key, const QString& fallback);

// The text form parsed as a base-10 integer with an optional sign; 0 for anything else (absent, null,
// fractions such as 12.5 or 3.0, empty or non-numeric texts, flags, values beyond 64 bits).
qint64 jsonInt(const ordered_json& value);
qint64 jsonInt(const ordered_json& object, std::string_view key);

// True only for the JSON value true.
bool jsonFlag(const ordered_json& value);
bool jsonFlag(const ordered_json& object, std::string_view key);

// An empty list when absent or null; JsonTypeError for any other non-list.
ordered_json::array_t jsonList(const ordered_json& value);
ordered_json::array_t jsonList(const ordered_json& object, std::string_view key);

// An empty object when absent or null; JsonTypeError for any other non-object.
ordered_json jsonObject(const ordered_json& value);
ordered_json jsonObject(const ordered_json& object, std::string_view key);
// The member when it is an object; an empty object for anything else, a parent that is not an object included.
// Never raises: for nested objects whose absence or wrong type only means that their fields are absent.
const ordered_json& jsonObjectOrEmpty(const ordered_json& object, std::string_view key);

} // namespace talvo
