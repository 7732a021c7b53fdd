#pragma once

#include "ApiTypes.h"

namespace talvo::demo {

class Database;
class Router;
struct RouteCall;

// The warehouse's commercial offers and its financial statement.
class CommerceApi
{
public:
    explicit CommerceApi(Database& db);
    void registerRoutes(Router& router);

private:
    ApiResponse offers(const RouteCall& call);
    ApiResponse toggleOffer(const RouteCall& call);
    ApiResponse statement(const RouteCall& call);
    Json offerJson(std::int64_t offerId);

    Database& m_db;
};

} // namespace talvo::demo
