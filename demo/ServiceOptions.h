#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talvo::demo {

// The app-version policy the service announces to clients of the app key "warehouse".
struct VersionPolicy
{
    bool configured = true;
    std::string latestVersion = "2.5.0";
    int latestBuild = 30;
    std::string minimumVersion = "2.0.0";
    bool forceUpdate = false;
    std::string updateUrl = "https://talvo-pharma.example/downloads/warehouse";
    std::string releaseNotes;
};

// The command line of talvo_demo_service.
struct ServiceOptions
{
    int port = 8080;
    int controlPort = 0;
    std::string databasePath; // empty: a private in-memory database, seeded at every start
    bool reset = false;
    int seedScale = 1;
    int threads = 32;
    // Both set: the API port speaks HTTPS with this certificate and key (PEM files).
    std::string tlsCertificate;
    std::string tlsKey;
    bool printAccounts = false;
    // Password hashes at libsodium's lowest argon2id cost, for test programs that start the service often.
    bool cheapPasswordHashes = false;
    bool help = false;
    VersionPolicy version;

    // Parses the arguments after the program name; an error text when they are wrong.
    static std::optional<std::string> parse(const std::vector<std::string>& arguments, ServiceOptions& out);
    static std::string usage();
};

} // namespace talvo::demo
