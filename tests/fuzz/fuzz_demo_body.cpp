// Arbitrary request bodies through the demo service's body reader and validator, the way its handlers use
// them: a hostile client never crashes the service.

#include "BodyValidator.h"
#include "Router.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace talvo::demo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<Json> body = Router::parseBody(std::string(reinterpret_cast<const char*>(data), size));
    if (!body) {
        return 0;
    }
    BodyValidator validator(*body);
    (void)validator.integer("quantity_delta", "الكمية", 1, 1000000);
    (void)validator.integer("opening_quantity", "الرصيد الافتتاحي", 0, 1000000, false);
    (void)validator.text("reason", "سبب الحركة", 500);
    (void)validator.text("warehouse_notes", "الملاحظات", 1000, false);
    (void)validator.number("latitude", "خط العرض", -90, 90);
    (void)validator.boolean("is_active", "الحالة");
    if (const Json* items = validator.array("items", "المواد", 1000)) {
        for (std::size_t i = 0; i < items->size(); ++i) {
            (void)validator.itemQuantity(*items, i, "confirmed_quantity", "الكمية المؤكدة");
        }
    }
    (void)validator.failure();
    return 0;
}
