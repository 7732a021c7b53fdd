/*
 * Validates the fields of a parsed JSON body one call at a time: each typed reader returns the
 * value or nothing and records Arabic messages per key in m_errors. m_errors is an ordered_json,
 * so keys keep the order of their first failure, and failure() relies on that order to pick the
 * message shown. Callers read all their fields, may add their own checks through fail(), then test
 * ok() and return failure(). m_body is a reference, so the body must outlive the validator, and
 * array() returns a pointer into it.
 */
#include "BodyValidator.h"

#include <cmath>

namespace talvo::demo {

BodyValidator::BodyValidator(const Json& body) : m_body(body) {}

const Json* BodyValidator::member(const std::string& key) const
{
    // A body that is not an object makes every field count as absent, so required fields report
    // "required" rather than a type error.
    if (!m_body.is_object())
        return nullptr;
    const auto it = m_body.find(key);
    // An explicit JSON null is treated exactly like a missing key.
    if (it == m_body.end() || it->is_null())
        return nullptr;
    return &*it;
}

void BodyValidator::fail(const std::string& key, const std::string& message)
{
    // Messages accumulate per key; a second failure on the same key is appended after the first.
    if (!m_errors.contains(key))
        m_errors[key] = Json::array();
    m_errors[key].push_back(message);
}

ApiResponse BodyValidator::failure() const
{
    std::string first = "البيانات المدخلة غير صالحة.";
    // With no errors recorded, the generic message is used. Otherwise the message is the first one
    // of the first failing key, as with "current_password" before "password" in a failed password
    // change.
    if (!m_errors.empty())
        first = m_errors.begin()->front().get<std::string>();
    return ApiResponse::error(422, first, m_errors);
}

std::optional<std::int64_t> BodyValidator::asInteger(const Json& value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // Unsigned values above INT64_MAX are rejected rather than wrapped.
        if (u > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        std::size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
        // At most 18 characters including the sign, so stoll cannot overflow: 18 digits stay below
        // 9.22e18. An empty text or a lone sign is rejected; "-42" gives -42, while "4.2" and "
        // 42" give nothing.
        if (text.size() == start || text.size() > 18)
            return std::nullopt;
        for (std::size_t i = start; i < text.size(); ++i)
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
        return std::stoll(text);
    }
    // Floating-point JSON numbers, even 3.0, and booleans give nothing.
    return std::nullopt;
}

std::size_t BodyValidator::characterCount(const std::string& utf8)
{
    std::size_t count = 0;
    for (const unsigned char c : utf8)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

std::string BodyValidator::trimmed(const std::string& text)
{
    const auto isBlank = [](char c) {
        // Only these ASCII blanks are trimmed; an all-blank text becomes empty.
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::optional<std::int64_t> BodyValidator::integer(const std::string& key, const std::string& label, std::int64_t min,
                                                   std::int64_t max, bool required)
{
    const Json* value = member(key);
    if (!value) {
        // An absent optional field returns nothing without an error, so callers tell "absent" from
        // "invalid" with hasError.
        if (required)
            fail(key, "حقل " + label + " مطلوب.");
        return std::nullopt;
    }
    const auto parsed = asInteger(*value);
    if (!parsed) {
        fail(key, "يجب أن يكون " + label + " عدداً صحيحاً.");
        return std::nullopt;
    }
    // The range is inclusive at both ends, and the message names both bounds.
    if (*parsed < min || *parsed > max) {
        fail(key, "يجب أن تكون قيمة " + label + " بين " + std::to_string(min) + " و" + std::to_string(max) + ".");
        return std::nullopt;
    }
    return parsed;
}

std::optional<std::string> BodyValidator::text(const std::string& key, const std::string& label, std::size_t maxLength,
                                               bool required)
{
    const Json* value = member(key);
    if (!value) {
        if (required)
            fail(key, "حقل " + label + " مطلوب.");
        return std::nullopt;
    }
    if (!value->is_string()) {
        fail(key, "يجب أن يكون " + label + " نصاً.");
        return std::nullopt;
    }
    const std::string content = value->get<std::string>();
    // The blank check applies only to required fields; an optional blank text is returned as sent.
    if (required && trimmed(content).empty()) {
        fail(key, "حقل " + label + " مطلوب.");
        return std::nullopt;
    }
    // Length is measured in characters on the untrimmed text, so surrounding blanks count toward
    // maxLength.
    if (characterCount(content) > maxLength) {
        fail(key, "يجب ألا يزيد " + label + " عن " + std::to_string(maxLength) + " حرفاً.");
        return std::nullopt;
    }
    return content;
}

std::optional<double> BodyValidator::number(const std::string& key, const std::string& label, double min, double max)
{
    const Json* value = member(key);
    // number, boolean and array have no optional mode: an absent field is always an error.
    if (!value) {
        fail(key, "حقل " + label + " مطلوب.");
        return std::nullopt;
    }
    // is_number also accepts integers; NaN and infinity are rejected.
    if (!value->is_number() || !std::isfinite(value->get<double>())) {
        fail(key, "يجب أن يكون " + label + " رقماً.");
        return std::nullopt;
    }
    const double parsed = value->get<double>();
    if (parsed < min || parsed > max) {
        fail(key, "قيمة " + label + " خارج النطاق المسموح.");
        return std::nullopt;
    }
    return parsed;
}

std::optional<bool> BodyValidator::boolean(const std::string& key, const std::string& label)
{
    const Json* value = member(key);
    if (!value) {
        fail(key, "حقل " + label + " مطلوب.");
        return std::nullopt;
    }
    if (value->is_boolean())
        return value->get<bool>();
    // Besides true and false, asInteger lets the integers 0 and 1 and the texts "0" and "1"
    // through.
    if (const auto asInt = asInteger(*value); asInt && (*asInt == 0 || *asInt == 1))
        return *asInt == 1;
    fail(key, "يجب أن تكون قيمة " + label + " صحيحة أو خاطئة.");
    return std::nullopt;
}

const Json* BodyValidator::array(const std::string& key, const std::string& label, std::size_t maxItems)
{
    const Json* value = member(key);
    if (!value) {
        fail(key, "حقل " + label + " مطلوب.");
        return nullptr;
    }
    if (!value->is_array()) {
        fail(key, "يجب أن يكون " + label + " قائمة.");
        return nullptr;
    }
    if (value->size() > maxItems) {
        fail(key, "عدد عناصر " + label + " أكبر من المسموح.");
        return nullptr;
    }
    return value;
}

std::optional<BodyValidator::ItemQuantity> BodyValidator::itemQuantity(const Json& items, std::size_t index,
                                                                       const std::string& quantityKey,
                                                                       const std::string& quantityLabel)
{
    // index must be below items.size(); the caller walks the array that array() returned.
    const Json& entry = items[index];
    const std::string prefix = "items." + std::to_string(index) + ".";
    if (!entry.is_object()) {
        fail("items." + std::to_string(index), "يجب أن يكون كل عنصر من المواد كائناً.");
        return std::nullopt;
    }
    // A nested validator on the element. Its errors are copied back under "items.N." keys, such as
    // "items.2.quantity", and only each field's first message is kept.
    BodyValidator item(entry);
    const auto id = item.integer("id", "رقم المادة", 1, INT64_MAX);
    // id must be at least 1 and quantity must lie within 0..1000000.
    const auto quantity = item.integer(quantityKey, quantityLabel, 0, 1000000);
    if (!id || !quantity) {
        for (const auto& [field, messages] : item.m_errors.items()) {
            fail(prefix + field, messages.front().get<std::string>());
        }
        return std::nullopt;
    }
    return ItemQuantity{prefix, *id, *quantity};
}

} // namespace talvo::demo
