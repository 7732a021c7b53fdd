#pragma once

// The records of the crash-safety check, shared by its test and its 1,000-round benchmark: a writer child
// (the test program started with writerFlag) saves them endlessly until it is killed, and every body says
// which URL and which write it belongs to, so a torn or foreign record is recognised.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <random>

namespace talvo::test::crash {

inline const QString writerFlag = QStringLiteral("--crash-writer");
inline const QString token = QStringLiteral("crash-token");
constexpr int urlCount = 12;

inline QString urlFor(quint64 sequence)
{
    return QStringLiteral("https://api.example.test/api/v1/warehouse/orders?page=%1").arg(sequence % urlCount);
}

// Self-describing: the URL and sequence number up front, then filler that only the sequence determines.
inline QByteArray bodyFor(const QString& url, quint64 sequence)
{
    QByteArray body = "talvo-crash|" + url.toUtf8() + '|' + QByteArray::number(sequence) + '|';
    const qsizetype length = 512 + qsizetype((sequence * 7919) % (192 * 1024));
    qsizetype at = body.size();
    body.resize(length);
    char* out = body.data();
    // Eight letters from each draw, since the writer and the check both make every body.
    std::mt19937_64 random(sequence);
    while (at < length) {
        std::uint64_t bits = random();
        for (int i = 0; i < 8 && at < length; ++i, bits >>= 8) {
            out[at++] = char('a' + (bits & 0xff) % 26);
        }
    }
    return body;
}

// The body is one that bodyFor wrote for this URL.
inline bool isWrittenBody(const QString& url, const QByteArray& body)
{
    const QList<QByteArray> parts = body.split('|');
    if (parts.size() < 4 || parts[0] != "talvo-crash" || parts[1] != url.toUtf8()) {
        return false;
    }
    bool ok = false;
    const quint64 sequence = parts[2].toULongLong(&ok);
    return ok && urlFor(sequence) == url && body == bodyFor(url, sequence);
}

} // namespace talvo::test::crash
