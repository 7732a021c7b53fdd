/*
 * Runs the catalogue picker page: a search field above a paged list that the warehouse service
 * fills through fetchPage, shown in a list view through CatalogListModel and ProductRowDelegate.
 * Every way of starting a search goes through reload, which restarts the paged list from page 1:
 * the constructor, Enter in the field, the refresh action and a scanned code. The first page
 * records the search text, and later pages reuse it. A click, or a keyboard activation, calls
 * choose, which emits the chosen product at most once and then asks to go back.
 */
#include "MasterCatalogPicker.h"

#include "service/WarehouseService.h"
#include "ui/PagedListView.h"
#include "ui/SearchField.h"
#include "ui/StateText.h"
#include "warehouse/catalog/CatalogListModel.h"
#include "warehouse/common/ListFailures.h"
#include "warehouse/common/ProductRowDelegate.h"
#include "service/FailureText.h"
#include "warehouse/common/ReadOrigin.h"
#include "warehouse/scanning/KeyboardWedge.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace talvo {

// m_list must exist before m_model and m_paged, which both take *m_list; the members are declared
// in this same order, so the initializers run in the order written. The fetch lambda captures
// this, and the list is a child of the page, so the list never outlives the page it calls back
// into.
MasterCatalogPicker::MasterCatalogPicker(WarehouseService& service, QWidget* parent)
    : ui::PageFrame(QStringLiteral("اختيار مادة من الكتالوج"), parent), m_service(service),
      m_search(new ui::SearchField(QStringLiteral("اسم المادة أو الاسم العلمي أو الباركود"))),
      m_list(new ui::PagedList<MasterProduct>([this](qint64 page) { return fetchPage(page); },
                                              &CatalogListModel::keyOf, &failureText, this)),
      m_model(new CatalogListModel(*m_list, this)), m_view(new QListView),
      m_paged(new ui::PagedListView(*m_list, m_view))
{
    setObjectName(QStringLiteral("masterCatalogPicker"));
    // Only the service's refusal replaces the rows with its message; any other failure keeps the
    // rows shown before and is logged under "catalogue".
    m_list->setQuietFailures(quietUnlessRefused("catalogue"));
    addRefreshAction();
    connect(this, &ui::PageFrame::refreshRequested, this, &MasterCatalogPicker::reload);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 20, 32, 16);
    column->setSpacing(14);
    auto* searchCard = new QFrame;
    searchCard->setProperty("card", true);
    auto* searchLayout = new QVBoxLayout(searchCard);
    searchLayout->setContentsMargins(18, 12, 18, 12);
    searchLayout->addWidget(m_search);
    // Submitting restarts the read from page 1 with whatever the field holds at that moment.
    connect(m_search, &ui::SearchField::submitted, this, &MasterCatalogPicker::reload);
    column->addWidget(searchCard);
    column->addWidget(m_paged, 1);

    QLabel* emptyLabel = ui::StateText::make(QStringLiteral("emptyText"));
    emptyLabel->setText(QStringLiteral("لا توجد مواد مطابقة."));
    m_view->setObjectName(QStringLiteral("catalogList"));
    m_view->setModel(m_model);
    // One detail line, no menu and divider framing make the rows plain lines of a single white
    // list; the roles tell the delegate where to read the title, the subtitle and the glyph.
    m_view->setItemDelegate(new ProductRowDelegate(
        {CatalogListModel::TitleRole, CatalogListModel::SubtitleRole, CatalogListModel::GlyphRole}, 1, false,
        ProductRowDelegate::Frame::dividers, m_view));
    // Every row is measured as the first one; this holds because the delegate's height depends
    // only on the font and the fixed count of detail lines.
    m_view->setUniformItemSizes(true);
    m_view->setMouseTracking(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setResizeMode(QListView::Adjust);
    // One white surface, its rows apart only by the dividers between them.
    m_view->setStyleSheet(QStringLiteral("QListView#catalogList { background: #FFFFFF; border: 1px solid #E5E7EB; "
                                         "border-radius: 14px; padding: 8px 4px; }"));
    // Without its own fill the viewport lets the rounded white background from the style sheet
    // show at the corners.
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setCursor(Qt::PointingHandCursor);
    // choose checks the row itself, so an index from a row that a reload has since removed is
    // ignored.
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    connect(m_view, &QListView::activated, this, [this](const QModelIndex& index) {
        // A click already chose the row; activation here serves the keyboard.
        if (m_view->hasFocus() && QGuiApplication::mouseButtons() == Qt::NoButton) {
            choose(index.row());
        }
    });
    m_paged->setNames(QStringLiteral("catalogStack"), QStringLiteral("catalogPage"));
    m_paged->setEmptyPage(emptyLabel);
    setContent(content);
    // A code scanned anywhere on the page is searched for at once, in place of what was typed.
    KeyboardWedge::takeScans(this, [this](const QString& code) {
        m_search->setText(code.trimmed());
        reload();
        return ui::ScanReceiver::Outcome::taken;
    });
    // The page takes the keyboard when it opens: the search field gets it, for a name typed or a code scanned.
    setFocusProxy(m_search->lineEdit());
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason);
        m_search->lineEdit()->selectAll();
    });
    // Focus goes to the field before the first read, so a scan or a typed name works at once.
    m_search->lineEdit()->setFocus();
    // The first read runs with the field still empty.
    reload();
}

MasterCatalogPicker::~MasterCatalogPicker() = default;

bool MasterCatalogPicker::isLoading() const
{
    return m_list->isReadingFirstPage();
}

std::optional<QString> MasterCatalogPicker::errorText() const
{
    return m_list->firstPageFailure();
}

const QList<MasterProduct>& MasterCatalogPicker::products() const
{
    return m_list->rows();
}

void MasterCatalogPicker::reload()
{
    m_list->reload();
}

QCoro::Task<ui::FetchedPage<MasterProduct>> MasterCatalogPicker::fetchPage(qint64 page)
{
    // Only page 1 records the text, so scrolling to page 2 still asks for the search the list was
    // started with, even if the field has been edited since.
    if (page == 1) {
        // A read searches for what the field holds when it starts, whoever started it (Enter, the search
        // button, the refresh action, the list pulled down or its retry button).
        m_listSearch = m_search->text();
    }
    ListPage<MasterProduct> answer = co_await m_service.listMasterProducts(m_listSearch, page);
    ui::FetchedPage<MasterProduct> fetched;
    // Taken at once after the await resumes, as lastReadOrigin requires, before any other read can
    // end and overwrite the published status.
    fetched.origin = lastReadOrigin();
    fetched.rows = std::move(answer.items);
    fetched.currentPage = answer.page.currentPage;
    fetched.lastPage = answer.page.lastPage;
    co_return fetched;
}

void MasterCatalogPicker::choose(int row)
{
    // m_chosen stops a second emit, for example a click followed by an activation of the same row;
    // the bounds check rejects -1 from an invalid index and any row past the rows now held.
    if (m_chosen || row < 0 || row >= m_list->rowCount()) {
        return;
    }
    m_chosen = true;
    emit productChosen(m_list->rows().at(row));
    emit backRequested();
}

} // namespace talvo
