/*
 * Shows the warehouse's statement as a balance card over a paged list of ledger entries, and
 * prints it or saves it as a PDF. The paged list calls fetchPage for each page. The balance from a
 * first page is parked in m_readBalance and moves into m_balance and the balance labels only when
 * the list emits rowsReset. Print and PDF both go through output, which reads the remaining pages,
 * asks StatementPrintout whether their origins allow a printout, and then either builds the
 * document from statement() or shows a refusal. While output runs, m_outputting keeps both buttons
 * disabled and stops a second output.
 */
#include "FinanceStatementScreen.h"

#include "service/FailureText.h"
#include "service/JsonRules.h"
#include "service/WarehouseService.h"
#include "ui/BusyButton.h"
#include "ui/CardList.h"
#include "ui/CardText.h"
#include "ui/DocumentOutput.h"
#include "ui/PagedListView.h"
#include "ui/RefreshButton.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/common/ReadOrigin.h"
#include "warehouse/common/WarehouseIcons.h"
#include "warehouse/export/ListExport.h"
#include "warehouse/finance/StatementEntryModel.h"
#include "warehouse/finance/StatementRowDelegate.h"
#include "warehouse/printing/StatementPrintout.h"

#include <QDateTime>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvo {

namespace {

// Title buttons start disabled; updateButtons enables them once the list reaches a state with
// something to print.
ui::BusyButton* titleButton(const QString& text, const QString& objectName)
{
    auto* button = new ui::BusyButton(text);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(false);
    return button;
}

// A ledger row without an id is never merged with another.
QString entryKey(const FinanceStatement::Entry& entry)
{
    // The paged list uses this as the row key when it merges pages.
    return entry.id;
}

} // namespace

FinanceStatementScreen::FinanceStatementScreen(WarehouseService& service, QWidget* parent)
    : ui::PageFrame(QStringLiteral("كشف حساب المذخر"), parent), m_service(service),
      m_list(new ui::PagedList<FinanceStatement::Entry>([this](qint64 page) { return fetchPage(page); }, &entryKey,
                                                        &failureText, this)),
      m_model(new StatementEntryModel(*m_list, this)), m_view(new QListView),
      m_delegate(new StatementRowDelegate(m_view)), m_paged(new ui::PagedListView(*m_list, m_view)),
      m_printButton(titleButton(QStringLiteral("طباعة"), QStringLiteral("printButton"))),
      m_pdfButton(titleButton(QStringLiteral("حفظ PDF"), QStringLiteral("savePdfButton")))
{
    setObjectName(QStringLiteral("financeStatementScreen"));
    connect(m_printButton, &QPushButton::clicked, this, &FinanceStatementScreen::print);
    connect(m_pdfButton, &QPushButton::clicked, this, &FinanceStatementScreen::savePdf);
    auto* refresh = new ui::RefreshButton;
    connect(refresh, &QToolButton::clicked, this, &FinanceStatementScreen::reload);
    addTitleAction(refresh);
    addTitleAction(m_pdfButton);
    addTitleAction(m_printButton);
    auto* exportButton = new QPushButton(ListExport::buttonText);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setCursor(Qt::PointingHandCursor);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { ListExport::start(this, m_service, ExportTable::financeStatement()); });
    addTitleAction(exportButton);

    m_view->setObjectName(QStringLiteral("statementRows"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setUniformItemSizes(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("QListView#statementRows { background: transparent; }"));
    // The balance shown changes together with the rows: only a page the list takes moves the
    // parked balance onto the card.
    connect(m_list, &ui::PagedListBase::rowsReset, this, &FinanceStatementScreen::showBalance);
    // Printing is allowed or refused again whenever the list's state changes or a read settles.
    connect(m_list, &ui::PagedListBase::stateChanged, this, &FinanceStatementScreen::updateButtons);
    connect(m_list, &ui::PagedListBase::settled, this, &FinanceStatementScreen::updateButtons);
    // Signal-to-signal: the list's first-page settling is forwarded as this screen's loadSettled.
    connect(m_list, &ui::PagedListBase::firstPageSettled, this, &FinanceStatementScreen::loadSettled);
    m_paged->setContentMargins(28, 12, 28, 0);
    m_paged->setNames(QStringLiteral("statementStack"), QStringLiteral("statementList"));
    // The header factory may build more than one card; each card registers its value label, so
    // showBalance updates every copy.
    m_paged->setHeaderAlsoWhenEmpty([this] { return buildBalanceCard(); });
    setContent(m_paged);
    // The first read starts here, so the buttons stay disabled until it settles.
    reload();
}

FinanceStatementScreen::~FinanceStatementScreen() = default;

QWidget* FinanceStatementScreen::buildBalanceCard()
{
    const ui::CardList::Card balance = ui::CardList::newCard(QStringLiteral("balanceCard"));
    balance.frame->setStyleSheet(QStringLiteral("QFrame#balanceCard { background: #E6F8F6; border-color: #00B8A9; }"));
    auto* icon = new QLabel;
    icon->setPixmap(WarehouseIcons::badge(WarehouseIcons::Glyph::sales, ui::colors::selected, 48));
    auto* texts = new QVBoxLayout;
    texts->addWidget(ui::CardText::make(QStringLiteral("رصيد المذخر المستحق"), QStringLiteral("balanceTitle"),
                                        ui::CardText::Look::secondary));
    // Before the first page is taken, m_balance is empty and the card shows empty text until
    // showBalance fills it.
    QLabel* value = ui::CardText::make(m_balance.value_or(QString()), QStringLiteral("balanceValue"),
                                       ui::CardText::Look::amount);
    m_balanceLabels.append(value);
    texts->addWidget(value);
    balance.row->addWidget(icon);
    balance.row->addLayout(texts, 1);
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(1, 0, 1, 4);
    layout->addWidget(balance.frame);
    return holder;
}

void FinanceStatementScreen::showBalance()
{
    // After this, m_balance holds a value (even an empty string), which opens statement() and
    // output().
    m_balance = m_readBalance;
    for (QLabel* label : std::as_const(m_balanceLabels)) {
        label->setText(*m_balance);
    }
}

void FinanceStatementScreen::updateButtons()
{
    const ui::PagedListBase::State state = m_list->state();
    // Printing is offered when the list shows rows, shows its empty state, or failed only on a
    // later page while earlier rows stay shown; it is never offered while an output runs.
    const bool shown = (state == ui::PagedListBase::State::content || state == ui::PagedListBase::State::empty ||
                        state == ui::PagedListBase::State::moreFailed) &&
                       !m_outputting;
    m_printButton->setEnabled(shown);
    m_pdfButton->setEnabled(shown);
}

bool FinanceStatementScreen::isLoading() const
{
    return m_list->isReadingFirstPage();
}

std::optional<QString> FinanceStatementScreen::errorText() const
{
    return m_list->firstPageFailure();
}

std::optional<FinanceStatement> FinanceStatementScreen::statement() const
{
    if (!m_balance) {
        return std::nullopt;
    }
    FinanceStatement statement;
    statement.balance = *m_balance;
    statement.entries = m_list->rows();
    statement.entriesPage.currentPage = m_list->lastPageRead();
    // Example: if page 3 was the last page read and more remain, lastPage is reported as 4,
    // because only one more page is known to exist. With none left, both values are 3.
    statement.entriesPage.lastPage = m_list->hasMorePages() ? m_list->lastPageRead() + 1 : m_list->lastPageRead();
    return statement;
}

void FinanceStatementScreen::reload()
{
    m_list->reload();
}

void FinanceStatementScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        return;
    }
    ui::PageFrame::keyPressEvent(event);
}

QCoro::Task<ui::FetchedPage<FinanceStatement::Entry>> FinanceStatementScreen::fetchPage(qint64 page)
{
    // The screen may be closed while the page is on its way; the list that asked for it goes with it.
    QPointer<FinanceStatementScreen> self(this);
    const ApiClient::Answer answer = co_await m_service.getFinanceStatementAnswer(page);
    ui::FetchedPage<FinanceStatement::Entry> fetched;
    // Each page's own headers say where it came from: other reads may end between this one and its use.
    fetched.origin = readOriginOf(answer.headers);
    // Each page's snapshot travels with its origin; output later hands every origin to
    // StatementPrintout::readiness.
    fetched.origin.snapshot = FinanceStatement::snapshotOf(answer.body);
    const FinanceStatement read = FinanceStatement::parse(answer.body);
    // Only the first page supplies a balance; balances on later pages are ignored.
    if (page == 1 && self) {
        // Shown only if the list takes this page (a newer read may have taken over), when it resets its rows.
        m_readBalance = read.balance;
    }
    fetched.rows = read.entries;
    fetched.currentPage = read.entriesPage.currentPage;
    fetched.lastPage = read.entriesPage.lastPage;
    co_return fetched;
}

void FinanceStatementScreen::print()
{
    output(m_printButton);
}

void FinanceStatementScreen::savePdf()
{
    output(m_pdfButton);
}

QCoro::Task<> FinanceStatementScreen::output(ui::BusyButton* button)
{
    // The buttons are normally disabled in both cases, but print and savePdf are public slots and
    // can be called directly.
    if (!m_balance || m_outputting) {
        co_return;
    }
    QPointer<FinanceStatementScreen> self(this);
    // The button passed in decides the format, so print and savePdf share the rest of the flow.
    const bool pdf = button == m_pdfButton;
    // This is set before the await, so updateButtons keeps both buttons disabled for the whole
    // read.
    m_outputting = true;
    updateButtons();
    button->setBusy(true);
    bool complete = false;
    try {
        // A throw is logged and leaves complete false for the readiness check, instead of ending
        // the coroutine.
        complete = co_await m_list->readRemaining();
    } catch (...) {
        qWarning() << "statement not complete for printing:" << failureText(std::current_exception());
    }
    // If the screen was closed during the read, none of its members may be touched.
    if (!self) {
        co_return;
    }
    button->setBusy(false);
    m_outputting = false;
    updateButtons();
    // The origins are taken after the read, so they cover the pages just fetched as well as the
    // earlier ones.
    const QList<ui::PageOrigin> pages = m_list->origins();
    const StatementPrintout::Readiness readiness = StatementPrintout::readiness(pages, complete);
    if (readiness != StatementPrintout::Readiness::ready) {
        // The list's error text is passed on only when a read failed; otherwise the refusal rests
        // on readiness alone.
        const QString failure = m_list->state() == ui::PagedListBase::State::moreFailed ||
                                        m_list->state() == ui::PagedListBase::State::failed
                                    ? m_list->errorText()
                                    : QString();
        const QString text = StatementPrintout::refusal(readiness, pdf, failure);
        qWarning() << "statement not put on paper:" << int(readiness);
        ui::TransientMessage::show(this, text);
        co_return;
    }
    // statement() has a value here because the early return required m_balance, and nothing ever
    // clears it.
    const ui::TableDocument printout =
        StatementPrintout::build(*statement(), QDateTime::currentDateTime(), StatementPrintout::savedAt(pages));
    if (pdf) {
        ui::DocumentOutput::savePdf(this, printout);
    } else {
        ui::DocumentOutput::print(this, printout);
    }
}

} // namespace talvo
