/*
 * Wraps one sqlite3_stmt. The constructor prepares it, the bind overloads and step() throw
 * std::runtime_error with SQLite's message on failure, and the destructor finalizes it. Callers
 * bind, step through rows reading columns, then call reset() before binding again; run() does the
 * whole cycle for statements that yield no rows.
 */
#include "Statement.h"

#include <sqlite3.h>

#include <stdexcept>

namespace talvo::demo {

Statement::Statement(sqlite3* db, std::string_view sql) : m_db(db)
{
    // With a null tail pointer, only the first SQL statement in the text is compiled.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        throw std::runtime_error(std::string("SQL prepare failed: ") + sqlite3_errmsg(db));
}

Statement::~Statement()
{
    // sqlite3_finalize accepts a null pointer, which is what a moved-from object holds.
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    // Clears the source so that only this object finalizes the statement.
    other.m_stmt = nullptr;
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw std::runtime_error(std::string("SQL bind failed: ") + sqlite3_errmsg(m_db));
}

Statement& Statement::bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    check(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end right after this call.
    check(sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, std::nullptr_t)
{
    check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other result code, such as a constraint violation, throws with the connection's latest
    // error text.
    throw std::runtime_error(std::string("SQL step failed: ") + sqlite3_errmsg(m_db));
}

void Statement::run()
{
    while (step()) {
    }
    reset();
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // Clearing sets every parameter back to NULL, so values from the previous run do not carry
    // over.
    sqlite3_clear_bindings(m_stmt);
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

std::string Statement::text(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // A NULL column gives a null pointer and thus empty text. The explicit byte count keeps
    // embedded zero bytes. Columns count from 0, unlike bind parameters, which count from 1.
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

std::optional<std::string> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::optional<std::int64_t> Statement::optionalInteger(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return integer(column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

} // namespace talvo::demo
