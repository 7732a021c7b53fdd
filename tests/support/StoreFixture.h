#pragma once

#include "core/Clock.h"
#include "core/Fnv1a.h"
#include "offline/OfflineCacheStore.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace talvo::test {

// The token the fake secure store answers, and whether it answers only after a trip through the event loop
// (as the real one does over D-Bus).
struct TokenHolder
{
    std::optional<QString> token = QStringLiteral("token-a");
    bool slow = false;
    int delayMs = 5;
};

inline QCoro::Task<std::optional<QString>> answerToken(std::optional<QString> token, bool slow, int delayMs)
{
    if (slow) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    }
    co_return token;
}

inline ScopeKeySource tokenSourceOf(std::shared_ptr<TokenHolder> holder)
{
    return [holder]() { return answerToken(holder->token, holder->slow, holder->delayMs); };
}

// Wall-clock "now" rounded to milliseconds, so file times set from it compare exactly.
inline UtcTime nowMillis()
{
    return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

// Names computed here from the documented rule, independently of the store.
inline QString scopeHashOfToken(const QString& token)
{
    return scopeHash(QStringLiteral("warehouse|") + token);
}

inline QString recordPathOf(const QString& dir, const QString& token, const QString& url)
{
    return dir + QStringLiteral("/warehouse_") +
           scopeHash(QStringLiteral("warehouse|") + scopeHashOfToken(token) + QLatin1Char('|') + url) +
           QStringLiteral(".json");
}

inline bool writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readRaw(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace talvo::test
