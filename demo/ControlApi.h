#pragma once

#include "ApiTypes.h"

namespace talvo::demo {

class Database;
class Router;
struct RouteCall;

// Steps that happen outside the warehouse client (the courier collects a return, takes or delivers an order,
// the service's staff withdraw a warehouse's verified location, a pharmacy places an order),
// offered on the loopback control port so end-to-end tests can move data along.
class ControlApi
{
public:
    explicit ControlApi(Database& db);
    void registerRoutes(Router& router);

private:
    ApiResponse collectReturn(const RouteCall& call);
    ApiResponse moveOrder(const RouteCall& call, const std::string& from, const std::string& to);
    ApiResponse unverifyLocation(const RouteCall& call);
    ApiResponse placeOrder(const RouteCall& call);

    Database& m_db;
};

} // namespace talvo::demo
