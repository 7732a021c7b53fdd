#pragma once

#include "ui/PageFrame.h"
#include "warehouse/finance/FinanceStatement.h"

#include <QCoroTask>
#include <QSet>

#include <optional>

class QLabel;
class QStackedWidget;

namespace talvo {

namespace ui {
class BusyButton;
class CardList;
class NextPageTrigger;
}

class WarehouseService;

// The warehouse's statement, read-only: the balance due, then the ledger entries. One request per opening,
// and one more for each further page of entries as the user scrolls to the end; once shown it can be printed
// or saved as a PDF; the pages not read yet are read first, so the printout always holds every entry.
class FinanceStatementScreen : public ui::PageFrame
{
    Q_OBJECT

public:
    // Followed by the failure; worded for the action the user took.
    static inline const QString incompletePrintMessage = QStringLiteral("تعذر تحميل كشف الحساب كاملاً، فلم يُطبع:");
    static inline const QString incompletePdfMessage =
        QStringLiteral("تعذر تحميل كشف الحساب كاملاً، فلم يُحفظ ملف PDF:");

    // service must outlive the page. The request starts at once.
    explicit FinanceStatementScreen(WarehouseService& service, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    const std::optional<FinanceStatement>& statement() const { return m_statement; }

public slots:
    void print();
    void savePdf();

private:
    QCoro::Task<> load();
    void loadNextPage();
    QCoro::Task<> doLoadNextPage(qint64 page);
    // Adds the page's entries when it is the page that follows those shown; false when it is not.
    bool appendPage(qint64 page, const nlohmann::ordered_json& answer);
    QCoro::Task<> output(ui::BusyButton* button);
    void render();
    void fillList();
    void addEntryCard(const FinanceStatement::Entry& entry, int index);

    WarehouseService& m_service;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QLabel* m_errorLabel;
    ui::CardList* m_list;
    ui::NextPageTrigger* m_nextPage;
    ui::BusyButton* m_printButton;
    ui::BusyButton* m_pdfButton;
    bool m_loading = true;
    bool m_outputting = false;
    // The ids of the entries shown: a page read after a new ledger row starts with the last row already shown.
    QSet<QString> m_shownIds;
    std::optional<QString> m_errorText;
    std::optional<FinanceStatement> m_statement;
};

} // namespace talvo
