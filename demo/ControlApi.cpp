#include "ControlApi.h"

#include "Database.h"
#include "DemoClock.h"
#include "Router.h"

namespace talvo::demo {

ControlApi::ControlApi(Database& db) : m_db(db) {}

void ControlApi::registerRoutes(Router& router)
{
    router.add("POST", "/returns/{id}/collect", Access::Public, "",
               [this](const RouteCall& call) { return collectReturn(call); });
    router.add("POST", "/orders/{id}/dispatch", Access::Public, "",
               [this](const RouteCall& call) { return moveOrder(call, "preparing", "out_for_delivery"); });
    router.add("POST", "/orders/{id}/deliver", Access::Public, "",
               [this](const RouteCall& call) { return moveOrder(call, "out_for_delivery", "delivered"); });
    router.add("POST", "/organizations/{id}/unverify-location", Access::Public, "",
               [this](const RouteCall& call) { return unverifyLocation(call); });
}

ApiResponse ControlApi::unverifyLocation(const RouteCall& call)
{
    m_db.prepare(R"(UPDATE organizations SET location_verified = 0, location_verified_at = NULL, latitude = NULL,
                    longitude = NULL, accuracy_meters = NULL WHERE id = ?)")
        .bindAll(call.ids[0])
        .run();
    if (m_db.changes() == 0)
        return ApiResponse::error(404, "no such organization");
    return ApiResponse::ok(Json{{"id", call.ids[0]}, {"location_verified", false}});
}

ApiResponse ControlApi::collectReturn(const RouteCall& call)
{
    m_db.prepare("UPDATE returns SET status = 'collected', updated_at = ? WHERE id = ? AND status = 'approved'")
        .bindAll(DemoClock::nowIso(), call.ids[0])
        .run();
    if (m_db.changes() == 0)
        return ApiResponse::error(422, "only an approved return can be collected");
    return ApiResponse::ok(Json{{"id", call.ids[0]}, {"status", "collected"}});
}

ApiResponse ControlApi::moveOrder(const RouteCall& call, const std::string& from, const std::string& to)
{
    m_db.prepare("UPDATE orders SET status = ?, updated_at = ? WHERE id = ? AND status = ? AND packing_status = ?")
        .bindAll(to, DemoClock::nowIso(), call.ids[0], from, "ready")
        .run();
    if (m_db.changes() == 0)
        return ApiResponse::error(422, "the order is not " + from + " with packing status ready");
    return ApiResponse::ok(Json{{"id", call.ids[0]}, {"status", to}});
}

} // namespace talvo::demo
