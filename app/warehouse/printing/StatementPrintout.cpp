/*
 * Decides whether a statement read page by page may be printed, words a refusal in Arabic, and
 * lays out the printable table. readiness checks the pages' origins in order: a whole read, then
 * one snapshot, then whether cached pages are mixed with fresh ones or were saved too far apart.
 * savedAt gives the date a cached printout carries, and build puts it in the title and details.
 */
#include "StatementPrintout.h"

#include "ui/Bidi.h"

#include <algorithm>

namespace talvo {

StatementPrintout::Readiness StatementPrintout::readiness(const QList<ui::PageOrigin>& pages, bool complete)
{
    // An empty page list counts as incomplete, never as ready.
    if (!complete || pages.isEmpty()) {
        return Readiness::incomplete;
    }
    const ui::PageOrigin& first = pages.first();
    // Pages from different snapshots mean the balance or the entry count changed mid-read; this is
    // checked before any cache question.
    const bool sameSnapshot = std::all_of(pages.cbegin(), pages.cend(),
                                          [&first](const ui::PageOrigin& page) { return page.snapshot == first.snapshot; });
    if (!sameSnapshot) {
        return Readiness::changedWhileRead;
    }
    const auto saved = std::count_if(pages.cbegin(), pages.cend(), [](const ui::PageOrigin& page) { return page.fromCache; });
    // Every page came fresh from the service.
    if (saved == 0) {
        return Readiness::ready;
    }
    // A mix, for example 3 of 5 pages from cache, gives freshAndSaved.
    if (saved < pages.size()) {
        return Readiness::freshAndSaved;
    }
    // A saved copy without its time can neither be shown to belong with the others nor carry that time.
    if (std::any_of(pages.cbegin(), pages.cend(), [](const ui::PageOrigin& page) { return !page.savedAt.isValid(); })) {
        return Readiness::savedAtDifferentTimes;
    }
    // All pages are cached; they count as one save when the oldest and newest times lie within
    // oneSaveSpan. For example, 10:00:00 and 10:00:04 pass when oneSaveSpan is at least 4 s.
    const auto [oldest, newest] = std::minmax_element(
        pages.cbegin(), pages.cend(),
        [](const ui::PageOrigin& a, const ui::PageOrigin& b) { return a.savedAt < b.savedAt; });
    const qint64 spanMs = oldest->savedAt.msecsTo(newest->savedAt);
    return spanMs <= std::chrono::milliseconds(oneSaveSpan).count() ? Readiness::ready
                                                                     : Readiness::savedAtDifferentTimes;
}

QString StatementPrintout::refusal(Readiness readiness, bool pdf, const QString& failure)
{
    // Prefix for the refusals that state their cause; pdf picks the saving wording over the
    // printing one.
    const QString nothing = pdf ? QStringLiteral("لم يُحفظ ملف PDF لكشف الحساب: ") : QStringLiteral("لم يُطبع كشف الحساب: ");
    switch (readiness) {
    case Readiness::ready:
        // Ready refuses nothing, so the text is empty.
        return {};
    case Readiness::incomplete:
        // Without a failure to name (a reload took over the reading), the sentence ends where it stands.
        return (pdf ? QStringLiteral("تعذر تحميل كشف الحساب كاملاً، فلم يُحفظ ملف PDF")
                    : QStringLiteral("تعذر تحميل كشف الحساب كاملاً، فلم يُطبع")) +
               (failure.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + failure);
    case Readiness::changedWhileRead:
        return nothing + QStringLiteral("تغيّر الرصيد أو عدد القيود أثناء قراءة صفحاته، فقد تنقص منه قيود أو "
                                        "تتكرر. حدّث الكشف ثم أعد المحاولة.");
    case Readiness::freshAndSaved:
        return nothing + QStringLiteral("بعض صفحاته من الخادم وبعضها من نسخة محفوظة على الجهاز في وقت آخر. "
                                        "حدّث الكشف عند عودة الاتصال ثم أعد المحاولة.");
    case Readiness::savedAtDifferentTimes:
        return nothing + QStringLiteral("صفحاته محفوظة على الجهاز في أوقات مختلفة. حدّث الكشف عند عودة الاتصال "
                                        "ثم أعد المحاولة.");
    }
    // Reached only for a value outside the enum.
    return {};
}

std::optional<QDateTime> StatementPrintout::savedAt(const QList<ui::PageOrigin>& pages)
{
    std::optional<QDateTime> oldest;
    for (const ui::PageOrigin& page : pages) {
        // Only cached pages with a valid time count; with none, the result is empty and build
        // dates the printout by printedAt.
        if (page.fromCache && page.savedAt.isValid() && (!oldest || page.savedAt < *oldest)) {
            oldest = page.savedAt;
        }
    }
    return oldest;
}

ui::TableDocument StatementPrintout::build(const FinanceStatement& statement, const QDateTime& printedAt,
                                           const std::optional<QDateTime>& savedAt)
{
    const QString title = QStringLiteral("كشف حساب المذخر");
    // A saved copy is dated by when it was saved: the statement may have changed since.
    const QDateTime dated = savedAt ? savedAt->toLocalTime() : printedAt;
    // The document name carries the day; the detail line below carries day and time.
    ui::TableDocument document(title + QStringLiteral(" ") + dated.toString(QStringLiteral("yyyy-MM-dd")), title);
    document.addDetail(QStringLiteral("رصيد المذخر المستحق"), statement.balance);
    // Date and hour in a right-to-left line would swap places without the mark.
    const QString time = ui::Bidi::leftToRight(dated.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // A cached copy gets a source line saying it may be out of date, and its save time in place of
    // the print time.
    if (savedAt) {
        document.addDetail(QStringLiteral("مصدر البيانات"),
                           QStringLiteral("نسخة محفوظة على الجهاز، تعذر الوصول إلى الخادم، وقد لا تكون محدّثة"));
        document.addDetail(QStringLiteral("تاريخ حفظ البيانات"), time);
    } else {
        document.addDetail(QStringLiteral("تاريخ الطباعة"), time);
    }
    document.setColumns({{QStringLiteral("البيان"), 4}, {QStringLiteral("رقم المستند"), 2.2},
                         {QStringLiteral("الرصيد بعد الحركة"), 2}});
    document.setEmptyText(QStringLiteral("لا توجد حركات في الكشف."));
    for (const FinanceStatement::Entry& entry : statement.entries) {
        // Entries are printed in the statement's order, with their texts as given.
        document.addRow({entry.title, entry.documentNumber, entry.balanceAfter});
    }
    return document;
}

} // namespace talvo
