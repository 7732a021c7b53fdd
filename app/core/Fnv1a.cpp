/*
 * Computes 64-bit FNV-1a digests, xoring each byte or whole UTF-16 unit into the value and then
 * multiplying by the prime, and formats a digest as fixed-width hex.
 */
#include "Fnv1a.h"

namespace talvo {

namespace {
constexpr std::uint64_t offsetBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t prime = 0x100000001b3ULL;
} // namespace

std::uint64_t fnv1a64(QByteArrayView bytes)
{
    std::uint64_t value = offsetBasis;
    for (const char byte : bytes) {
        value ^= static_cast<unsigned char>(byte);
        value *= prime;
    }
    return value;
}

std::uint64_t fnv1a64Utf16(QStringView text)
{
    std::uint64_t value = offsetBasis;
    for (const QChar unit : text) {
        value ^= unit.unicode();
        value *= prime;
    }
    return value;
}

QString hex16(std::uint64_t value)
{
    // Width 16, base 16, padded with '0': 255 gives "00000000000000ff".
    return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0'));
}

QString scopeHash(const QString& text)
{
    return hex16(fnv1a64(text.toUtf8()));
}

} // namespace talvo
