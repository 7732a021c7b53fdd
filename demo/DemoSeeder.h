#pragma once

#include "ApiTypes.h"

#include <cstdint>

namespace talvo::demo {

class Database;

// Creates the schema and fills a new database with deterministic Arabic demo data. The fixed pseudo-random
// seed makes every run produce the same rows; only the times follow the clock, so "today" stays today.
class DemoSeeder
{
public:
    explicit DemoSeeder(Database& db);

    void createSchema();
    // Scale 1 is the everyday data set; larger scales multiply the business data for performance work.
    void seed(int scale);

    // The demo accounts as printed by --print-accounts: phone, password, role and what each one shows.
    static Json accounts();

private:
    Database& m_db;
};

} // namespace talvo::demo
