#pragma once

#include "ui/PageFrame.h"
#include "ui/PagedList.h"
#include "warehouse/finance/FinanceStatement.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class QLabel;
class QListView;

namespace talvo {

namespace ui {
class BusyButton;
class PagedListView;
}

class StatementEntryModel;
class StatementRowDelegate;
class WarehouseService;

// The warehouse's statement, read-only: the balance due, then the ledger entries, a page at a time as the user
// scrolls (an entry that moved onto the next page while the user read is shown once). Once shown it can be
// printed or saved as a PDF: the pages not read yet are read first, and the statement goes on paper only when
// every page came from one consistent read; otherwise nothing is printed and the user is told why.
class FinanceStatementScreen : public ui::PageFrame
{
    Q_OBJECT

public:
    // service must outlive the page. The request starts at once.
    explicit FinanceStatementScreen(WarehouseService& service, QWidget* parent = nullptr);
    ~FinanceStatementScreen() override;

    bool isLoading() const;
    std::optional<QString> errorText() const;
    // The statement shown: the balance of the newest first page and the entries read so far; nothing until the
    // first page has arrived.
    std::optional<FinanceStatement> statement() const;
    const StatementEntryModel& model() const { return *m_model; }
    QListView* listView() const { return m_view; }

public slots:
    void reload();
    void print();
    void savePdf();

signals:
    // The newest load has ended and the list shows its outcome.
    void loadSettled();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<ui::FetchedPage<FinanceStatement::Entry>> fetchPage(qint64 page);
    QCoro::Task<> output(ui::BusyButton* button);
    QWidget* buildBalanceCard();
    void showBalance();
    void updateButtons();

    WarehouseService& m_service;
    ui::PagedList<FinanceStatement::Entry>* m_list;
    StatementEntryModel* m_model;
    QListView* m_view;
    StatementRowDelegate* m_delegate;
    ui::PagedListView* m_paged;
    ui::BusyButton* m_printButton;
    ui::BusyButton* m_pdfButton;
    // The balance cards above the rows and on the page without entries.
    QList<QLabel*> m_balanceLabels;
    // The balance of the first page last read; shown once the list takes that page.
    QString m_readBalance;
    std::optional<QString> m_balance;
    bool m_outputting = false;
};

} // namespace talvo
