/*
 * Runs the demo service binary as a child process and talks to it over loopback HTTP. start
 * launches it with --port 0, then reads the API and control ports from the first two lines it
 * prints. api, apiRaw, control and signIn all go through send using one of those stored ports, so
 * they reach the service only after start has succeeded. stop, kill and requestStop all act on the
 * same QProcess, and the destructor calls stop. queryTexts reads a database file directly and does
 * not use the process at all.
 */
#include "DemoService.h"

#include <httplib.h>
#include <sqlite3.h>

#include <chrono>

namespace talvo::demo::test {

std::string HttpReply::firstError() const
{
    if (!json.is_object())
        return {};
    // ordered_json keeps keys in the order they were received, so begin() is the first field the
    // service wrote, not the alphabetically first one.
    if (json.contains("errors") && json["errors"].is_object() && !json["errors"].empty()) {
        const Json& first = json["errors"].begin().value();
        // The first field's value must be a non-empty array whose first item is text; otherwise
        // the top-level message is used instead.
        if (first.is_array() && !first.empty() && first[0].is_string())
            return first[0].get<std::string>();
    }
    if (json.contains("message") && json["message"].is_string())
        return json["message"].get<std::string>();
    return {};
}

DemoService::~DemoService()
{
    // Ensures the child process does not outlive this object.
    stop();
}

bool DemoService::start(const QStringList& arguments, PasswordHashes hashes)
{
    // The caller's arguments are appended after these, so they come later on the command line.
    QStringList all{QStringLiteral("--port"), QStringLiteral("0")};
    if (hashes == PasswordHashes::cheap)
        all << QStringLiteral("--cheap-password-hashes");
    m_process.setProgram(QStringLiteral(TALVO_DEMO_SERVICE_BINARY));
    m_process.setArguments(all + arguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // stderr goes nowhere; only stdout is read, and its first two lines must be the ports.
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return false;
    QByteArray out;
    // Reads until two newlines have arrived, with up to 20 s for each read; one silent wait makes
    // start fail.
    while (out.count('\n') < 2) {
        if (!m_process.waitForReadyRead(20000))
            return false;
        out += m_process.readAllStandardOutput();
    }
    const QList<QByteArray> lines = out.split('\n');
    // For "8123\n8124\n" the split gives "8123", "8124" and "". A missing line yields an empty
    // array, which becomes port 0, so start returns false.
    m_apiPort = lines.value(0).trimmed().toInt();
    m_controlPort = lines.value(1).trimmed().toInt();
    return m_apiPort > 0 && m_controlPort > 0;
}

void DemoService::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // A graceful stop comes first; kill is used only if the process is still running 5 s later.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void DemoService::requestStop()
{
    // Does not wait; isRunning and exitedCleanly show the outcome later.
    m_process.terminate();
}

void DemoService::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

HttpReply DemoService::send(int port, const std::string& method, const std::string& target, const std::string& body,
                            const std::string& token, int timeoutMs) const
{
    httplib::Client client("127.0.0.1", port);
    const auto seconds = timeoutMs / 1000;
    // 2500 ms gives 2 s and 500000 µs for both read and write; the connection timeout stays fixed
    // at 5 s.
    const auto micros = (timeoutMs % 1000) * 1000;
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(seconds, micros);
    client.set_write_timeout(seconds, micros);
    // Every call opens its own connection.
    client.set_keep_alive(false);
    httplib::Headers headers = {{"Accept", "application/json"}};
    // With an empty token no Authorization header is sent at all.
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);

    httplib::Request request;
    request.method = method;
    request.path = target;
    request.headers = headers;
    // GET and HEAD never carry a body or a Content-Type.
    if (method != "GET" && method != "HEAD") {
        request.body = body;
        request.set_header("Content-Type", "application/json; charset=utf-8");
    }
    const auto started = std::chrono::steady_clock::now();
    const httplib::Result result = client.send(request);
    HttpReply reply;
    reply.elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (!result) {
        // status stays 0 and json stays null, so callers can tell "no answer" apart from any HTTP
        // status.
        reply.transportError = httplib::to_string(result.error());
        return reply;
    }
    reply.status = result->status;
    reply.body = result->body;
    reply.contentType = result->get_header_value("Content-Type");
    // The parse does not throw; a body that is not JSON leaves a discarded value, which is not an
    // object.
    reply.json = Json::parse(reply.body, nullptr, false);
    return reply;
}

HttpReply DemoService::api(const std::string& method, const std::string& path, const std::optional<Json>& body,
                           const std::string& token, int timeoutMs) const
{
    // With no body an empty string is sent, but POST and PUT still get the JSON Content-Type.
    return send(m_apiPort, method, "/api/v1" + path, body ? body->dump() : std::string(), token, timeoutMs);
}

HttpReply DemoService::apiRaw(const std::string& method, const std::string& path, const std::string& body,
                              const std::string& token) const
{
    return send(m_apiPort, method, "/api/v1" + path, body, token, 10000);
}

HttpReply DemoService::control(const std::string& method, const std::string& path,
                               const std::optional<Json>& body) const
{
    // Control calls never send a token and use a fixed 10 s timeout.
    return send(m_controlPort, method, "/__control" + path, body ? body->dump() : std::string(), {}, 10000);
}

std::vector<std::string> DemoService::queryTexts(const std::string& dbPath, const std::string& sql)
{
    std::vector<std::string> texts;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            // Collects only the first column of each row, in the order SQLite returns them.
            while (sqlite3_step(stmt) == SQLITE_ROW)
                texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
    }
    // Closing runs even when the open failed, because SQLite may still have allocated a handle.
    sqlite3_close(db);
    return texts;
}

std::string DemoService::signIn(const std::string& phone, const std::string& password) const
{
    const HttpReply reply =
        api("POST", "/auth/login", Json{{"phone", phone}, {"password", password}, {"device_name", "tests"}});
    // Any refusal, a transport failure (status 0) or a reply without "token" gives an empty
    // string.
    if (reply.status != 200 || !reply.json.is_object() || !reply.json.contains("token"))
        return {};
    return reply.json["token"].get<std::string>();
}

} // namespace talvo::demo::test
