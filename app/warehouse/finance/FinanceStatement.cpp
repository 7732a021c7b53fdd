/*
 * Turns the statement answer into the text its page shows. amount reads a value's raw JSON text,
 * keeps it left-to-right and adds the currency. parse takes the balance from "summary" and both
 * the entries and the page position from "entries". parseEntries reads later pages by the same
 * rules. snapshotOf joins two raw values so that pages read at different times can be compared.
 */
#include "FinanceStatement.h"

#include "service/JsonRules.h"
#include "service/JsonTypeError.h"
#include "ui/Bidi.h"

namespace talvo {

QString FinanceStatement::amount(const nlohmann::ordered_json& object, std::string_view key)
{
    // A minus sign in a right-to-left line would stand after the digits ("4-"); the mark keeps it in front.
    return ui::Bidi::leftToRight(jsonText(object, key, QStringLiteral("0"))) + QStringLiteral(" د.ع");
}

FinanceStatement FinanceStatement::parse(const nlohmann::ordered_json& answer)
{
    FinanceStatement statement;
    // A missing summary or balance shows as "0 د.ع".
    statement.balance = amount(jsonObject(answer, "summary"), "balance");
    statement.entries = parseEntries(answer);
    statement.entriesPage = PageInfo::parse(jsonObject(answer, "entries"));
    return statement;
}

QString FinanceStatement::snapshotOf(const nlohmann::ordered_json& answer)
{
    // The text forms as received: "1500.00" and "1500" are two answers, as the page shows them.
    return jsonText(jsonObject(answer, "summary"), "balance", QString()) + QLatin1Char('|') +
           jsonText(jsonObject(answer, "entries"), "total", QString());
}

QList<FinanceStatement::Entry> FinanceStatement::parseEntries(const nlohmann::ordered_json& answer)
{
    QList<Entry> entries;
    for (const auto& entry : jsonList(jsonObject(answer, "entries"), "data")) {
        if (!entry.is_object()) {
            throw JsonTypeError(QStringLiteral("a statement entry is not an object"));
        }
        Entry shown;
        // The title falls back from description_ar to entry_type, and then to a fixed word.
        std::optional<QString> title = jsonText(entry, "description_ar");
        if (!title) {
            title = jsonText(entry, "entry_type");
        }
        shown.title = title.value_or(QStringLiteral("قيد"));
        shown.documentNumber = jsonText(entry, "document_number", QStringLiteral("—"));
        shown.balanceAfter = amount(entry, "balance_after_iqd");
        // An empty default rather than none, so every entry carries an id string.
        shown.id = jsonText(entry, "id", QString());
        entries.append(shown);
    }
    return entries;
}

} // namespace talvo
