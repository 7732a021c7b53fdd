#pragma once

#include "ApiTypes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace talvo::demo {

// Checks the members of a JSON request body and collects Arabic messages per field, in the order found, for the
// 422 answer that the client shows (its first message is what the user reads).
class BodyValidator
{
public:
    explicit BodyValidator(const Json& body);

    std::optional<std::int64_t> integer(const std::string& key, const std::string& label, std::int64_t min,
                                        std::int64_t max, bool required = true);
    // A text that must hold something other than blanks when required; returned as sent.
    std::optional<std::string> text(const std::string& key, const std::string& label, std::size_t maxLength,
                                    bool required = true);
    std::optional<double> number(const std::string& key, const std::string& label, double min, double max);
    std::optional<bool> boolean(const std::string& key, const std::string& label);
    // The member as an array, or nullptr after recording why not.
    const Json* array(const std::string& key, const std::string& label, std::size_t maxItems);

    // One {"id", quantity key} element of an "items" list, read and range-checked.
    struct ItemQuantity
    {
        std::string prefix; // "items.N." for the errors of this element
        std::int64_t id = 0;
        std::int64_t quantity = 0;
    };
    // Reads element N of the "items" list as an {"id", quantityKey} object; an element of the wrong shape is
    // recorded as an error under its own "items.N." keys and gives nothing.
    std::optional<ItemQuantity> itemQuantity(const Json& items, std::size_t index, const std::string& quantityKey,
                                             const std::string& quantityLabel);

    void fail(const std::string& key, const std::string& message);
    bool ok() const { return m_errors.empty(); }
    bool hasError(const std::string& key) const { return m_errors.contains(key); }
    ApiResponse failure() const;

    // A JSON integer, or a text of decimal digits with an optional sign; nothing for anything else.
    static std::optional<std::int64_t> asInteger(const Json& value);
    static std::size_t characterCount(const std::string& utf8);
    static std::string trimmed(const std::string& text);

private:
    const Json* member(const std::string& key) const;

    const Json& m_body;
    Json m_errors = Json::object();
};

} // namespace talvo::demo
