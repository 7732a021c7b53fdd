#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace talvo {

// 64-bit FNV-1a over bytes (cache scope and entry names).
std::uint64_t fnv1a64(QByteArrayView bytes);
// 64-bit FNV-1a over UTF-16 code units, each unit folded in whole (access-context fingerprint).
std::uint64_t fnv1a64Utf16(QStringView text);
// 16 lower-case hexadecimal digits, zero-padded.
QString hex16(std::uint64_t value);
// The digest of the UTF-8 bytes of a text as 16 hexadecimal digits.
QString scopeHash(const QString& text);

} // namespace talvo
