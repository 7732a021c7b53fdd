#pragma once

#include "ApiTypes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace talvo::demo {

class Database;
class Router;
struct RouteCall;

// Return requests of pharmacies: requested -> (review) approved or rejected -> collected (by the courier, outside
// the client) -> (receive) received, which puts the goods back into stock and credits the pharmacy.
class ReturnsApi
{
public:
    explicit ReturnsApi(Database& db);
    void registerRoutes(Router& router);

private:
    struct ReturnItemRef
    {
        std::int64_t id = 0;
        std::int64_t warehouseProductId = 0;
        std::string name;
        std::int64_t requested = 0;
        std::int64_t approved = 0;
        std::int64_t price = 0;
    };

    ApiResponse list(const RouteCall& call);
    ApiResponse review(const RouteCall& call);
    ApiResponse receive(const RouteCall& call);
    std::optional<Json> loadReturn(std::int64_t warehouseId, std::int64_t returnId);
    std::optional<ApiResponse> readQuantities(const RouteCall& call, const std::string& key, bool limitByApproved,
                                              std::map<std::int64_t, std::int64_t>& out,
                                              std::vector<ReturnItemRef>& items);

    Database& m_db;
};

} // namespace talvo::demo
