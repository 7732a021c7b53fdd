#pragma once

#include "service/PageInfo.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace talvo {

// The warehouse's statement as its page shows and prints it: amounts are the text form of the service's JSON
// values followed by " د.ع", never rounded or grouped.
struct FinanceStatement
{
    struct Entry
    {
        QString title;
        QString documentNumber;
        QString balanceAfter;
        // Empty when the service gave none.
        QString id;
    };

    QString balance;
    QList<Entry> entries;
    // Where the entries read so far stand among the service's pages.
    PageInfo entriesPage;

    // Raises JsonTypeError when "summary" or "entries" is present but not an object, "data" is not a list, or
    // an entry is not an object.
    static FinanceStatement parse(const nlohmann::ordered_json& answer);
    // The entries of a later page, read by the same rules; the balance is that of the first page.
    static QList<Entry> parseEntries(const nlohmann::ordered_json& answer);
    // What one answer says of the whole statement as it stood when read: its balance and its number of entries.
    // Two pages whose snapshots differ were read around a change (the same snapshot does not prove there was none).
    static QString snapshotOf(const nlohmann::ordered_json& answer);
    // The value's text form (0 when absent or null) and the currency suffix.
    static QString amount(const nlohmann::ordered_json& object, std::string_view key);
};

} // namespace talvo
