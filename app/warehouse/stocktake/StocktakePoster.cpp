#include "StocktakePoster.h"

#include "core/TransportErrors.h"
#include "offline/OfflineReadStatus.h"
#include "service/ApiException.h"
#include "service/WarehouseService.h"
#include "service/FailureText.h"

#include <QDebug>
#include <QPointer>

namespace talvo {

StocktakePoster::StocktakePoster(WarehouseService& service, Save save, QObject* parent)
    : QObject(parent), m_service(service), m_save(std::move(save))
{
}

QCoro::Task<std::optional<QHash<qint64, qint64>>> StocktakePoster::readCurrentQuantities()
{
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
            ListPage<WarehouseProduct> rows = co_await m_service.listWarehouseProducts(everything, false, page);
            if (!rows.answers(page) || *fromCache) {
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
    disconnect(watch);
    if (*fromCache) {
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
    if (!self) {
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
        } catch (const ApiException& e) {
            // The service answered with a refusal: nothing was recorded.
            sheet->markFailed(*line, e.message());
        } catch (...) {
            // A time-out, a connection lost on the way, or the client giving up: the movement may be recorded.
            qWarning() << "stocktake: adjustment outcome unknown:" << failureText(std::current_exception());
            sheet->markUnknown(*line);
            unknown = true;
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
