/*
 * Implements the stocktake sheet's rules and its saved form. Counting keeps one line per product
 * id. Posting then moves each line through several steps: recheck (fresh service quantities), the
 * user's decisions on stock that moved, nextToPost and adjustmentFor, and the mark calls that move
 * the line between pending, sent, confirmed, failed and unknown. toJson and fromJson write and
 * read the whole sheet, each line's state included, so a reopened sheet carries on where it
 * stopped, and recoverAfterRestart then turns sent lines into unknown ones. The
 * anonymous-namespace helpers map post states to and from their stored names and convert text
 * between QString and JSON strings.
 */
#include "StocktakeSheet.h"

#include "core/IsoTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

namespace talvo {

namespace {

using Json = nlohmann::ordered_json;

// Written into every saved sheet; fromJson refuses a file whose schema_version differs, so a
// change to the stored fields has to raise it.
constexpr int schemaVersion = 1;
// The failure text a line gets when recheck finds its product missing from the freshly read
// quantities.
const QString goneMessage = QStringLiteral("المادة لم تعد في مخزون المذخر.");

// Gives the stored name of each state; the return after the switch is reached only for a value
// outside the enum.
const char* stateName(StocktakeSheet::PostState state)
{
    switch (state) {
    case StocktakeSheet::PostState::pending:
        return "pending";
    case StocktakeSheet::PostState::sent:
        return "sent";
    case StocktakeSheet::PostState::confirmed:
        return "confirmed";
    case StocktakeSheet::PostState::failed:
        return "failed";
    case StocktakeSheet::PostState::unknown:
        return "unknown";
    }
    return "pending";
}

// Reverses stateName by trying each state in turn; an unrecognised name gives nullopt, which makes
// fromJson reject the whole file.
std::optional<StocktakeSheet::PostState> stateFrom(const std::string& name)
{
    using S = StocktakeSheet::PostState;
    for (S state : {S::pending, S::sent, S::confirmed, S::failed, S::unknown}) {
        if (name == stateName(state)) {
            return state;
        }
    }
    return std::nullopt;
}

// Null, empty or all-whitespace input gives nullopt; anything else comes back trimmed, e.g. "  A1
// " gives "A1".
std::optional<QString> nonBlank(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text->trimmed();
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Null, numbers and any other non-string value read as an empty QString instead of throwing.
QString text(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

} // namespace

StocktakeSheet::StocktakeSheet(qint64 warehouseId, qint64 userId, UtcTime startedAt, CountMode mode)
    : m_warehouseId(warehouseId), m_userId(userId), m_startedAt(startedAt), m_mode(mode)
{
}

QString StocktakeSheet::title() const
{
    // The start time is stored in UTC and shown here in the machine's local zone, so the same
    // sheet can carry a different title on a machine in another zone.
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(m_startedAt.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toLocalTime();
    return QStringLiteral("جرد المخزون ") + local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Linear search; count adds a line only when none exists for the id, so the first match is the
// only one.
std::optional<qsizetype> StocktakeSheet::lineOf(qint64 productId) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].productId == productId) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<QString> StocktakeSheet::codeOf(const WarehouseProduct& product)
{
    // The order the order screen matches a line's product in, so a code that marks a line there finds the same
    // product here.
    for (const std::optional<QString>& code : {product.barcode, product.productSku, product.sku}) {
        // The first non-blank code wins: a barcode of "  " with a product SKU of "A1" gives "A1".
        if (std::optional<QString> text = nonBlank(code)) {
            return text;
        }
    }
    return std::nullopt;
}

std::optional<qsizetype> StocktakeSheet::match(const QList<WarehouseProduct>& products, const QString& code)
{
    for (qsizetype i = 0; i < products.size(); ++i) {
        // Exact comparison with no trimming, so a code with surrounding spaces matches nothing; a
        // product with no code gives nullopt, which never equals a QString.
        if (codeOf(products[i]) == code) {
            return i;
        }
    }
    return std::nullopt;
}

StocktakeSheet::CountResult StocktakeSheet::count(const WarehouseProduct& product, qint64 quantity)
{
    // Refused before anything changes, so the sheet is untouched.
    if (quantity < 0) {
        return CountResult::invalidQuantity;
    }
    const std::optional<qsizetype> existing = lineOf(product.id);
    // On the first count, system and base quantity both take the service's figure at this moment,
    // so the difference starts as counted minus that stock.
    if (!existing) {
        Line line;
        line.productId = product.id;
        line.name = product.name;
        line.code = codeOf(product).value_or(QString());
        line.systemQuantity = product.stockQuantity;
        line.baseQuantity = product.stockQuantity;
        line.counted = quantity;
        m_lines.append(std::move(line));
        return CountResult::counted;
    }
    Line& line = m_lines[*existing];
    // Sent, confirmed and unknown lines are frozen, because recounting would change the difference
    // of an adjustment that already went out.
    if (line.isPosted()) {
        return CountResult::alreadyPosted;
    }
    // With counted 5 and a new count of 3, add mode gives 8 and replace mode gives 3; both stock
    // figures are refreshed from product, so the difference is taken against today's stock.
    line.counted = m_mode == CountMode::add ? line.counted + quantity : quantity;
    line.systemQuantity = product.stockQuantity;
    line.baseQuantity = product.stockQuantity;
    // A new count is checked against the service afresh before it is posted.
    line.currentQuantity.reset();
    // A failed line that is counted again becomes pending, with its failure message cleared.
    line.state = PostState::pending;
    line.failure.clear();
    return CountResult::counted;
}

std::optional<qint64> StocktakeSheet::shownSystemQuantity(qint64 productId) const
{
    if (const std::optional<qsizetype> line = lineOf(productId)) {
        return m_lines[*line].systemQuantity;
    }
    return std::nullopt;
}

void StocktakeSheet::noteUnmatched(const QString& code)
{
    if (!m_unmatched.contains(code)) {
        m_unmatched.append(code);
    }
}

// Sorts indexes rather than the lines themselves, so the indexes stay valid for the per-line
// calls. With differences -7, 3 and 7, both sevens come first in name order, then the 3.
QList<qsizetype> StocktakeSheet::byDifference() const
{
    QList<qsizetype> order;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        order.append(i);
    }
    std::stable_sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) {
        const qint64 da = std::llabs(m_lines[a].difference());
        const qint64 db = std::llabs(m_lines[b].difference());
        if (da != db) {
            return da > db;
        }
        return m_lines[a].name.localeAwareCompare(m_lines[b].name) < 0;
    });
    return order;
}

void StocktakeSheet::recheck(const QHash<qint64, qint64>& current)
{
    for (Line& line : m_lines) {
        // Only pending lines are read again; a failed line must first pass through retryFailed.
        if (line.state != PostState::pending) {
            continue;
        }
        const auto found = current.constFind(line.productId);
        // A missing product fails the line with goneMessage; with its current quantity reset,
        // nextToPost passes it by.
        if (found == current.constEnd()) {
            line.currentQuantity.reset();
            line.state = PostState::failed;
            line.failure = goneMessage;
            continue;
        }
        // If this differs from baseQuantity, changedSinceCount becomes true and holds the line
        // until acceptCurrent or a skip.
        line.currentQuantity = *found;
    }
}

QList<qsizetype> StocktakeSheet::linesNeedingDecision() const
{
    QList<qsizetype> open;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        // Skipped lines need no decision.
        if (line.state == PostState::pending && !line.skipped && line.changedSinceCount()) {
            open.append(i);
        }
    }
    return open;
}

void StocktakeSheet::acceptCurrent(qsizetype line)
{
    Line& l = m_lines[line];
    // Moving the base to the re-read figure clears changedSinceCount and re-derives the
    // difference: counted 10, base 12, re-read 11 gives -1. A line that is not pending, or was
    // never rechecked, is left alone.
    if (l.state == PostState::pending && l.currentQuantity) {
        l.baseQuantity = *l.currentQuantity;
    }
}

void StocktakeSheet::setSkipped(qsizetype line, bool skipped)
{
    // A line whose adjustment went out can be neither skipped nor put back.
    if (!m_lines[line].isPosted()) {
        m_lines[line].skipped = skipped;
    }
}

std::optional<qsizetype> StocktakeSheet::nextToPost() const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        // Needs a current quantity, so recheck must run first; lines with no difference never
        // produce an adjustment.
        if (line.state == PostState::pending && !line.skipped && line.currentQuantity && !line.changedSinceCount() &&
            line.difference() != 0) {
            return i;
        }
    }
    return std::nullopt;
}

void StocktakeSheet::retryFailed()
{
    for (Line& line : m_lines) {
        if (line.state == PostState::failed) {
            line.state = PostState::pending;
            line.failure.clear();
            // Reset so that the next recheck reads the stock again before the line goes out.
            line.currentQuantity.reset();
        }
    }
}

qsizetype StocktakeSheet::remainingToPost() const
{
    return std::count_if(m_lines.begin(), m_lines.end(), [](const Line& line) {
        // Failed lines count too, since retryFailed makes them pending again; unlike nextToPost,
        // this ignores the recheck and open decisions.
        return (line.state == PostState::pending || line.state == PostState::failed) && !line.skipped &&
               line.difference() != 0;
    });
}

StocktakeSheet::Adjustment StocktakeSheet::adjustmentFor(qsizetype line) const
{
    const Line& l = m_lines[line];
    const qint64 difference = l.difference();
    Adjustment adjustment;
    // More on the shelf than the base adds stock, otherwise stock is removed; the quantity is the
    // size of the difference, e.g. counted 8 against base 10 gives adjustment_out 2.
    adjustment.movementType = difference > 0 ? QStringLiteral("adjustment_in") : QStringLiteral("adjustment_out");
    adjustment.quantity = std::llabs(difference);
    // The reason names the count by its title and records both the counted and the base figure.
    adjustment.reason = title() + QStringLiteral(": المعدود %1، في النظام %2").arg(l.counted).arg(l.baseQuantity);
    return adjustment;
}

// Records the signed difference at the moment the line goes out; the screen saves the sheet after
// this, so a crash leaves the line sent.
void StocktakeSheet::markSent(qsizetype line)
{
    m_lines[line].state = PostState::sent;
    m_lines[line].sentDelta = m_lines[line].difference();
    m_lines[line].failure.clear();
}

void StocktakeSheet::markConfirmed(qsizetype line)
{
    m_lines[line].state = PostState::confirmed;
}

void StocktakeSheet::markFailed(qsizetype line, const QString& message)
{
    m_lines[line].state = PostState::failed;
    m_lines[line].failure = message;
    // A failed line recorded nothing, so no change stands against it.
    m_lines[line].sentDelta = 0;
}

void StocktakeSheet::markUnknown(qsizetype line)
{
    m_lines[line].state = PostState::unknown;
}

void StocktakeSheet::recoverAfterRestart()
{
    for (Line& line : m_lines) {
        // A line still sent on reopening had a request whose fate is not known; it becomes
        // unknown, not pending, so it is never sent again without the user's word.
        if (line.state == PostState::sent) {
            line.state = PostState::unknown;
        }
    }
}

void StocktakeSheet::resolveUnknown(qsizetype line, bool recorded)
{
    Line& l = m_lines[line];
    if (l.state != PostState::unknown) {
        return;
    }
    // Recorded: the line is confirmed and keeps its sentDelta.
    if (recorded) {
        l.state = PostState::confirmed;
        return;
    }
    // Not recorded: the line goes back to pending with nothing counted as sent.
    l.state = PostState::pending;
    l.sentDelta = 0;
    // The stock may have moved meanwhile: read again before this line goes out.
    l.currentQuantity.reset();
}

bool StocktakeSheet::isFinished() const
{
    // A pending line with no difference counts as settled; failed, sent, unknown, and pending
    // lines with a difference keep the sheet open. An empty sheet is finished.
    return std::all_of(m_lines.begin(), m_lines.end(), [](const Line& line) {
        return line.skipped || line.state == PostState::confirmed ||
               (line.state == PostState::pending && line.difference() == 0);
    });
}

QByteArray StocktakeSheet::toJson() const
{
    Json lines = Json::array();
    for (const Line& line : m_lines) {
        Json l = Json::object();
        l["product_id"] = line.productId;
        l["name"] = utf8(line.name);
        l["code"] = utf8(line.code);
        l["system_quantity"] = line.systemQuantity;
        l["base_quantity"] = line.baseQuantity;
        l["counted"] = line.counted;
        // Null when the line has not been rechecked; fromJson reads null back as unset.
        l["current_quantity"] = line.currentQuantity ? Json(*line.currentQuantity) : Json(nullptr);
        l["skipped"] = line.skipped;
        l["state"] = stateName(line.state);
        l["failure"] = utf8(line.failure);
        l["sent_delta"] = line.sentDelta;
        lines.push_back(std::move(l));
    }
    Json unmatched = Json::array();
    for (const QString& code : m_unmatched) {
        unmatched.push_back(utf8(code));
    }
    Json sheet = Json::object();
    sheet["schema_version"] = schemaVersion;
    sheet["warehouse_id"] = m_warehouseId;
    sheet["user_id"] = m_userId;
    // Stored as ISO UTC text and read back with parseIsoTime.
    sheet["started_at"] = utf8(formatIsoUtc(m_startedAt));
    sheet["mode"] = m_mode == CountMode::add ? "add" : "replace";
    sheet["lines"] = std::move(lines);
    sheet["unmatched"] = std::move(unmatched);
    return QByteArray::fromStdString(sheet.dump());
}

std::optional<StocktakeSheet> StocktakeSheet::fromJson(const QByteArray& bytes, qint64 warehouseId, qint64 userId)
{
    // Parses without throwing; bytes that do not parse give a discarded value, which fails
    // is_object.
    const Json sheet = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!sheet.is_object()) {
        return std::nullopt;
    }
    // at throws on a missing key and get throws on a wrong type; both are caught below, so one bad
    // field rejects the whole file instead of loading part of it.
    try {
        // A saved sheet of another warehouse or user is not loaded.
        if (sheet.at("schema_version") != schemaVersion || sheet.at("warehouse_id") != warehouseId ||
            sheet.at("user_id") != userId) {
            return std::nullopt;
        }
        const std::optional<UtcTime> startedAt = parseIsoTime(text(sheet.at("started_at")));
        const std::string mode = sheet.at("mode").get<std::string>();
        // An unparsable start time or an unknown mode rejects the file.
        if (!startedAt || (mode != "add" && mode != "replace")) {
            return std::nullopt;
        }
        StocktakeSheet result(warehouseId, userId, *startedAt, mode == "add" ? CountMode::add : CountMode::replace);
        for (const Json& l : sheet.at("lines")) {
            Line line;
            line.productId = l.at("product_id").get<qint64>();
            line.name = text(l.at("name"));
            line.code = text(l.at("code"));
            line.systemQuantity = l.at("system_quantity").get<qint64>();
            line.baseQuantity = l.at("base_quantity").get<qint64>();
            line.counted = l.at("counted").get<qint64>();
            if (!l.at("current_quantity").is_null()) {
                line.currentQuantity = l.at("current_quantity").get<qint64>();
            }
            line.skipped = l.at("skipped").get<bool>();
            const std::optional<PostState> state = stateFrom(l.at("state").get<std::string>());
            // A line with an unknown state name rejects the whole file.
            if (!state) {
                return std::nullopt;
            }
            line.state = *state;
            line.failure = text(l.at("failure"));
            line.sentDelta = l.at("sent_delta").get<qint64>();
            result.m_lines.append(std::move(line));
        }
        for (const Json& code : sheet.at("unmatched")) {
            result.m_unmatched.append(text(code));
        }
        // Lines come back exactly as saved; turning sent lines into unknown ones is left to
        // recoverAfterRestart.
        return result;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

} // namespace talvo
