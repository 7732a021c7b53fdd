/*
 * Runs the demo service. It parses the options, blocks the stop signals and opens the database,
 * seeding it when it is new. It then builds two routers, the API one with every feature handler's
 * routes and a control one, and binds both through one frontend. It prints the two ports and
 * serves until SIGINT or SIGTERM arrives. Bad options exit with 2, failures while starting or
 * serving with 1, and a normal stop with 0.
 */
#include "AccountsApi.h"
#include "CommerceApi.h"
#include "ControlApi.h"
#include "Credentials.h"
#include "Database.h"
#include "DemoSeeder.h"
#include "FaultInjector.h"
#include "HttpFrontend.h"
#include "InventoryApi.h"
#include "OrdersApi.h"
#include "PlatformApi.h"
#include "ReturnsApi.h"
#include "Router.h"
#include "ServiceOptions.h"
#include "TeamApi.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <thread>

using namespace talvo::demo;

namespace {

// Removes the database file and the -wal and -shm files beside it; the error_code overload keeps a
// missing file from throwing.
void removeDatabase(const std::string& path)
{
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path + suffix, ec);
}

} // namespace

int main(int argc, char** argv)
{
    ServiceOptions options;
    // parse returns an error text only when the options are unusable; the usage text follows it
    // and the exit code is 2.
    if (const auto error = ServiceOptions::parse(std::vector<std::string>(argv + 1, argv + argc), options)) {
        std::cerr << "talvo_demo_service: " << *error << "\n\n" << ServiceOptions::usage();
        return 2;
    }
    if (options.help) {
        std::cout << ServiceOptions::usage();
        return 0;
    }
    if (options.printAccounts) {
        std::cout << DemoSeeder::accounts().dump(2) << std::endl;
        return 0;
    }

    // Signals are taken by one waiting thread, so request threads never see them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before any thread is started, so every thread created later inherits the mask and
    // only sigwait receives these signals.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a peer that has closed its socket then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        Credentials::initialise();
        if (options.cheapPasswordHashes)
            Credentials::setHashCost(Credentials::HashCost::lowest);
        // An empty path means an in-memory database, so there is no file to remove.
        if (options.reset && !options.databasePath.empty())
            removeDatabase(options.databasePath);
        Database db(options.databasePath);
        DemoSeeder seeder(db);
        // Read before createSchema, which runs on every start; only a database that is new gets
        // seeded.
        const bool seed = db.isNew();
        seeder.createSchema();
        if (seed)
            seeder.seed(options.seedScale);

        Router api(db);
        AccountsApi accounts(db);
        OrdersApi orders(db);
        InventoryApi inventory(db);
        ReturnsApi returns(db);
        CommerceApi commerce(db);
        TeamApi team(db);
        PlatformApi platform(db, options.version);
        accounts.registerRoutes(api);
        orders.registerRoutes(api);
        inventory.registerRoutes(api);
        returns.registerRoutes(api);
        commerce.registerRoutes(api);
        team.registerRoutes(api);
        platform.registerRoutes(api);

        Router control(db);
        ControlApi controlApi(db);
        controlApi.registerRoutes(control);

        FaultInjector faults;
        HttpFrontend frontend(api, control, faults, options.threads, options.tlsCertificate, options.tlsKey);
        if (!frontend.isValid()) {
            std::cerr << "talvo_demo_service: cannot load the TLS certificate or key\n";
            return 1;
        }
        // A negative result means the bind failed.
        const int apiPort = frontend.bindApi(options.port);
        if (apiPort < 0) {
            std::cerr << "talvo_demo_service: cannot listen on 127.0.0.1:" << options.port << '\n';
            return 1;
        }
        const int controlPort = frontend.bindControl(options.controlPort);
        if (controlPort < 0) {
            std::cerr << "talvo_demo_service: cannot listen on 127.0.0.1:" << options.controlPort << '\n';
            return 1;
        }
        // Callers read these two lines to find the service; nothing else goes to standard output.
        std::cout << apiPort << '\n' << controlPort << std::endl;
        std::cerr << "talvo_demo_service: API on " << (options.tlsCertificate.empty() ? "http" : "https")
                  << "://127.0.0.1:" << apiPort
                  << "/api/v1, control on http://127.0.0.1:" << controlPort << "/__control, database "
                  << (options.databasePath.empty() ? std::string("in memory") : options.databasePath) << '\n';

        // The signal set is captured by value and the frontend by reference; sigwait blocks until
        // SIGINT or SIGTERM arrives, and the thread then asks the frontend to stop.
        std::thread signalWaiter([&frontend, signals] {
            int received = 0;
            sigwait(&signals, &received);
            frontend.stop();
        });
        signalWaiter.detach();
        // Serves on this thread.
        frontend.run();
    } catch (const std::exception& e) {
        std::cerr << "talvo_demo_service: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
