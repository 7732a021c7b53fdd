#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace talvo::demo {

class FaultInjector;
class Router;

// The HTTP side of the service, and the only place that knows cpp-httplib: the API under /api/v1 on one
// loopback port, with the faults of the FaultInjector applied, and the control API on a second loopback port.
class HttpFrontend
{
public:
    // With a certificate and key (PEM files) the API port speaks HTTPS; the control port is always plain HTTP.
    HttpFrontend(Router& api, Router& control, FaultInjector& faults, int threads,
                 const std::string& tlsCertificate = {}, const std::string& tlsKey = {});
    ~HttpFrontend();

    // Bind to 127.0.0.1; port 0 picks a free port. Return the bound port, or -1.
    int bindApi(int port);
    int bindControl(int port);
    // False when the certificate or key given to the constructor could not be loaded.
    bool isValid() const;
    // Serves both ports until stop().
    void run();
    // Stops listening and ends the connections still open, idle keep-alive ones and unfinished requests included,
    // so that run() returns without waiting for clients to close them or for their idle time to run out.
    void stop();

private:
    void installApi();
    void installControl();
    void serveApi(const httplib::Request& req, httplib::Response& res);
    static int bind(httplib::Server& server, int port);

    Router& m_api;
    Router& m_control;
    FaultInjector& m_faults;
    std::unique_ptr<httplib::Server> m_apiServer;
    std::unique_ptr<httplib::Server> m_controlServer;
    std::atomic<int> m_apiPort{-1};
    std::atomic<int> m_controlPort{-1};
};

} // namespace talvo::demo
