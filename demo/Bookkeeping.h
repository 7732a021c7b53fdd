#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace talvo::demo {

class Database;

// The two books every business write keeps in step: the stock of a row with its movement history, and the
// warehouse's ledger with its running balance. Callers run these inside their own transaction.
class Bookkeeping
{
public:
    // Changes the stock of a warehouse row by delta, records the movement and returns the new stock.
    static std::int64_t moveStock(Database& db, std::int64_t warehouseProductId, const std::string& type,
                                  std::int64_t delta, const std::string& reason, const std::string& referenceType,
                                  std::optional<std::int64_t> referenceId, std::int64_t userId);
    // Appends a ledger entry and returns the balance after it.
    static std::int64_t appendLedger(Database& db, std::int64_t warehouseId, const std::string& type,
                                     const std::string& description, const std::string& document, std::int64_t amount,
                                     const std::string& referenceType, std::int64_t referenceId);
    static std::int64_t balance(Database& db, std::int64_t warehouseId);
};

} // namespace talvo::demo
