/*
 * Opens the single SQLite connection and configures it, then passes SQL through to Statement and
 * sqlite3_exec and exposes the connection's row counters. The constructor decides whether the
 * database is new before opening it, because opening with SQLITE_OPEN_CREATE creates the file.
 * exec throws with SQLite's message on any failure.
 */
#include "Database.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

namespace talvo::demo {

Database::Database(const std::string& path)
{
    const std::string target = path.empty() ? std::string(":memory:") : path;
    if (!path.empty()) {
        std::error_code ec;
        // A missing or zero-length file counts as new. The error_code overloads report filesystem
        // errors through ec instead of throwing.
        m_isNew = !std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0;
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(target.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // Opening can fail before a handle exists. In that case m_db stays null, and sqlite3_close
        // accepts null.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open database " + target + ": " + message);
    }
    sqlite3_busy_timeout(m_db, 5000);
    // WAL is set only for files, because a ":memory:" database cannot use it.
    if (!path.empty())
        exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA foreign_keys=ON");
    exec("PRAGMA synchronous=NORMAL");
}

Database::~Database()
{
    sqlite3_close(m_db);
}

Statement Database::prepare(std::string_view sql)
{
    return Statement(m_db, sql);
}

void Database::exec(std::string_view sql)
{
    char* error = nullptr;
    const std::string text(sql);
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("SQL failed: " + message);
    }
}

std::int64_t Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

} // namespace talvo::demo
