#pragma once

#include <QByteArrayView>

namespace talvo {

// Deepest nesting of arrays and objects accepted in a JSON document from outside (an answer, a file on disk).
// Parsing itself copes with any depth, but copying, printing and destroying a parsed value recurse once per
// level, so a small hostile document nested a hundred thousand deep would exhaust the stack afterwards.
inline constexpr int maximumJsonDepth = 256;

// True when no array or object in text nests deeper than limit; brackets inside strings do not count.
// Says nothing about whether the text is valid JSON.
bool jsonNestingWithin(QByteArrayView text, int limit = maximumJsonDepth);

} // namespace talvo
