#pragma once

#include "ApiTypes.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace talvo::demo {

// What the service does to the API requests that match a rule. Tests script it over the control port to make
// the service slow, broken or unreachable on demand.
class FaultInjector
{
public:
    enum class Action {
        Answer, // answer normally, after the rule's delays
        Status, // answer with the rule's status and JSON body instead of running the route
        Html,   // answer with the rule's status and an HTML page, as a proxy in front of a broken service would
        Hang,   // accept the request and never answer it
        Close,  // close the connection without answering
        Cut,      // send the headers and half of the body, then close: a body cut short against its Content-Length
        Reset,    // send the headers and half of the body, then reset the connection
        Redirect, // answer with the rule's 3xx status and its Location, as a hijacked or misconfigured proxy would
    };

    struct Rule
    {
        int id = 0;
        std::string method;     // empty: any method
        std::string pathPrefix; // matched against the whole path, e.g. "/api/v1/warehouse/orders"
        int remaining = -1;     // matching requests left; -1: every one until removed
        int delayBeforeHeadersMs = 0;
        int delayInsideBodyMs = 0;
        Action action = Action::Answer;
        int status = 500;
        std::string body;
        std::string location;
    };

    struct Decision
    {
        Action action = Action::Answer;
        int delayBeforeHeadersMs = 0;
        int delayInsideBodyMs = 0;
        int status = 0;
        std::string body;
        std::string contentType;
        std::string location;
    };

    // Reads a rule from the control API's JSON; an error text when it is wrong.
    static std::optional<std::string> parseRule(const Json& json, Rule& out);

    int addRule(Rule rule);
    bool removeRule(int id);
    void clearRules();
    // The decision for one request; consumes one use of the first matching rule.
    Decision decide(const std::string& method, const std::string& path);

    // Stops answering every API request, holding them ("hang") or closing them ("close"), until resume().
    void stop(Action how);
    void resume();

    // Sleeps up to ms; returns early, false, when the service shuts down.
    bool sleepFor(int ms);
    // Blocks a held request until releaseHeld(), resume() or shutdown().
    void hold();
    void releaseHeld();
    void shutdown();

    void record(const std::string& method, const std::string& target, int status);
    Json requests() const;
    void clearRequests();
    Json state() const;

private:
    static Json ruleJson(const Rule& rule);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Rule> m_rules;
    int m_nextId = 1;
    std::optional<Action> m_stopped;
    std::uint64_t m_releaseGeneration = 0;
    int m_held = 0;
    bool m_shutdown = false;
    std::deque<Json> m_requests;
    std::uint64_t m_requestCount = 0;
};

} // namespace talvo::demo
