#pragma once

#include <QString>

#include <array>
#include <cstddef>

namespace talvo {

// One code as the service sends it, and the Arabic words the screens show for it.
struct CodeWords
{
    const QString& code;
    QString words;
};

// The words of a known code, compared exactly (case-sensitive); any other code, the empty one included, as
// received.
template <std::size_t N>
QString wordsFor(const std::array<CodeWords, N>& table, const QString& code)
{
    for (const CodeWords& row : table) {
        if (row.code == code) {
            return row.words;
        }
    }
    return code;
}

} // namespace talvo
