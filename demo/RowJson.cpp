/*
 * Converts statement rows into JSON with a fixed shape. It also supplies the matching SELECT
 * column lists for products and warehouse stock, so a query can splice a list in and read it back
 * from a chosen first column. Each reader's offsets must follow its column list in the same order,
 * and stock expects the product columns right after its own. Nullable columns become JSON null
 * instead of empty text or zero.
 */
#include "RowJson.h"

#include "Statement.h"

namespace talvo::demo {

Json RowJson::optionalText(const Statement& row, int column)
{
    return row.isNull(column) ? Json(nullptr) : Json(row.text(column));
}

Json RowJson::optionalInteger(const Statement& row, int column)
{
    return row.isNull(column) ? Json(nullptr) : Json(row.integer(column));
}

const char* RowJson::productColumns()
{
    return "p.id, p.trade_name_ar, p.name_ar, p.scientific_name_ar, p.scientific_name, p.strength, p.dosage_form, "
           "p.pack_size, p.barcode, p.manufacturer_ar";
}

// c is the column of p.id. The next nine columns must follow the order given in productColumns.
Json RowJson::product(const Statement& row, int c)
{
    Json p = Json::object();
    p["id"] = row.integer(c);
    p["trade_name_ar"] = row.text(c + 1);
    p["name_ar"] = row.text(c + 2);
    p["scientific_name_ar"] = optionalText(row, c + 3);
    p["scientific_name"] = optionalText(row, c + 4);
    p["strength"] = optionalText(row, c + 5);
    p["dosage_form"] = optionalText(row, c + 6);
    p["pack_size"] = optionalText(row, c + 7);
    p["barcode"] = optionalText(row, c + 8);
    p["manufacturer_ar"] = optionalText(row, c + 9);
    return p;
}

const char* RowJson::stockColumns()
{
    return "wp.id, wp.warehouse_id, wp.product_id, wp.sku, wp.stock_quantity, wp.reserved_quantity, "
           "wp.minimum_stock_quantity, wp.unit_price_iqd, wp.cost_price_iqd, wp.bonus_quantity, wp.shelf_location, "
           "wp.expiry_date, wp.created_at, wp.updated_at";
}

Json RowJson::stock(const Statement& row, int c)
{
    const std::int64_t stock = row.integer(c + 4);
    const std::int64_t reserved = row.integer(c + 5);
    const std::int64_t minimum = row.integer(c + 6);
    // Available stock is clamped at zero. For example, stock 10 with 12 reserved gives 0, not -2.
    const std::int64_t available = stock > reserved ? stock - reserved : 0;
    Json s = Json::object();
    s["id"] = row.integer(c);
    s["warehouse_id"] = row.integer(c + 1);
    s["product_id"] = row.integer(c + 2);
    s["sku"] = optionalText(row, c + 3);
    s["stock_quantity"] = stock;
    s["reserved_quantity"] = reserved;
    s["available_quantity"] = available;
    s["minimum_stock_quantity"] = minimum;
    // Low stock includes reaching the minimum: available 5 with a minimum of 5 counts as low.
    s["is_low_stock"] = available <= minimum;
    s["unit_price_iqd"] = row.integer(c + 7);
    s["cost_price_iqd"] = optionalInteger(row, c + 8);
    s["bonus_quantity"] = row.integer(c + 9);
    s["shelf_location"] = optionalText(row, c + 10);
    s["expiry_date"] = optionalText(row, c + 11);
    s["created_at"] = row.text(c + 12);
    s["updated_at"] = row.text(c + 13);
    // The product columns must come directly after the stock columns, starting at offset
    // kStockColumnCount from c.
    s["product"] = product(row, c + kStockColumnCount);
    return s;
}

} // namespace talvo::demo
