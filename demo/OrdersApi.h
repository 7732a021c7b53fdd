#pragma once

#include "ApiTypes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace talvo::demo {

class Database;
class Router;
struct RouteCall;

// The dashboard and the orders of a warehouse, with their state machine:
// submitted -> confirmed / partially_confirmed (or rejected when nothing can be supplied) -> preparing -> ready.
class OrdersApi
{
public:
    explicit OrdersApi(Database& db);
    void registerRoutes(Router& router);

private:
    ApiResponse dashboard(const RouteCall& call);
    ApiResponse list(const RouteCall& call);
    ApiResponse show(const RouteCall& call);
    ApiResponse confirm(const RouteCall& call);
    ApiResponse startPreparing(const RouteCall& call);
    ApiResponse readyForDelivery(const RouteCall& call);
    ApiResponse advance(const RouteCall& call, const std::string& step);
    std::optional<Json> loadOrder(std::int64_t warehouseId, std::int64_t orderId);

    Database& m_db;
};

} // namespace talvo::demo
