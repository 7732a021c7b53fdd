#pragma once

#include "ApiTypes.h"

#include <string>

namespace talvo::demo {

class Statement;

// JSON forms of rows that several endpoints share, read from a statement whose columns start at a given index
// in the order of the matching column list.
class RowJson
{
public:
    // Columns of a catalogue product under the alias p.
    static const char* productColumns();
    static constexpr int kProductColumnCount = 10;
    static Json product(const Statement& row, int first);

    // Columns of a warehouse stock row under the alias wp, followed by productColumns().
    static const char* stockColumns();
    static constexpr int kStockColumnCount = 14;
    static Json stock(const Statement& row, int first);

    static Json optionalText(const Statement& row, int column);
    static Json optionalInteger(const Statement& row, int column);
};

} // namespace talvo::demo
