#pragma once

#include "platform/SecureStore.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

namespace talvo::test {

// An in-memory secure store whose operations can be made to fail, per kind and per key.
class FakeSecureStore : public SecureStore
{
public:
    enum class Operation { read, write, remove };

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // Arranging and checking the contents directly, never failing and never logged.
    void set(const QString& key, const QString& value) { m_values.insert(key, value); }
    std::optional<QString> value(const QString& key) const;
    bool contains(const QString& key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }

    // Every later operation of this kind on this key (an empty key: on every key) throws SecureStoreError.
    void failOn(Operation operation, const QString& key = {});
    void clearFailures() { m_failures.clear(); }

    // Operations of this kind on this key stay suspended until releaseHold(), so that a test can land another
    // operation in the middle of a sequence of them.
    void holdOn(Operation operation, const QString& key);
    void releaseHold() { m_hold.reset(); }
    bool isHolding() const { return m_holding; }

    // "read KEY", "write KEY", "remove KEY" in call order, failed calls included; values are never logged.
    const QStringList& log() const { return m_log; }
    void clearLog() { m_log.clear(); }

private:
    void record(Operation operation, const QString& key);
    QCoro::Task<void> waitIfHeld(Operation operation, QString key);

    QHash<QString, QString> m_values;
    QList<QPair<Operation, QString>> m_failures;
    QStringList m_log;
    std::optional<QPair<Operation, QString>> m_hold;
    bool m_holding = false;
};

} // namespace talvo::test
