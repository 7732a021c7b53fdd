#include "StocktakePoster.h"

#include "offline/OfflineReadStatus.h"
#include "service/WarehouseService.h"
#include "service/FailureText.h"
#include "service/WriteOutcome.h"

#include <QDebug>
#include <QPointer>

namespace talvo {

StocktakePoster::StocktakePoster(WarehouseService& service, Save save, QObject* parent)
    : QObject(parent), m_service(service), m_save(std::move(save))
{
}

QCoro::Task<std::optional<QHash<qint64, qint64>>> StocktakePoster::readCurrentQuantities()
{
    QPointer<StocktakePoster> self(this);
    WarehouseService& service = m_service;
    // Any page answered from the disk cache, by this read or another at the same moment, makes the figures
    // untrustworthy: they must be the service's own just before the adjustments go out.
    auto fromCache = std::make_shared<bool>(false);
    const QMetaObject::Connection watch =
        connect(&offlineReadStatus(), &OfflineReadStatusNotifier::changed, this,
                [fromCache](const OfflineReadStatus& status) {
                    if (status.mode != OfflineReadMode::online && status.mode != OfflineReadMode::initial) {
                        *fromCache = true;
                    }
                });
    QHash<qint64, qint64> quantities;
    std::optional<QHash<qint64, qint64>> result;
    try {
        const QString everything;
        for (qint64 page = 1;; ++page) {
            ListPage<WarehouseProduct> rows = co_await service.listWarehouseProducts(everything, false, page);
            // A poster gone or stopped (its page closed at a sign-out) reads no further page.
            if (!self || m_cancelled || !rows.answers(page) || *fromCache) {
                break;
            }
            for (const WarehouseProduct& row : rows.items) {
                quantities.insert(row.id, row.stockQuantity);
            }
            if (!rows.page.hasNext()) {
                result = std::move(quantities);
                break;
            }
        }
    } catch (...) {
        qWarning() << "stocktake: stock could not be read again:" << failureText(std::current_exception());
    }
    QObject::disconnect(watch);
    if (!self || *fromCache) {
        result.reset();
    }
    co_return result;
}

QCoro::Task<StocktakePoster::Outcome> StocktakePoster::post(std::shared_ptr<StocktakeSheet> sheet)
{
    QPointer<StocktakePoster> self(this);
    // The screen may close while a request is on its way; what the answer does to the sheet is saved all the
    // same, so the poster's own members are not touched after a suspension without checking it is still here.
    const Save save = m_save;
    WarehouseService& service = m_service;
    m_cancelled = false;
    m_posting = true;
    struct Done
    {
        QPointer<StocktakePoster> poster;
        ~Done()
        {
            if (poster) {
                poster->m_posting = false;
            }
        }
    } done{self};

    sheet->retryFailed();
    const std::optional<QHash<qint64, qint64>> current = co_await readCurrentQuantities();
    // A read stopped at the user's word answers nothing, and that is no sign of the service being out of reach.
    if (!self || m_cancelled) {
        co_return Outcome::cancelled;
    }
    if (!current) {
        co_return Outcome::waitingForService;
    }
    sheet->recheck(*current);
    if (!save(*sheet)) {
        co_return Outcome::saveFailed;
    }
    if (!sheet->linesNeedingDecision().isEmpty()) {
        co_return Outcome::needsDecision;
    }
    const int total = int(sheet->remainingToPost());
    int doneCount = 0;
    emit progressed(0, total);
    while (const std::optional<qsizetype> line = sheet->nextToPost()) {
        if (!self || m_cancelled) {
            co_return Outcome::cancelled;
        }
        const StocktakeSheet::Adjustment adjustment = sheet->adjustmentFor(*line);
        const qint64 productId = sheet->lines()[*line].productId;
        const StocktakeSheet before = *sheet;
        sheet->markSent(*line);
        if (!save(*sheet)) {
            // Not on disk as sent, so it must not go out: after a crash nobody would know it had been.
            *sheet = before;
            co_return Outcome::saveFailed;
        }
        bool unknown = false;
        try {
            co_await service.recordStockAdjustment(productId, adjustment.movementType, adjustment.quantity,
                                                   adjustment.reason);
            sheet->markConfirmed(*line);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (mayHaveWritten(failure)) {
                // A time-out, a connection lost after the request went out, an answer that cannot be read: the
                // movement may be recorded, so the line is never sent again without the user's word.
                qWarning() << "stocktake: adjustment outcome unknown:" << failureText(failure);
                sheet->markUnknown(*line);
                unknown = true;
            } else {
                // Refused by the service, or never sent: nothing was recorded, and the next posting tries again.
                sheet->markFailed(*line, failureText(failure));
            }
        }
        const bool saved = save(*sheet);
        if (!self) {
            co_return Outcome::cancelled;
        }
        emit lineChanged(*line);
        emit progressed(++doneCount, total);
        if (!saved) {
            co_return Outcome::saveFailed;
        }
        if (unknown) {
            // The service is not answering as it should: the user checks this line before more are sent.
            co_return Outcome::interrupted;
        }
    }
    co_return Outcome::finished;
}

} // namespace talvo
