#pragma once

#include <nlohmann/json.hpp>

#include <QProcess>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace talvo::demo::test {

using Json = nlohmann::ordered_json;

struct HttpReply
{
    int status = 0;             // 0 when no answer arrived
    std::string transportError; // empty when an answer arrived
    std::string body;
    std::string contentType;
    Json json; // discarded when the body is not JSON
    double elapsedMs = 0;

    bool answered() const { return transportError.empty(); }
    // The first message of the error convention, as the client would show it.
    std::string firstError() const;
};

// One running talvo_demo_service process on free loopback ports, and a plain HTTP client for it.
class DemoService
{
public:
    DemoService() = default;
    ~DemoService();
    DemoService(const DemoService&) = delete;
    DemoService& operator=(const DemoService&) = delete;

    // How the service hashes passwords: the cheap hashes take a small part of the standard ones' CPU at every start
    // and sign-in; only the tests of the hashing itself need the standard ones.
    enum class PasswordHashes { cheap, standard };

    // Starts the binary with --port 0 and the given arguments; false when it did not print its two ports.
    bool start(const QStringList& arguments = {}, PasswordHashes hashes = PasswordHashes::cheap);
    void stop();
    // Ends the process at once (SIGKILL), as a crash would: its port refuses connections from then on.
    void kill();
    // Asks the process to stop (SIGTERM), as Ctrl+C would, and returns at once.
    void requestStop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // Once it has ended: true when it ended by itself with status 0, not by a signal.
    bool exitedCleanly() const { return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0; }

    int apiPort() const { return m_apiPort; }
    int controlPort() const { return m_controlPort; }

    // path is below /api/v1 and may carry a query ("/warehouse/orders?status=submitted").
    HttpReply api(const std::string& method, const std::string& path, const std::optional<Json>& body = std::nullopt,
                  const std::string& token = {}, int timeoutMs = 10000) const;
    // Sends bytes as they are, for malformed bodies.
    HttpReply apiRaw(const std::string& method, const std::string& path, const std::string& body,
                     const std::string& token = {}) const;
    HttpReply control(const std::string& method, const std::string& path,
                      const std::optional<Json>& body = std::nullopt) const;
    // Signs in and returns the token, or an empty text.
    std::string signIn(const std::string& phone, const std::string& password) const;

    // The first column of every row of a query on a service's database file, read-only.
    static std::vector<std::string> queryTexts(const std::string& dbPath, const std::string& sql);

    static constexpr const char* kManagerPhone = "07701234567";
    static constexpr const char* kManagerPassword = "Rafidain@2025";

private:
    HttpReply send(int port, const std::string& method, const std::string& target, const std::string& body,
                   const std::string& token, int timeoutMs) const;

    QProcess m_process;
    int m_apiPort = 0;
    int m_controlPort = 0;
};

} // namespace talvo::demo::test
