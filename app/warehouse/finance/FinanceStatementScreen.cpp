#include "FinanceStatementScreen.h"

#include "service/JsonRules.h"
#include "service/JsonTypeError.h"
#include "service/WarehouseService.h"
#include "ui/BusyButton.h"
#include "ui/CardList.h"
#include "ui/CardText.h"
#include "ui/DocumentOutput.h"
#include "ui/LoadingPage.h"
#include "ui/NextPageTrigger.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "service/FailureText.h"
#include "warehouse/common/WarehouseIcons.h"
#include "warehouse/export/ListExport.h"
#include "warehouse/printing/StatementPrintout.h"

#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace talvo {

namespace {
ui::BusyButton* titleButton(const QString& text, const QString& objectName)
{
    auto* button = new ui::BusyButton(text);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(false);
    return button;
}
} // namespace

FinanceStatementScreen::FinanceStatementScreen(WarehouseService& service, QWidget* parent)
    : ui::PageFrame(QStringLiteral("كشف حساب المذخر"), parent), m_service(service), m_stack(new QStackedWidget),
      m_loadingPage(new ui::LoadingPage), m_errorLabel(new QLabel), m_list(new ui::CardList),
      m_nextPage(new ui::NextPageTrigger(m_list)), m_printButton(titleButton(QStringLiteral("طباعة"), QStringLiteral("printButton"))),
      m_pdfButton(titleButton(QStringLiteral("حفظ PDF"), QStringLiteral("savePdfButton")))
{
    setObjectName(QStringLiteral("financeStatementScreen"));
    connect(m_printButton, &QPushButton::clicked, this, &FinanceStatementScreen::print);
    connect(m_pdfButton, &QPushButton::clicked, this, &FinanceStatementScreen::savePdf);
    addTitleAction(m_pdfButton);
    addTitleAction(m_printButton);
    auto* exportButton = new QPushButton(ListExport::buttonText);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setCursor(Qt::PointingHandCursor);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { ListExport::start(this, m_service, ExportTable::financeStatement()); });
    addTitleAction(exportButton);

    m_stack->setObjectName(QStringLiteral("statementStack"));
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_list->setObjectName(QStringLiteral("statementList"));
    connect(m_nextPage, &ui::NextPageTrigger::nextPageRequested, this, &FinanceStatementScreen::loadNextPage);
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_errorLabel);
    m_stack->addWidget(m_list);
    setContent(m_stack);
    render();
    load();
}

QCoro::Task<> FinanceStatementScreen::load()
{
    QPointer<FinanceStatementScreen> self(this);
    try {
        const nlohmann::ordered_json answer = co_await m_service.getFinanceStatement();
        if (!self) {
            co_return;
        }
        m_statement = FinanceStatement::parse(answer);
        fillList();
    } catch (...) {
        const QString text = failureText(std::current_exception());
        qWarning() << "statement not loaded:" << text;
        if (!self) {
            co_return;
        }
        m_errorText = text;
    }
    m_loading = false;
    render();
    m_nextPage->reset(m_statement && !m_errorText && m_statement->entriesPage.hasNext());
}

void FinanceStatementScreen::loadNextPage()
{
    if (m_statement) {
        doLoadNextPage(m_statement->entriesPage.nextPage());
    }
}

QCoro::Task<> FinanceStatementScreen::doLoadNextPage(qint64 page)
{
    QPointer<FinanceStatementScreen> self(this);
    try {
        const nlohmann::ordered_json answer = co_await m_service.getFinanceStatement(page);
        if (!self) {
            co_return;
        }
        const bool appended = appendPage(page, answer);
        if (!appended && m_statement->entriesPage.nextPage() == page) {
            // The service answered another page than the one asked for.
            m_nextPage->pageLoaded(false);
            co_return;
        }
        m_nextPage->pageLoaded(m_statement->entriesPage.hasNext());
    } catch (...) {
        // The entries shown stay; scrolling to the end again asks for the page again.
        qWarning() << "statement page not loaded:" << failureText(std::current_exception());
        if (self) {
            m_nextPage->pageFailed();
        }
    }
}

bool FinanceStatementScreen::appendPage(qint64 page, const nlohmann::ordered_json& answer)
{
    const PageInfo answered = PageInfo::parse(jsonObject(answer, "entries"));
    // Printing and scrolling may both read the same page: only the first answer is added.
    if (answered.currentPage != page || m_statement->entriesPage.nextPage() != page) {
        return false;
    }
    const QList<FinanceStatement::Entry> entries = FinanceStatement::parseEntries(answer);
    for (const FinanceStatement::Entry& entry : entries) {
        if (!entry.id.isEmpty() && m_shownIds.contains(entry.id)) {
            continue;
        }
        addEntryCard(entry, int(m_statement->entries.size()));
        m_statement->entries.append(entry);
    }
    m_statement->entriesPage = answered;
    return true;
}

void FinanceStatementScreen::render()
{
    const bool shown = !m_loading && !m_errorText && m_statement && !m_outputting;
    m_printButton->setEnabled(shown);
    m_pdfButton->setEnabled(shown);
    if (m_loading) {
        m_stack->setCurrentWidget(m_loadingPage);
    } else if (m_errorText) {
        m_errorLabel->setText(*m_errorText);
        m_stack->setCurrentWidget(m_errorLabel);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
}

void FinanceStatementScreen::fillList()
{
    m_list->clear();
    m_shownIds.clear();
    const ui::CardList::Card balance = ui::CardList::newCard(QStringLiteral("balanceCard"));
    balance.frame->setStyleSheet(QStringLiteral("QFrame#balanceCard { background: #E6F8F6; border-color: #00B8A9; }"));
    auto* icon = new QLabel;
    icon->setPixmap(WarehouseIcons::badge(WarehouseIcons::Glyph::sales, ui::colors::selected, 48));
    auto* balanceTexts = new QVBoxLayout;
    balanceTexts->addWidget(ui::CardText::make(QStringLiteral("رصيد المذخر المستحق"), QStringLiteral("balanceTitle"),
                                               ui::CardText::Look::secondary));
    balanceTexts->addWidget(
        ui::CardText::make(m_statement->balance, QStringLiteral("balanceValue"), ui::CardText::Look::amount));
    balance.row->addWidget(icon);
    balance.row->addLayout(balanceTexts, 1);
    m_list->addCard(balance.frame);

    for (int i = 0; i < m_statement->entries.size(); ++i) {
        addEntryCard(m_statement->entries.at(i), i);
    }
}

void FinanceStatementScreen::addEntryCard(const FinanceStatement::Entry& entry, int index)
{
    if (!entry.id.isEmpty()) {
        m_shownIds.insert(entry.id);
    }
    const ui::CardList::Card card = ui::CardList::newCard(QStringLiteral("entry_%1").arg(index));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(ui::CardText::make(entry.title, QStringLiteral("entryTitle"), ui::CardText::Look::title));
    texts->addWidget(
        ui::CardText::make(entry.documentNumber, QStringLiteral("entryDocument"), ui::CardText::Look::secondary));
    card.row->addLayout(texts, 1);
    card.row->addWidget(
        ui::CardText::make(entry.balanceAfter, QStringLiteral("entryBalance"), ui::CardText::Look::amount), 0,
        Qt::AlignVCenter);
    m_list->addCard(card.frame);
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
    if (!m_statement || m_outputting) {
        co_return;
    }
    QPointer<FinanceStatementScreen> self(this);
    if (m_statement->entriesPage.hasNext()) {
        m_outputting = true;
        render();
        button->setBusy(true);
        std::optional<QString> failure;
        try {
            while (m_statement->entriesPage.hasNext()) {
                const qint64 page = m_statement->entriesPage.nextPage();
                const nlohmann::ordered_json answer = co_await m_service.getFinanceStatement(page);
                if (!self) {
                    co_return;
                }
                if (!appendPage(page, answer) && m_statement->entriesPage.nextPage() == page) {
                    throw JsonTypeError(QStringLiteral("the statement page asked for was not answered"));
                }
            }
        } catch (...) {
            failure = failureText(std::current_exception());
            qWarning() << "statement not complete for printing:" << *failure;
        }
        if (!self) {
            co_return;
        }
        button->setBusy(false);
        m_outputting = false;
        render();
        if (!m_nextPage->isLoadingPage()) {
            m_nextPage->pageLoaded(m_statement->entriesPage.hasNext());
        }
        if (failure) {
            const QString& incomplete = button == m_printButton ? incompletePrintMessage : incompletePdfMessage;
            ui::TransientMessage::show(this, incomplete + QLatin1Char(' ') + *failure);
            co_return;
        }
    }
    const ui::TableDocument printout = StatementPrintout::build(*m_statement, QDateTime::currentDateTime());
    if (button == m_printButton) {
        ui::DocumentOutput::print(this, printout);
    } else {
        ui::DocumentOutput::savePdf(this, printout);
    }
}

} // namespace talvo
