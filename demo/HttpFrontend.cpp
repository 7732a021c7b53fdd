/*
 * Serves the service over cpp-httplib: the API under /api/v1 with scripted faults applied, and a
 * control API on a second server. For each API request, serveApi asks FaultInjector::decide for an
 * action. It then drops or holds the connection, sleeps, or answers with a canned reply or the API
 * Router's reply, records the outcome, and writes the body whole, paused in the middle or cut
 * short. Handlers cannot reach their socket, so helpers scan /proc/self/fd and match sockets by
 * port to shut them down or make them reset. Routes are installed by the constructor, bindApi and
 * bindControl must come before run(), and stop() wakes held handlers before ending reading on open
 * connections.
 */
#include "HttpFrontend.h"

#include "FaultInjector.h"
#include "Router.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <thread>

namespace talvo::demo {

namespace {

// The library refuses larger request bodies itself with a 413, which the error handler below turns
// into the service's JSON error body.
constexpr std::size_t kMaxBodyBytes = 64 * 1024;
constexpr const char* kApiPrefix = "/api/v1";
constexpr const char* kJson = "application/json";

// Gives the port in host byte order for IPv4 and IPv6 sockets and -1 for any other family, so such
// sockets never match a real port.
int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// Calls visit(fd, local port, peer port) for each connected socket of this process until it returns true.
template <typename Visit>
void forEachConnectedSocket(Visit visit)
{
    // Linux lists each open descriptor of the process under this directory; the entries "." and
    // ".." convert to 0 and are skipped with stdin, stdout and stderr by the check below.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2)
            continue;
        sockaddr_storage peer{};
        sockaddr_storage local{};
        socklen_t peerSize = sizeof peer;
        socklen_t localSize = sizeof local;
        // Both calls fail for descriptors that are not sockets and for sockets with no peer, such
        // as listening sockets, so only connected sockets reach visit.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0)
            continue;
        if (visit(fd, portOf(local), portOf(peer)))
            break;
    }
    closedir(dir);
}

// cpp-httplib gives handlers no access to their socket; to drop a connection without an answer we find the
// socket by its two ports. -1 when it is not found.
int connectionSocket(const httplib::Request& req)
{
    int found = -1;
    forEachConnectedSocket([&](int fd, int localPort, int peerPort) {
        // The local port tells the API server from the control server, and the peer port tells one
        // client connection from another.
        if (peerPort == req.remote_port && localPort == req.local_port) {
            found = fd;
            return true;
        }
        return false;
    });
    return found;
}

// Ends the read side of every connection accepted on one of the ports: a thread waiting for the next request
// of a keep-alive connection sees its end at once, and a thread answering still sends its answer.
void endReadingOnConnections(int firstPort, int secondPort)
{
    forEachConnectedSocket([&](int fd, int localPort, int) {
        // Ports that were never bound stay -1, and the positive check keeps them from matching the
        // -1 that portOf returns for non-IP sockets.
        if (localPort > 0 && (localPort == firstPort || localPort == secondPort))
            shutdown(fd, SHUT_RD);
        return false;
    });
}

// After the shutdown the library's own write fails and it closes the socket.
void dropConnection(const httplib::Request& req)
{
    if (const int fd = connectionSocket(req); fd >= 0)
        shutdown(fd, SHUT_RDWR);
}

// With a zero linger time the close that follows sends a reset instead of an orderly end.
void resetOnClose(const httplib::Request& req)
{
    if (const int fd = connectionSocket(req); fd >= 0) {
        // onoff 1 with a linger time of 0 seconds.
        const linger immediate{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    }
}

void sendJson(httplib::Response& res, int status, const Json& body)
{
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// Example: "/api/v1/warehouse/orders" becomes "/warehouse/orders", and a bare "/api/v1" becomes
// "/"; HEAD is dispatched as GET.
ApiRequest toApiRequest(const httplib::Request& req, const std::string& prefix)
{
    ApiRequest request;
    request.method = req.method == "HEAD" ? "GET" : req.method;
    request.path = req.path.size() > prefix.size() ? req.path.substr(prefix.size()) : "/";
    for (const auto& [key, value] : req.params)
        request.query.emplace(key, value); // keeps the first of repeated keys
    request.body = req.body;
    request.authorization = req.get_header_value("Authorization");
    return request;
}

} // namespace

namespace {

// An empty certificate path gives plain HTTP; a certificate that fails to load leaves the server
// invalid, which isValid() reports.
std::unique_ptr<httplib::Server> makeApiServer(const std::string& certificate, const std::string& key)
{
    if (certificate.empty())
        return std::make_unique<httplib::Server>();
    return std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
}

} // namespace

HttpFrontend::HttpFrontend(Router& api, Router& control, FaultInjector& faults, int threads,
                           const std::string& tlsCertificate, const std::string& tlsKey)
    : m_api(api), m_control(control), m_faults(faults), m_apiServer(makeApiServer(tlsCertificate, tlsKey)),
      m_controlServer(std::make_unique<httplib::Server>())
{
    for (httplib::Server* server : {m_apiServer.get(), m_controlServer.get()}) {
        // The library calls this to build each server's own pool, so each port has `threads`
        // workers; every request held by a hang fault occupies one of them until it is released.
        server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
        server->set_payload_max_length(kMaxBodyBytes);
        server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
            // Library-made errors (unknown path, oversized body, bad request line) get the service's error body.
            if (!res.body.empty() || res.has_header("Content-Type"))
                return;
            // The message is chosen by status: one for 413, one for 404, and one shared by every
            // other library error.
            const std::string message = res.status == 413 ? "حجم بيانات الطلب أكبر من المسموح."
                                        : res.status == 404 ? "المسار المطلوب غير موجود."
                                                            : "تعذر فهم الطلب.";
            sendJson(res, res.status, Json{{"message", message}, {"errors", Json::object()}});
        });
    }
    installApi();
    installControl();
}

HttpFrontend::~HttpFrontend() = default;

void HttpFrontend::installApi()
{
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { serveApi(req, res); };
    // Matches "/api/v1" alone or followed by any path starting with "/", but not "/api/v1x".
    const std::string pattern = std::string(kApiPrefix) + "(/.*)?";
    m_apiServer->Get(pattern, handler);
    m_apiServer->Post(pattern, handler);
    m_apiServer->Put(pattern, handler);
    m_apiServer->Patch(pattern, handler);
    m_apiServer->Delete(pattern, handler);
}

void HttpFrontend::serveApi(const httplib::Request& req, httplib::Response& res)
{
    // decide uses up one use of the matching rule even when the request is then dropped or held.
    const FaultInjector::Decision decision = m_faults.decide(req.method, req.path);
    if (decision.action == FaultInjector::Action::Close) {
        // Status 0 in the request log marks a request that got no answer.
        m_faults.record(req.method, req.target, 0);
        dropConnection(req);
        return;
    }
    if (decision.action == FaultInjector::Action::Hang) {
        m_faults.record(req.method, req.target, 0);
        // Blocks this worker until release, resume or shutdown; the connection is then dropped, so
        // a held request never gets an answer.
        m_faults.hold();
        dropConnection(req);
        return;
    }
    // sleepFor returns false only on shutdown, and the request is then dropped instead of being
    // answered.
    if (decision.delayBeforeHeadersMs > 0 && !m_faults.sleepFor(decision.delayBeforeHeadersMs)) {
        dropConnection(req);
        return;
    }

    // For Status, Html and Redirect the decision's own status, body and content type are sent;
    // Answer, Cut and Reset replace them with the route's real reply.
    int status = decision.status;
    std::string body = decision.body;
    std::string contentType = decision.contentType;
    const bool cutShort = decision.action == FaultInjector::Action::Cut ||
                          decision.action == FaultInjector::Action::Reset;
    if (decision.action == FaultInjector::Action::Answer || cutShort) {
        const ApiResponse answer = m_api.dispatch(toApiRequest(req, kApiPrefix));
        status = answer.status;
        body = answer.body.dump();
        contentType = "application/json; charset=utf-8";
    }
    m_faults.record(req.method, req.target, status);
    res.status = status;
    if (decision.action == FaultInjector::Action::Redirect)
        res.set_header("Location", decision.location);
    // HEAD requests and bodies under 2 bytes, whose half would be 0 bytes, are not cut and fall
    // through to the normal path.
    if (cutShort && req.method != "HEAD" && body.size() >= 2) {
        // The full Content-Length is announced, half of the body goes out, then the connection ends.
        const bool reset = decision.action == FaultInjector::Action::Reset;
        // The body is captured by value because the provider runs after this handler returns.
        // Example: an 11-byte body announces 11 and gets half = 5; the first call, at offset 0,
        // writes 5 bytes, and the next call, at offset 5, returns false so the library abandons
        // the response.
        res.set_content_provider(body.size(), contentType.c_str(),
                                 [body, reset, &req](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     const std::size_t half = body.size() / 2;
                                     if (offset < half) {
                                         sink.write(body.data() + offset, half - offset);
                                         return true;
                                     }
                                     if (reset)
                                         resetOnClose(req);
                                     return false;
                                 });
        return;
    }
    // The pause inside the body is skipped for HEAD and for bodies under 2 bytes, which have no
    // half to split at.
    if (decision.delayInsideBodyMs <= 0 || req.method == "HEAD" || body.size() < 2) {
        res.set_content(body, contentType.c_str());
        return;
    }
    // Half of the body, a pause, then the rest: the client has its headers but must wait for the end.
    const int pauseMs = decision.delayInsideBodyMs;
    // Example with a 10-byte body: the call at offset 0 writes bytes 0 to 4, and the call at
    // offset 5 sleeps once and then writes the remaining `length` bytes. If shutdown interrupts
    // the sleep, false ends the response with only the first half sent.
    res.set_content_provider(body.size(), contentType.c_str(),
                             [this, body, pauseMs](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 const std::size_t half = body.size() / 2;
                                 if (offset < half) {
                                     sink.write(body.data() + offset, half - offset);
                                     return true;
                                 }
                                 if (offset == half && !m_faults.sleepFor(pauseMs))
                                     return false;
                                 sink.write(body.data() + offset, length);
                                 return true;
                             });
}

void HttpFrontend::installControl()
{
    auto& s = *m_controlServer;
    s.Get("/__control/state",
          [this](const httplib::Request&, httplib::Response& res) { sendJson(res, 200, m_faults.state()); });
    s.Get("/__control/requests", [this](const httplib::Request&, httplib::Response& res) {
        sendJson(res, 200, Json{{"requests", m_faults.requests()}});
    });
    s.Delete("/__control/requests", [this](const httplib::Request&, httplib::Response& res) {
        m_faults.clearRequests();
        sendJson(res, 200, Json{{"cleared", true}});
    });
    s.Post("/__control/faults", [this](const httplib::Request& req, httplib::Response& res) {
        // Parsing with exceptions disabled gives a discarded value for malformed JSON, which is
        // answered with 422 instead of throwing out of the handler.
        const Json json = Json::parse(req.body, nullptr, false);
        FaultInjector::Rule rule;
        if (json.is_discarded()) {
            sendJson(res, 422, Json{{"message", "the body is not JSON"}});
            return;
        }
        if (const auto error = FaultInjector::parseRule(json, rule)) {
            sendJson(res, 422, Json{{"message", *error}});
            return;
        }
        sendJson(res, 201, Json{{"id", m_faults.addRule(rule)}});
    });
    s.Delete("/__control/faults", [this](const httplib::Request&, httplib::Response& res) {
        m_faults.clearRules();
        // Held requests are released as well, so requests held by the removed rules end at once.
        m_faults.releaseHeld();
        sendJson(res, 200, Json{{"cleared", true}});
    });
    // At most 9 digits keeps the id within int, so stoi cannot overflow; longer ids do not match
    // this route.
    s.Delete(R"(/__control/faults/(\d{1,9}))", [this](const httplib::Request& req, httplib::Response& res) {
        const bool removed = m_faults.removeRule(std::stoi(req.matches[1].str()));
        sendJson(res, removed ? 200 : 404, Json{{"removed", removed}});
    });
    s.Post("/__control/stop", [this](const httplib::Request& req, httplib::Response& res) {
        // An empty body, a body that is not an object, or one without a string "how" all mean
        // "hang"; any other string is rejected with 422.
        const Json json = Json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
        const std::string how = json.is_object() && json.contains("how") && json["how"].is_string()
                                    ? json["how"].get<std::string>()
                                    : "hang";
        if (how != "hang" && how != "close") {
            sendJson(res, 422, Json{{"message", "how must be hang or close"}});
            return;
        }
        m_faults.stop(how == "hang" ? FaultInjector::Action::Hang : FaultInjector::Action::Close);
        sendJson(res, 200, m_faults.state());
    });
    s.Post("/__control/resume", [this](const httplib::Request&, httplib::Response& res) {
        m_faults.resume();
        sendJson(res, 200, m_faults.state());
    });
    s.Post("/__control/release", [this](const httplib::Request&, httplib::Response& res) {
        m_faults.releaseHeld();
        sendJson(res, 200, m_faults.state());
    });
    const auto data = [this](const httplib::Request& req, httplib::Response& res) {
        // Strips "/__control/data", so "/__control/data/seed" is dispatched to the control Router
        // as "/seed"; only POST is routed here.
        const ApiResponse answer = m_control.dispatch(toApiRequest(req, "/__control/data"));
        sendJson(res, answer.status, answer.body);
    };
    s.Post("/__control/data/.*", data);
}

bool HttpFrontend::isValid() const
{
    return m_apiServer->is_valid() && m_controlServer->is_valid();
}

int HttpFrontend::bindApi(int port)
{
    // The bound port is kept because stop() needs it to find the connections accepted on this
    // server.
    m_apiPort = bind(*m_apiServer, port);
    return m_apiPort;
}

int HttpFrontend::bindControl(int port)
{
    m_controlPort = bind(*m_controlServer, port);
    return m_controlPort;
}

// With port 0 the library picks a free port and returns it, or -1 on failure; with a fixed port a
// failed bind gives -1.
int HttpFrontend::bind(httplib::Server& server, int port)
{
    // Loopback only: the demo service holds demo credentials and must never be reachable from the network.
    if (port == 0)
        return server.bind_to_any_port("127.0.0.1");
    return server.bind_to_port("127.0.0.1", port) ? port : -1;
}

void HttpFrontend::run()
{
    // The control server listens on its own thread and the API server on the caller's, so run()
    // returns only after both listen loops have ended.
    std::thread control([this] { m_controlServer->listen_after_bind(); });
    m_apiServer->listen_after_bind();
    control.join();
}

void HttpFrontend::stop()
{
    // Shutting the injector down first wakes the handlers blocked in sleepFor or hold, so they
    // drop their connections and return instead of keeping worker threads busy.
    m_faults.shutdown();
    m_apiServer->stop();
    m_controlServer->stop();
    // The library checks for a stop only between requests, so without this a client that keeps its connection
    // open (as the program does) holds the end of the service for the library's whole keep-alive time.
    endReadingOnConnections(m_apiPort, m_controlPort);
}

} // namespace talvo::demo
