#pragma once

#include "warehouse/stocktake/StocktakeSheet.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace talvo {

class WarehouseService;

// Posts a stocktake's differences, one adjustment per line, so that none is ever sent twice: the sheet is saved
// with the line marked sent before its request goes out and saved again with what became of it. A request whose
// outcome cannot be known (a time-out, a lost connection) leaves its line unknown for the user to check.
class StocktakePoster : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        finished,          // nothing left to send
        cancelled,         // stopped at the user's word, before the next read or line
        needsDecision,     // stock moved since some lines were counted: the user decides before anything is sent
        waitingForService, // the current quantities could not be read from the service itself
        saveFailed,        // the sheet could not be saved, so nothing more is sent
        interrupted,       // a line's outcome is unknown: nothing more is sent until the user has checked it
    };

    using Save = std::function<bool(const StocktakeSheet&)>;

    // service must outlive the poster; save writes the sheet to disk and says whether it did.
    StocktakePoster(WarehouseService& service, Save save, QObject* parent = nullptr);

    // Re-reads every stock row, marks the lines whose stock moved since they were counted, and, when none waits
    // for a decision, sends the lines to post in order. The sheet is shared with the screen that shows it.
    QCoro::Task<Outcome> post(std::shared_ptr<StocktakeSheet> sheet);
    // Stops before the next read or line; a request already on its way is answered and recorded first.
    void cancel() { m_cancelled = true; }
    bool isPosting() const { return m_posting; }

    // The current quantity of every stock row, read page by page from the service (not from the offline cache);
    // nothing when any page could not be read from it.
    QCoro::Task<std::optional<QHash<qint64, qint64>>> readCurrentQuantities();

signals:
    // After each line's outcome is saved: done lines of total.
    void progressed(int done, int total);
    void lineChanged(qsizetype line);

private:
    WarehouseService& m_service;
    Save m_save;
    bool m_cancelled = false;
    bool m_posting = false;
};

} // namespace talvo
