/*
 * Drives concurrent warehouse staff traffic against the demo service's HTTP API, then checks the
 * database's stock and ledger books. run signs in, fetches shared product ids and builds one
 * Member per client, each with its own session and seeded random stream. Each member runs on its
 * own thread until a deadline, writing only its own figures and latencies. All threads are joined
 * before run adds the figures together and takes latency percentiles. checkBooks runs SQL
 * consistency counts and compares the adjustment movements recorded since a baseline, taken with
 * adjustmentMovements, against the accepted adjustments.
 */
#include "StaffLoad.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>

namespace talvo::demo::test {

namespace {

using Clock = std::chrono::steady_clock;

// Unwraps a {"data": ...} envelope, or else returns the JSON itself; the result refers into json,
// so it lives only as long as json does.
const Json& dataOf(const Json& json)
{
    return json.is_object() && json.contains("data") ? json["data"] : json;
}

// Non-array data gives no ids, and rows without an integer "id" are skipped.
std::vector<std::int64_t> idsOf(const HttpReply& reply)
{
    std::vector<std::int64_t> ids;
    const Json& data = dataOf(reply.json);
    if (!data.is_array())
        return ids;
    for (const Json& row : data)
        if (row.is_object() && row.contains("id") && row["id"].is_number_integer())
            ids.push_back(row["id"].get<std::int64_t>());
    return ids;
}

// One staff member: a token, a random stream, and the figures of its own requests.
class Member
{
public:
    Member(const DemoService& demo, std::string token, std::vector<std::int64_t> products, unsigned seed)
        : m_demo(demo), m_token(std::move(token)), m_products(std::move(products)), m_random(seed)
    {
    }

    // Worked split of pick in 0..99: 0–34 confirm (35 %), 35–49 start preparing (15 %), 50–59
    // ready for delivery (10 %), 60–99 adjust stock (40 %); an action already started finishes
    // even after the deadline.
    void work(Clock::time_point until)
    {
        while (Clock::now() < until) {
            const int pick = int(m_random() % 100);
            if (pick < 35)
                confirmOne();
            else if (pick < 50)
                stepOne("confirmed", "/start-preparing", figures.prepared);
            else if (pick < 60)
                stepOne("preparing", "/ready-for-delivery", figures.ready);
            else
                adjustOne();
        }
    }

    // Public so that run can read them after the threads are joined.
    StaffLoad::Figures figures;
    std::vector<double> latencies;

private:
    HttpReply call(const std::string& method, const std::string& path, const std::optional<Json>& body = std::nullopt)
    {
        HttpReply reply = m_demo.api(method, path, body, m_token, 15000);
        // Every call is counted, including the list reads made by overlappingOrder.
        ++figures.requests;
        latencies.push_back(reply.elapsedMs);
        // Only the first 10 problem texts are kept per member.
        const auto problem = [&](const std::string& what) {
            if (figures.firstProblems.size() < 10)
                figures.firstProblems.push_back(method + ' ' + path + ": " + what);
        };
        if (!reply.answered()) {
            ++figures.transportFailures;
            problem(reply.transportError);
        } else if (reply.status >= 500) {
            ++figures.serverErrors;
            problem(std::to_string(reply.status) + ' ' + reply.body);
        }
        // Lock messages are counted whatever the status, so a 500 carrying one counts both as a
        // server error and as a lock.
        if (reply.body.find("database is locked") != std::string::npos ||
            reply.body.find("database table is locked") != std::string::npos) {
            ++figures.databaseLocked;
            problem(reply.body);
        }
        // Refused writes are 4xx answers to any method other than GET, counted separately from
        // server errors.
        if (method != "GET" && reply.status >= 400 && reply.status < 500)
            ++figures.refusedWrites;
        return reply;
    }

    // One of the first few orders of a status, so that members keep meeting on the same orders.
    std::optional<std::int64_t> overlappingOrder(const std::string& status)
    {
        const std::vector<std::int64_t> ids = idsOf(call("GET", "/warehouse/orders?status=" + status + "&per_page=5"));
        if (ids.empty())
            return std::nullopt;
        // One of at most five ids, picked at random.
        return ids[m_random() % ids.size()];
    }

    void confirmOne()
    {
        const auto id = overlappingOrder("submitted");
        if (!id)
            return;
        const HttpReply order = call("GET", "/warehouse/orders/" + std::to_string(*id));
        const Json& data = dataOf(order.json);
        if (!data.is_object() || !data.contains("items") || !data["items"].is_array())
            return;
        Json items = Json::array();
        for (const Json& line : data["items"]) {
            // A missing requested quantity reads as 0, and missing stock reads as the requested
            // quantity.
            const std::int64_t requested = line.value("requested_quantity", std::int64_t(0));
            std::int64_t stock = requested;
            if (line.contains("warehouse_product") && line["warehouse_product"].is_object())
                stock = line["warehouse_product"].value("stock_quantity", requested);
            // Usually everything that the stock allows; sometimes a little less.
            std::int64_t quantity = std::clamp<std::int64_t>(std::min(requested, stock), 0, requested);
            if (quantity > 0 && m_random() % 4 == 0)
                quantity -= 1;
            items.push_back(Json{{"id", line.value("id", std::int64_t(0))}, {"confirmed_quantity", quantity}});
        }
        const HttpReply reply = call("POST", "/warehouse/orders/" + std::to_string(*id) + "/confirm",
                                     Json{{"items", items}, {"warehouse_notes", "load"}});
        if (reply.status >= 200 && reply.status < 300)
            ++figures.confirmed;
    }

    // done refers to a field of figures, so the same helper counts either prepared or ready
    // orders.
    void stepOne(const std::string& status, const std::string& step, int& done)
    {
        const auto id = overlappingOrder(status);
        if (!id)
            return;
        const HttpReply reply =
            call("POST", "/warehouse/orders/" + std::to_string(*id) + step, Json{{"warehouse_notes", ""}});
        if (reply.status >= 200 && reply.status < 300)
            ++done;
    }

    void adjustOne()
    {
        if (m_products.empty())
            return;
        const std::int64_t row = m_products[m_random() % m_products.size()];
        Json body;
        // Worked ranges: adjustment_in 1–5, adjustment_out 1–3, correction 20–59.
        switch (m_random() % 3) {
        case 0:
            body = Json{{"movement_type", "adjustment_in"}, {"quantity_delta", 1 + m_random() % 5}};
            break;
        case 1:
            body = Json{{"movement_type", "adjustment_out"}, {"quantity_delta", 1 + m_random() % 3}};
            break;
        default:
            body = Json{{"movement_type", "correction"}, {"quantity_delta", 20 + m_random() % 40}};
            break;
        }
        body["reason"] = "جرد متزامن";
        const HttpReply reply = call("POST", "/warehouse/products/" + std::to_string(row) + "/stock-adjustments", body);
        if (reply.status >= 200 && reply.status < 300)
            ++figures.adjustments;
    }

    const DemoService& m_demo;
    std::string m_token;
    std::vector<std::int64_t> m_products;
    std::mt19937 m_random;
};

// Takes the element at floor(fraction × size), capped at the last index, so the caller must pass
// sorted values; worked: 200 values at 0.99 give index 198, and an empty list gives 0.
double percentile(std::vector<double>& sorted, double fraction)
{
    if (sorted.empty())
        return 0;
    const auto index = std::min(sorted.size() - 1, std::size_t(fraction * double(sorted.size())));
    return sorted[index];
}

// Returns -1 when the query yields no rows; std::stoll throws if the first text is not a number.
std::int64_t firstInteger(const std::string& dbPath, const std::string& sql)
{
    const std::vector<std::string> texts = DemoService::queryTexts(dbPath, sql);
    return texts.empty() ? -1 : std::stoll(texts.front());
}

} // namespace

StaffLoad::Figures StaffLoad::run(const Settings& settings)
{
    // These first sessions serve as fallbacks for members whose own sign-in fails.
    const std::string managerToken = m_demo.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
    const std::string pharmacistToken = m_demo.signIn("07702345678", "Zainab@2025");
    Figures total;
    // If either account cannot sign in, only this problem is reported.
    if (managerToken.empty() || pharmacistToken.empty()) {
        total.firstProblems.push_back("sign-in failed");
        return total;
    }
    // Fetched once, then copied into each member.
    std::vector<std::int64_t> products = idsOf(m_demo.api(
        "GET", "/warehouse/products?per_page=" + std::to_string(settings.sharedProducts), std::nullopt, managerToken));

    std::vector<std::unique_ptr<Member>> members;
    for (int i = 0; i < settings.clients; ++i) {
        // Each member has a session of its own, as separate desks would.
        const bool manager = i % 2 == 0;
        std::string token = manager ? m_demo.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword)
                                    : m_demo.signIn("07702345678", "Zainab@2025");
        if (token.empty())
            token = manager ? managerToken : pharmacistToken;
        // Seeds 7919 × (i+1) give each member its own stream, and the same stream on every run.
        members.push_back(std::make_unique<Member>(m_demo, token, products, 7919u * unsigned(i + 1)));
    }

    const Clock::time_point until = Clock::now() + settings.duration;
    std::vector<std::thread> threads;
    for (auto& member : members)
        threads.emplace_back([&member, until] { member->work(until); });
    for (std::thread& thread : threads)
        thread.join();

    std::vector<double> latencies;
    for (const auto& member : members) {
        const Figures& f = member->figures;
        total.requests += f.requests;
        total.serverErrors += f.serverErrors;
        total.databaseLocked += f.databaseLocked;
        total.transportFailures += f.transportFailures;
        total.confirmed += f.confirmed;
        total.prepared += f.prepared;
        total.ready += f.ready;
        total.adjustments += f.adjustments;
        total.refusedWrites += f.refusedWrites;
        for (const std::string& problem : f.firstProblems)
            if (total.firstProblems.size() < 10)
                total.firstProblems.push_back(problem);
        latencies.insert(latencies.end(), member->latencies.begin(), member->latencies.end());
    }
    // Sorting here is what percentile relies on.
    std::sort(latencies.begin(), latencies.end());
    total.p50Ms = percentile(latencies, 0.50);
    total.p99Ms = percentile(latencies, 0.99);
    total.maxMs = latencies.empty() ? 0 : latencies.back();
    return total;
}

int StaffLoad::adjustmentMovements(const std::string& dbPath)
{
    // Yields -1 if the count query returns no row.
    return int(firstInteger(dbPath, "SELECT COUNT(*) FROM stock_movements WHERE reference_type = 'adjustment'"));
}

StaffLoad::BookProblems StaffLoad::checkBooks(const std::string& dbPath, int adjustmentsBefore, int acceptedAdjustments)
{
    BookProblems result;
    const auto expectZero = [&](const std::string& rule, const std::string& sql) {
        const std::int64_t broken = firstInteger(dbPath, sql);
        if (broken != 0)
            result.problems.push_back(rule + ": " + std::to_string(broken));
    };
    // A stock row must equal the sum of its movements, so an opening balance has to be recorded as
    // a movement.
    expectZero("stock rows that differ from their opening balance plus their movements",
               "SELECT COUNT(*) FROM warehouse_products wp WHERE wp.stock_quantity != (SELECT COALESCE(SUM("
               "m.quantity_delta), 0) FROM stock_movements m WHERE m.warehouse_product_id = wp.id)");
    expectZero("movements whose stock after is not their stock before plus their quantity",
               "SELECT COUNT(*) FROM stock_movements WHERE stock_after != stock_before + quantity_delta");
    // LAG within each product, ordered by id, pairs every movement with the one before it; the
    // first movement has no previous and is exempt.
    expectZero("movements that do not carry on from the movement before them",
               "SELECT COUNT(*) FROM (SELECT stock_before, LAG(stock_after) OVER (PARTITION BY warehouse_product_id "
               "ORDER BY id) AS previous FROM stock_movements) WHERE previous IS NOT NULL AND stock_before != previous");
    expectZero("stock rows or reservations below zero",
               "SELECT COUNT(*) FROM warehouse_products WHERE stock_quantity < 0 OR reserved_quantity < 0");
    // Ledger entries are chained per warehouse in created_at order, with id breaking ties.
    expectZero("ledger entries whose balance does not carry on from the entry before them",
               "SELECT COUNT(*) FROM (SELECT amount_iqd, balance_after_iqd, LAG(balance_after_iqd) OVER (PARTITION BY "
               "warehouse_id ORDER BY created_at, id) AS previous FROM ledger_entries) WHERE previous IS NOT NULL AND "
               "balance_after_iqd != previous + amount_iqd");
    // Subtracting the baseline leaves only the adjustment movements recorded during the run.
    const int recorded = adjustmentMovements(dbPath) - adjustmentsBefore;
    if (recorded != acceptedAdjustments)
        result.problems.push_back("accepted adjustments " + std::to_string(acceptedAdjustments) + ", recorded " +
                                  std::to_string(recorded));
    return result;
}

} // namespace talvo::demo::test
