#pragma once

#include "DemoService.h"

#include <chrono>
#include <string>
#include <vector>

namespace talvo::demo::test {

// Several staff members working the same warehouse at once against one demo service: confirming, preparing
// and dispatching overlapping orders and adjusting the stock of a few shared products. Loopback only; it
// stops by itself when its time is up.
class StaffLoad
{
public:
    struct Settings
    {
        int clients = 8;
        std::chrono::milliseconds duration{30000};
        // The products every client adjusts, so that adjustments really collide.
        int sharedProducts = 6;
    };

    struct Figures
    {
        int requests = 0;
        int serverErrors = 0;   // 5xx answers
        int databaseLocked = 0; // answers that mention a locked database, whatever their status
        int transportFailures = 0;
        int confirmed = 0;
        int prepared = 0;
        int ready = 0;
        int adjustments = 0; // accepted stock adjustments
        int refusedWrites = 0; // 4xx answers to writes: another member was faster, or the stock was short
        double p50Ms = 0;
        double p99Ms = 0;
        double maxMs = 0;
        std::vector<std::string> firstProblems; // up to ten, for the failure message
    };

    // Books that must balance after the load; each entry names a broken rule and how many rows break it.
    struct BookProblems
    {
        std::vector<std::string> problems;
        bool ok() const { return problems.empty(); }
    };

    explicit StaffLoad(const DemoService& demo) : m_demo(demo) {}

    // Signs the staff in (half managers, half pharmacists) and runs until the duration has passed.
    Figures run(const Settings& settings);

    // Every stock row equals the sum of its movements (opening balance included), every movement carries
    // on from the one before, and the accepted adjustments of the run are all in the ledger.
    static BookProblems checkBooks(const std::string& dbPath, int adjustmentsBefore, int acceptedAdjustments);
    static int adjustmentMovements(const std::string& dbPath);

private:
    const DemoService& m_demo;
};

} // namespace talvo::demo::test
