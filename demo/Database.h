#pragma once

#include "Statement.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace talvo::demo {

// The service's SQLite database. One connection shared by every request thread; callers serialise their work
// on mutex(), so a request sees and leaves the data in a consistent state.
class Database
{
public:
    // An empty path opens a private in-memory database.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Statement prepare(std::string_view sql);
    void exec(std::string_view sql);
    std::int64_t lastInsertId() const;
    int changes() const;
    // Returns the single integer of a one-row, one-column query, or the fallback when there is no row.
    template <typename... Values> std::int64_t scalar(std::string_view sql, const Values&... values)
    {
        Statement statement = prepare(sql);
        statement.bindAll(values...);
        return statement.step() ? statement.integer(0) : 0;
    }

    std::recursive_mutex& mutex() { return m_mutex; }
    bool isNew() const { return m_isNew; }

private:
    ::sqlite3* m_db = nullptr;
    std::recursive_mutex m_mutex;
    bool m_isNew = true;
};

} // namespace talvo::demo
