#pragma once

#include "ui/PagedList.h"
#include "ui/TableDocument.h"
#include "warehouse/finance/FinanceStatement.h"

#include <QDateTime>
#include <QList>

#include <chrono>
#include <optional>

namespace talvo {

// The finance statement on paper: the balance due, then every entry as the page shows it. A statement is put
// on paper only whole and from one consistent read of its pages.
class StatementPrintout
{
public:
    enum class Readiness {
        ready,
        incomplete,           // a page could not be read
        changedWhileRead,     // the balance or the number of entries differs between pages
        freshAndSaved,        // some pages came from the service, some from the copy saved on the device
        savedAtDifferentTimes // every page from the saved copy, but saved at different times
    };

    // Pages saved by one reading of the statement are saved one after another, not at one instant: saved times
    // this close count as one.
    static constexpr std::chrono::seconds oneSaveSpan{120};

    // Whether the pages of a run, in page order, make one printable statement.
    static Readiness readiness(const QList<ui::PageOrigin>& pages, bool complete);
    // Why nothing was printed (pdf: why no PDF was saved); empty when ready. failure: what made a page
    // unreadable, for an incomplete run.
    static QString refusal(Readiness readiness, bool pdf, const QString& failure = {});
    // When the pages were saved on the device (the oldest), or nothing when they came from the service.
    static std::optional<QDateTime> savedAt(const QList<ui::PageOrigin>& pages);

    // printedAt: now, for a statement read from the service. savedAt: when the statement shown was saved on
    // the device; the printout then says it is a saved copy and carries that time instead.
    static ui::TableDocument build(const FinanceStatement& statement, const QDateTime& printedAt,
                                   const std::optional<QDateTime>& savedAt = std::nullopt);
};

} // namespace talvo
