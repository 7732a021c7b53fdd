/*
 * Backs read, write and remove with an in-memory hash. Each operation first goes through record(),
 * which logs it and throws any injected failure, then through waitIfHeld(), which suspends it
 * while it matches the single hold, and only then touches the values. A failing operation
 * therefore never waits and never changes the stored values. holdOn() keeps one hold at a time,
 * and a later call replaces the earlier one.
 */
#include "FakeSecureStore.h"

#include "platform/SecureStoreError.h"

#include <QCoroTimer>

namespace talvo::test {

namespace {

QString nameOf(FakeSecureStore::Operation operation)
{
    switch (operation) {
    case FakeSecureStore::Operation::read:
        return QStringLiteral("read");
    case FakeSecureStore::Operation::write:
        return QStringLiteral("write");
    case FakeSecureStore::Operation::remove:
        return QStringLiteral("remove");
    }
    // Reached only for a value outside the enum; it logs an empty name.
    return {};
}

} // namespace

QCoro::Task<std::optional<QString>> FakeSecureStore::read(QString key)
{
    record(Operation::read, key);
    co_await waitIfHeld(Operation::read, key);
    co_return value(key);
}

QCoro::Task<void> FakeSecureStore::write(QString key, QString value)
{
    record(Operation::write, key);
    co_await waitIfHeld(Operation::write, key);
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<void> FakeSecureStore::remove(QString key)
{
    record(Operation::remove, key);
    co_await waitIfHeld(Operation::remove, key);
    m_values.remove(key);
    co_return;
}

std::optional<QString> FakeSecureStore::value(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void FakeSecureStore::failOn(Operation operation, const QString& key)
{
    m_failures.append({operation, key});
}

void FakeSecureStore::holdOn(Operation operation, const QString& key)
{
    m_hold = QPair<Operation, QString>(operation, key);
}

QCoro::Task<void> FakeSecureStore::waitIfHeld(Operation operation, QString key)
{
    // Exact comparison: unlike failOn, holding with an empty key matches only the empty key.
    if (!m_hold || m_hold->first != operation || m_hold->second != key) {
        co_return;
    }
    m_holding = true;
    // Polled every 5 ms because releaseHold() only resets the hold; the waiting coroutine resumes
    // on the next poll after release. m_holding stays true meanwhile, for isHolding().
    while (m_hold) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    m_holding = false;
}

void FakeSecureStore::record(Operation operation, const QString& key)
{
    m_log.append(nameOf(operation) + u' ' + key);
    // The log line is written before any throw, so failed calls appear in log(); the first
    // matching entry throws, and an empty failing key matches every key.
    for (const auto& [failing, failingKey] : std::as_const(m_failures)) {
        if (failing == operation && (failingKey.isEmpty() || failingKey == key)) {
            throw SecureStoreError(key, QStringLiteral("injected failure"));
        }
    }
}

} // namespace talvo::test
