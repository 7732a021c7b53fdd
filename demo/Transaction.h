#pragma once

namespace talvo::demo {

class Database;

// Commits on commit(); rolls back when left by an exception or an early return.
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

} // namespace talvo::demo
