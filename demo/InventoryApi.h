#pragma once

#include "ApiTypes.h"

#include <cstdint>
#include <optional>

namespace talvo::demo {

class Database;
class Router;
struct RouteCall;

// The warehouse's stock rows, their movement history and manual adjustments, the master catalogue and the
// addition of catalogue products to the stock.
class InventoryApi
{
public:
    explicit InventoryApi(Database& db);
    void registerRoutes(Router& router);

private:
    ApiResponse listStock(const RouteCall& call);
    ApiResponse movements(const RouteCall& call);
    ApiResponse adjust(const RouteCall& call);
    ApiResponse catalogue(const RouteCall& call);
    ApiResponse addProduct(const RouteCall& call);
    std::optional<Json> loadRow(std::int64_t warehouseId, std::int64_t rowId);

    Database& m_db;
};

} // namespace talvo::demo
