/*
 * Turns command-line words into ServiceOptions and supplies the help text. parse() walks the
 * arguments once and writes each recognised flag into out as it meets it. It returns the first
 * error text it finds, so out may already hold earlier values when an error comes back. number()
 * and isVersion() do the value checks.
 */
#include "ServiceOptions.h"

#include <regex>

namespace talvo::demo {

namespace {

// Accepts only one to nine plain ASCII digits, so signs, spaces and empty text are refused and
// std::stoi cannot overflow an int. Leading zeros pass, so "0080" gives 80. The value must then
// lie within [min, max]; for example, "65536" fails against max 65535.
std::optional<int> number(const std::string& text, int min, int max)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

bool isVersion(const std::string& text)
{
    // Accepts one to four dot-separated parts of one to four digits each: 2.5.0 and 10 pass, v2.5
    // and 2.5.0-rc fail. The regex is compiled once, on first use.
    static const std::regex pattern(R"(^\d{1,4}(\.\d{1,4}){0,3}$)");
    return std::regex_match(text, pattern);
}

} // namespace

std::string ServiceOptions::usage()
{
    return R"(Usage: talvo_demo_service [options]

The demo REST service for the Talvo warehouse client, on 127.0.0.1 only. It prints the API port on the first
line of standard output and the fault-injection control port on the second.

  --port N             API port (default 8080; 0 picks a free port)
  --control-port N     control port (default 0: a free port)
  --db PATH            SQLite database file, created and seeded when new (default: in memory, seeded at start)
  --reset              erase the database file and seed it again
  --seed-scale N       multiply the business data by N (default 1)
  --threads N          request threads (default 32)
  --tls-cert FILE      serve the API over HTTPS with this PEM certificate (chain) ...
  --tls-key FILE       ... and this PEM private key; the control port stays plain HTTP
  --latest-version V   newest client version announced by /mobile/app-version (default 2.5.0)
  --latest-build N     build number of that version (default 30)
  --min-version V      oldest client version still allowed (default 2.0.0)
  --force-update       announce every available update as mandatory
  --update-url URL     where the update is downloaded
  --release-notes TEXT text of the update dialog
  --no-version-policy  answer "configured": false
  --cheap-password-hashes
                       hash passwords at the lowest argon2id cost: a start and a sign-in take milliseconds
                       (for test programs that start the service often; never for a service people use)
  --print-accounts     print the demo accounts as JSON and exit
  --help               show this text
)";
}

std::optional<std::string> ServiceOptions::parse(const std::vector<std::string>& arguments, ServiceOptions& out)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Consumes the next argument by advancing i, so the loop then skips it. At the end of the
        // list it yields nullopt and the option reports its error. Whatever follows is taken as
        // the value, even text beginning with two dashes.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        // Options may repeat; a later occurrence overwrites the earlier value.
        if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--reset") {
            out.reset = true;
        } else if (arg == "--print-accounts") {
            out.printAccounts = true;
        } else if (arg == "--cheap-password-hashes") {
            out.cheapPasswordHashes = true;
        } else if (arg == "--force-update") {
            out.version.forceUpdate = true;
        } else if (arg == "--no-version-policy") {
            out.version.configured = false;
        } else if (arg == "--port" || arg == "--control-port") {
            const auto v = value();
            // The range includes 0, which the usage text describes as choosing a free port.
            const auto port = v ? number(*v, 0, 65535) : std::nullopt;
            if (!port)
                return arg + " needs a port number from 0 to 65535";
            (arg == "--port" ? out.port : out.controlPort) = *port;
        } else if (arg == "--seed-scale") {
            const auto v = value();
            const auto scale = v ? number(*v, 1, 1000) : std::nullopt;
            if (!scale)
                return "--seed-scale needs a number from 1 to 1000";
            out.seedScale = *scale;
        } else if (arg == "--threads") {
            const auto v = value();
            const auto threads = v ? number(*v, 2, 512) : std::nullopt;
            if (!threads)
                return "--threads needs a number from 2 to 512";
            out.threads = *threads;
        } else if (arg == "--latest-build") {
            const auto v = value();
            // 100000000 has nine digits, within number()'s length limit.
            const auto build = v ? number(*v, 0, 100000000) : std::nullopt;
            if (!build)
                return "--latest-build needs a whole number";
            out.version.latestBuild = *build;
        } else if (arg == "--latest-version" || arg == "--min-version") {
            const auto v = value();
            if (!v || !isVersion(*v))
                return arg + " needs a version such as 2.5.0";
            (arg == "--latest-version" ? out.version.latestVersion : out.version.minimumVersion) = *v;
        } else if (arg == "--tls-cert" || arg == "--tls-key") {
            const auto v = value();
            if (!v || v->empty())
                return arg + " needs a file";
            (arg == "--tls-cert" ? out.tlsCertificate : out.tlsKey) = *v;
        } else if (arg == "--db" || arg == "--update-url" || arg == "--release-notes") {
            const auto v = value();
            if (!v || v->empty())
                return arg + " needs a value";
            if (arg == "--db")
                out.databasePath = *v;
            else if (arg == "--update-url")
                out.version.updateUrl = *v;
            else
                out.version.releaseNotes = *v;
        } else {
            // An unknown option stops parsing; out keeps whatever earlier arguments set.
            return "unknown option " + arg;
        }
    }
    // Checked after the loop so the pair may come in either order; exactly one of the two being
    // set is the error.
    if (out.tlsCertificate.empty() != out.tlsKey.empty())
        return "--tls-cert and --tls-key go together";
    return std::nullopt;
}

} // namespace talvo::demo
