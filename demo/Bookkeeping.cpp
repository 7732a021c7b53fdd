/*
 * Keeps stock counts and the ledger in step with their history tables. moveStock reads a warehouse
 * row's stock, writes the new value and appends a stock_movements row that carries both the before
 * and after values. appendLedger takes each entry's running balance from balance(), the newest
 * existing entry, plus the new amount. Both read, then write, with no locking of their own.
 */
#include "Bookkeeping.h"

#include "Database.h"
#include "DemoClock.h"

#include <stdexcept>

namespace talvo::demo {

std::int64_t Bookkeeping::moveStock(Database& db, std::int64_t warehouseProductId, const std::string& type,
                                    std::int64_t delta, const std::string& reason, const std::string& referenceType,
                                    std::optional<std::int64_t> referenceId, std::int64_t userId)
{
    const std::int64_t before =
        db.scalar("SELECT stock_quantity FROM warehouse_products WHERE id = ?", warehouseProductId);
    const std::int64_t after = before + delta;
    // Throws before anything is written, so a refused move leaves the row and its history
    // untouched; for example, stock 3 with delta -5 would give -2 and is refused.
    if (after < 0)
        throw std::logic_error("stock would become negative");
    const std::string now = DemoClock::nowIso();
    db.prepare("UPDATE warehouse_products SET stock_quantity = ?, updated_at = ? WHERE id = ?")
        .bindAll(after, now, warehouseProductId)
        .run();
    db.prepare(R"(INSERT INTO stock_movements (warehouse_product_id, movement_type, quantity_delta, stock_before,
                  stock_after, reason, reference_type, reference_id, created_by, created_at)
                  VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?))")
        .bindAll(warehouseProductId, type, delta, before, after, reason,
                 referenceType.empty() ? std::nullopt : std::optional(referenceType), referenceId, userId, now)
        .run();
    return after;
}

std::int64_t Bookkeeping::balance(Database& db, std::int64_t warehouseId)
{
    // The newest entry by created_at, with id breaking ties between entries stamped with the same
    // time.
    return db.scalar("SELECT balance_after_iqd FROM ledger_entries WHERE warehouse_id = ? ORDER BY created_at DESC, "
                     "id DESC LIMIT 1",
                     warehouseId);
}

std::int64_t Bookkeeping::appendLedger(Database& db, std::int64_t warehouseId, const std::string& type,
                                       const std::string& description, const std::string& document, std::int64_t amount,
                                       const std::string& referenceType, std::int64_t referenceId)
{
    // For example, a latest balance of 5000 and an amount of -1200 store 3800 as
    // balance_after_iqd. Unlike moveStock, this stores referenceType as given, even when it is
    // empty.
    const std::int64_t after = balance(db, warehouseId) + amount;
    db.prepare(R"(INSERT INTO ledger_entries (warehouse_id, entry_type, description_ar, document_number, amount_iqd,
                  balance_after_iqd, reference_type, reference_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))")
        .bindAll(warehouseId, type, description, document, amount, after, referenceType, referenceId,
                 DemoClock::nowIso())
        .run();
    return after;
}

} // namespace talvo::demo
