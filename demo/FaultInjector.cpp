/*
 * Keeps a mutex-guarded list of fault rules and, for each request's method and path, decides
 * whether the request is answered normally or given one of the other actions, such as status,
 * html, hang or redirect. Rules arrive as JSON through parseRule, get ids from addRule, and are
 * consumed by decide. decide picks the first matching rule in insertion order and counts down its
 * remaining uses. A stop switch overrides every rule until resume. Waiting threads share one
 * condition variable: hold parks until resume or releaseHeld bumps the release generation,
 * sleepFor waits out a delay, and shutdown wakes both. record keeps a bounded log of recent
 * requests.
 */
#include "FaultInjector.h"

#include "DemoClock.h"

#include <chrono>

namespace talvo::demo {

namespace {

// Once the request log grows past this count, the oldest entry is dropped.
constexpr std::size_t kRequestLogSize = 1000;
// Upper bound for both delays: ten minutes in milliseconds.
constexpr int kMaxDelayMs = 10 * 60 * 1000;

// This is the reverse of the action parsing in parseRule, and ruleJson and state use it to print
// actions. The trailing return only runs for a value outside the enum.
const char* actionName(FaultInjector::Action action)
{
    switch (action) {
    case FaultInjector::Action::Answer:
        return "answer";
    case FaultInjector::Action::Status:
        return "status";
    case FaultInjector::Action::Html:
        return "html";
    case FaultInjector::Action::Hang:
        return "hang";
    case FaultInjector::Action::Close:
        return "close";
    case FaultInjector::Action::Cut:
        return "cut";
    case FaultInjector::Action::Reset:
        return "reset";
    case FaultInjector::Action::Redirect:
        return "redirect";
    }
    return "answer";
}

// Returns nullopt both when the key is absent or null, which leaves the field's default, and when
// the value is invalid. Only the invalid case sets error, so callers must check error separately.
// For example, times = 0 with min 1 gives "times must be an integer from 1 to 1000000". A later
// failing key overwrites an earlier message.
std::optional<int> intMember(const Json& json, const char* key, int min, int max, std::optional<std::string>& error)
{
    if (!json.contains(key) || json[key].is_null())
        return std::nullopt;
    // The value is compared as a 64-bit integer, so numbers beyond int are rejected before the
    // narrowing cast.
    if (!json[key].is_number_integer() || json[key].get<std::int64_t>() < min || json[key].get<std::int64_t>() > max) {
        error = std::string(key) + " must be an integer from " + std::to_string(min) + " to " + std::to_string(max);
        return std::nullopt;
    }
    return static_cast<int>(json[key].get<std::int64_t>());
}

} // namespace

// Returns an error message, or nullopt on success. out may already be partly written when an error
// comes back. Members that are absent keep whatever out held before.
std::optional<std::string> FaultInjector::parseRule(const Json& json, Rule& out)
{
    if (!json.is_object())
        return "the rule must be a JSON object";
    std::optional<std::string> error;
    // A wrong type records the error and yields an empty string, so every member is read before
    // the single error check that follows.
    const auto text = [&](const char* key) -> std::string {
        if (!json.contains(key) || json[key].is_null())
            return {};
        if (!json[key].is_string()) {
            error = std::string(key) + " must be a string";
            return {};
        }
        return json[key].get<std::string>();
    };
    out.method = text("method");
    out.pathPrefix = text("path");
    const std::string action = text("action");
    out.body = text("body");
    out.location = text("location");
    if (const auto v = intMember(json, "times", 1, 1000000, error))
        out.remaining = *v;
    if (const auto v = intMember(json, "delay_ms", 0, kMaxDelayMs, error))
        out.delayBeforeHeadersMs = *v;
    if (const auto v = intMember(json, "body_delay_ms", 0, kMaxDelayMs, error))
        out.delayInsideBodyMs = *v;
    if (const auto v = intMember(json, "status", 100, 599, error))
        out.status = *v;
    if (error)
        return error;
    // A missing action defaults to answer.
    if (action.empty() || action == "answer")
        out.action = Action::Answer;
    else if (action == "status")
        out.action = Action::Status;
    else if (action == "html")
        out.action = Action::Html;
    else if (action == "hang")
        out.action = Action::Hang;
    else if (action == "close")
        out.action = Action::Close;
    else if (action == "cut")
        out.action = Action::Cut;
    else if (action == "reset")
        out.action = Action::Reset;
    else if (action == "redirect")
        out.action = Action::Redirect;
    else
        return "action must be one of answer, status, html, hang, close, cut, reset, redirect";
    if (out.action == Action::Redirect && (out.location.empty() || out.status < 300 || out.status > 399))
        return "a redirect needs a location and a 3xx status";
    // An empty path matches every request in decide, because comparing zero characters always
    // succeeds.
    if (!out.pathPrefix.empty() && out.pathPrefix[0] != '/')
        return "path must start with /";
    return std::nullopt;
}

Json FaultInjector::ruleJson(const Rule& rule)
{
    Json r = Json::object();
    r["id"] = rule.id;
    r["method"] = rule.method;
    r["path"] = rule.pathPrefix;
    r["action"] = actionName(rule.action);
    // A negative remaining means unlimited and is shown as null.
    r["times"] = rule.remaining < 0 ? Json(nullptr) : Json(rule.remaining);
    r["delay_ms"] = rule.delayBeforeHeadersMs;
    r["body_delay_ms"] = rule.delayInsideBodyMs;
    r["status"] = rule.status;
    if (!rule.location.empty())
        r["location"] = rule.location;
    return r;
}

// Ids come from a counter that only grows, so a removed rule's id is not handed out again by this
// object. Any id the caller set is overwritten.
int FaultInjector::addRule(Rule rule)
{
    std::lock_guard lock(m_mutex);
    rule.id = m_nextId++;
    m_rules.push_back(rule);
    return rule.id;
}

bool FaultInjector::removeRule(int id)
{
    std::lock_guard lock(m_mutex);
    const auto before = m_rules.size();
    std::erase_if(m_rules, [id](const Rule& r) { return r.id == id; });
    return m_rules.size() != before;
}

void FaultInjector::clearRules()
{
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

// While stopped, every request gets the stop action with default delays and no rule is consumed.
// Otherwise the first rule whose method (empty means any) and path prefix match wins. For example,
// path "/api" matches "/api/orders" and also "/apix". With no match, a default Decision is
// returned.
FaultInjector::Decision FaultInjector::decide(const std::string& method, const std::string& path)
{
    std::lock_guard lock(m_mutex);
    Decision decision;
    if (m_stopped) {
        decision.action = *m_stopped;
        return decision;
    }
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (!it->method.empty() && it->method != method)
            continue;
        if (path.compare(0, it->pathPrefix.size(), it->pathPrefix) != 0)
            continue;
        decision.action = it->action;
        decision.delayBeforeHeadersMs = it->delayBeforeHeadersMs;
        decision.delayInsideBodyMs = it->delayInsideBodyMs;
        decision.status = it->status;
        decision.location = it->location;
        if (it->action == Action::Html) {
            decision.contentType = "text/html; charset=utf-8";
            // The default HTML page is titled with the rule's status, e.g. "<title>503</title>".
            decision.body = it->body.empty() ? "<!DOCTYPE html><html><head><title>" + std::to_string(it->status) +
                                                   "</title></head><body><h1>Service unavailable</h1></body></html>"
                                             : it->body;
        } else if (it->action == Action::Status || it->action == Action::Redirect) {
            decision.contentType = "application/json";
            // Status and Redirect without a body get a JSON error body with a message and an empty
            // errors object. Answer, hang and the other actions carry no body.
            decision.body = it->body.empty()
                                ? Json{{"message", "خطأ مُحاكى من أداة الاختبار."}, {"errors", Json::object()}}.dump()
                                : it->body;
        }
        // A rule given times n is erased on its nth match. The iterator is not used after erase
        // because the function returns at once. A remaining of zero or below is never decremented.
        if (it->remaining > 0 && --it->remaining == 0)
            m_rules.erase(it);
        return decision;
    }
    return decision;
}

void FaultInjector::stop(Action how)
{
    std::lock_guard lock(m_mutex);
    m_stopped = how;
}

// Clearing the stop also bumps the release generation, so threads parked in hold are freed as
// well.
void FaultInjector::resume()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped.reset();
        ++m_releaseGeneration;
    }
    m_wake.notify_all();
}

// Returns true if the full delay elapsed, and false if shutdown ended it early or was already set.
bool FaultInjector::sleepFor(int ms)
{
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_shutdown; });
}

void FaultInjector::hold()
{
    std::unique_lock lock(m_mutex);
    // Capturing the generation first means only a release issued after this point frees the
    // thread. Spurious wakeups just re-check the predicate.
    const std::uint64_t generation = m_releaseGeneration;
    // Counted under the lock so that state can report how many requests are parked.
    ++m_held;
    m_wake.wait(lock, [&] { return m_shutdown || m_releaseGeneration != generation; });
    --m_held;
}

void FaultInjector::releaseHeld()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_releaseGeneration;
    }
    m_wake.notify_all();
}

void FaultInjector::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_shutdown = true;
    }
    m_wake.notify_all();
}

void FaultInjector::record(const std::string& method, const std::string& target, int status)
{
    std::lock_guard lock(m_mutex);
    Json entry = Json::object();
    // The counter is not reset by clearRequests, so seq stays unique across clears.
    entry["seq"] = ++m_requestCount;
    entry["method"] = method;
    entry["target"] = target;
    entry["status"] = status;
    entry["at"] = DemoClock::nowIso();
    m_requests.push_back(std::move(entry));
    if (m_requests.size() > kRequestLogSize)
        m_requests.pop_front();
}

// Returns a copy, so callers read it without holding the mutex.
Json FaultInjector::requests() const
{
    std::lock_guard lock(m_mutex);
    Json list = Json::array();
    for (const Json& entry : m_requests)
        list.push_back(entry);
    return list;
}

void FaultInjector::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

Json FaultInjector::state() const
{
    std::lock_guard lock(m_mutex);
    Json s = Json::object();
    s["stopped"] = m_stopped ? Json(actionName(*m_stopped)) : Json(nullptr);
    s["held_requests"] = m_held;
    Json rules = Json::array();
    for (const Rule& rule : m_rules)
        rules.push_back(ruleJson(rule));
    s["rules"] = rules;
    return s;
}

} // namespace talvo::demo
