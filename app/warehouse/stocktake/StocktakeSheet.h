#pragma once

#include "core/UtcTime.h"
#include "service/WarehouseProduct.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvo {

// One stocktake of one warehouse by one user: what was counted on the shelves, against what the service said was
// there, and how far each difference has been posted as a stock adjustment. Pure data and rules; the screen
// saves it after every change, so whatever state it is in can be found again after a crash.
class StocktakeSheet
{
public:
    // What a second count of a product already on the sheet does, chosen once when the sheet starts.
    enum class CountMode { add, replace };
    // A line's adjustment. sent: the request may be on its way, so after a crash it is unknown, never resent.
    enum class PostState { pending, sent, confirmed, failed, unknown };

    struct Line
    {
        qint64 productId = 0;
        QString name;
        // The code a gun reads for the product (see codeOf); empty when it has none.
        QString code;
        // The service's quantity when the product was last counted.
        qint64 systemQuantity = 0;
        // The quantity the difference is taken against: the counted-time quantity, or one re-read before
        // posting and accepted by the user.
        qint64 baseQuantity = 0;
        qint64 counted = 0;
        // Re-read just before posting; set only while the line waits to be posted.
        std::optional<qint64> currentQuantity;
        // Left out of the posting by the user.
        bool skipped = false;
        PostState state = PostState::pending;
        // The service's refusal of a failed line.
        QString failure;
        // The signed change of the adjustment that went out (sent, confirmed or unknown lines).
        qint64 sentDelta = 0;

        qint64 difference() const { return counted - baseQuantity; }
        // Stock moved on the service since the line was counted, and nobody has said what to do about it yet.
        bool changedSinceCount() const { return currentQuantity && *currentQuantity != baseQuantity; }
        bool isPosted() const { return state == PostState::sent || state == PostState::confirmed || state == PostState::unknown; }
    };

    struct Adjustment
    {
        QString movementType;
        qint64 quantity = 0;
        QString reason;
    };

    enum class CountResult { counted, alreadyPosted, invalidQuantity };

    StocktakeSheet(qint64 warehouseId, qint64 userId, UtcTime startedAt, CountMode mode);

    qint64 warehouseId() const { return m_warehouseId; }
    qint64 userId() const { return m_userId; }
    UtcTime startedAt() const { return m_startedAt; }
    CountMode mode() const { return m_mode; }
    // "جرد المخزون " and the local date and time the sheet was started: names the count in every reason.
    QString title() const;

    const QList<Line>& lines() const { return m_lines; }
    const QStringList& unmatchedCodes() const { return m_unmatched; }
    std::optional<qsizetype> lineOf(qint64 productId) const;

    // The code a gun reads for a stock row: the product's barcode, else the product's SKU, else the row's SKU,
    // trimmed; none when all are blank.
    static std::optional<QString> codeOf(const WarehouseProduct& product);
    // The first of products whose code equals code exactly.
    static std::optional<qsizetype> match(const QList<WarehouseProduct>& products, const QString& code);

    // Enters a count for product: a new line, or the sheet's mode applied to the product's line. A line whose
    // adjustment went out is not counted again; quantities below zero are refused.
    CountResult count(const WarehouseProduct& product, qint64 quantity);
    // Blind count: the service's quantity only once the product has been counted.
    std::optional<qint64> shownSystemQuantity(qint64 productId) const;
    // A code that matched no product, kept once in the order first seen.
    void noteUnmatched(const QString& code);

    // Line indexes, the largest difference (either way) first; equal ones by name.
    QList<qsizetype> byDifference() const;

    // Sets the freshly read quantity of every line still to post; a product missing from current fails.
    void recheck(const QHash<qint64, qint64>& current);
    // Lines whose stock moved since they were counted, waiting for the user to accept the new figure or skip.
    QList<qsizetype> linesNeedingDecision() const;
    void acceptCurrent(qsizetype line);
    void setSkipped(qsizetype line, bool skipped);
    // The next line to send: pending, not skipped, rechecked, no open decision, a difference to post.
    std::optional<qsizetype> nextToPost() const;
    // Failed lines are tried again on the user's next posting: the service refused them or they never went out,
    // so nothing was written.
    void retryFailed();
    // Lines that will still be sent by posting (whatever their recheck says).
    qsizetype remainingToPost() const;
    Adjustment adjustmentFor(qsizetype line) const;

    // The posting steps of one line: sent before its request goes out, then what became of it.
    void markSent(qsizetype line);
    void markConfirmed(qsizetype line);
    void markFailed(qsizetype line, const QString& message);
    void markUnknown(qsizetype line);
    // On reopening: a line that was sent when the program stopped may or may not have been recorded.
    void recoverAfterRestart();
    // The user checked an unknown line's movement history: recorded, or to be sent again.
    void resolveUnknown(qsizetype line, bool recorded);

    // Every line settled: nothing pending, failed, unknown or in flight, skipped lines aside.
    bool isFinished() const;

    QByteArray toJson() const;
    // The sheet saved in bytes when it is a whole sheet of this warehouse and this user; nothing otherwise.
    static std::optional<StocktakeSheet> fromJson(const QByteArray& bytes, qint64 warehouseId, qint64 userId);

private:
    qint64 m_warehouseId;
    qint64 m_userId;
    UtcTime m_startedAt;
    CountMode m_mode;
    QList<Line> m_lines;
    QStringList m_unmatched;
};

} // namespace talvo
