#pragma once

#include "ui/PageFrame.h"
#include "warehouse/finance/FinanceStatement.h"

#include <QCoroTask>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace talvo {

namespace ui {
class CardList;
class NextPageTrigger;
}

class WarehouseService;

// The warehouse's statement, read-only: the balance due, then the ledger entries. One request per opening,
// and one more for each further page of entries as the user scrolls to the end; once shown it can be printed
// or saved as a PDF from what is on the page.
class FinanceStatementScreen : public ui::PageFrame
{
    Q_OBJECT

public:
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
    void render();
    void fillList();
    void addEntryCard(const FinanceStatement::Entry& entry, int index);

    WarehouseService& m_service;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QLabel* m_errorLabel;
    ui::CardList* m_list;
    ui::NextPageTrigger* m_nextPage;
    QPushButton* m_printButton;
    QPushButton* m_pdfButton;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    std::optional<FinanceStatement> m_statement;
};

} // namespace talvo
