#include "MasterCatalogPicker.h"

#include "service/ApiException.h"
#include "service/WarehouseService.h"
#include "ui/LoadingPage.h"
#include "ui/PullToRefresh.h"
#include "ui/SearchField.h"
#include "ui/StateText.h"
#include "warehouse/catalog/CatalogListModel.h"
#include "warehouse/common/ProductRowDelegate.h"
#include "service/FailureText.h"
#include "warehouse/scanning/KeyboardWedge.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace talvo {

MasterCatalogPicker::MasterCatalogPicker(WarehouseService& service, QWidget* parent)
    : ui::PageFrame(QStringLiteral("اختيار مادة من الكتالوج"), parent), m_service(service),
      m_search(new ui::SearchField(QStringLiteral("اسم المادة أو الاسم العلمي أو الباركود"))), m_stack(new QStackedWidget),
      m_loadingPage(new ui::LoadingPage), m_errorLabel(ui::StateText::make(QStringLiteral("errorText"))),
      m_emptyLabel(ui::StateText::make(QStringLiteral("emptyText"))), m_list(new QListView),
      m_model(new CatalogListModel(this))
{
    setObjectName(QStringLiteral("masterCatalogPicker"));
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
    connect(m_search, &ui::SearchField::submitted, this, &MasterCatalogPicker::reload);
    column->addWidget(searchCard);
    column->addWidget(m_stack, 1);

    m_emptyLabel->setText(QStringLiteral("لا توجد مواد مطابقة."));
    m_list->setObjectName(QStringLiteral("catalogList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ProductRowDelegate(
        {CatalogListModel::TitleRole, CatalogListModel::SubtitleRole, CatalogListModel::GlyphRole}, 1, false,
        ProductRowDelegate::Frame::dividers, m_list));
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    // One white surface, its rows apart only by the dividers between them.
    m_list->setStyleSheet(QStringLiteral("QListView#catalogList { background: #FFFFFF; border: 1px solid #E5E7EB; "
                                         "border-radius: 14px; padding: 8px 4px; }"));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setCursor(Qt::PointingHandCursor);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) {
        // A click already chose the row; activation here serves the keyboard.
        if (m_list->hasFocus() && QGuiApplication::mouseButtons() == Qt::NoButton) {
            choose(index.row());
        }
    });
    auto* pull = new ui::PullToRefresh(m_list);
    connect(pull, &ui::PullToRefresh::refreshRequested, this, &MasterCatalogPicker::reload);

    m_stack->setObjectName(QStringLiteral("catalogStack"));
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_errorLabel);
    m_stack->addWidget(m_emptyLabel);
    m_stack->addWidget(m_list);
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
    m_search->lineEdit()->setFocus();
    render();
    reload();
}

const QList<MasterProduct>& MasterCatalogPicker::products() const
{
    return m_model->products();
}

void MasterCatalogPicker::reload()
{
    doReload(++m_generation, m_search->text());
}

QCoro::Task<> MasterCatalogPicker::doReload(quint64 generation, QString search)
{
    QPointer<MasterCatalogPicker> self(this);
    m_loading = true;
    m_errorText.reset();
    render();
    try {
        QList<MasterProduct> products = co_await m_service.listMasterProducts(search);
        if (!self || generation != m_generation) {
            co_return;
        }
        m_model->setProducts(std::move(products));
    } catch (const ApiException& e) {
        if (!self || generation != m_generation) {
            co_return;
        }
        m_errorText = e.message();
    } catch (...) {
        qWarning() << "catalogue load failed:" << failureText(std::current_exception());
        if (!self || generation != m_generation) {
            co_return;
        }
    }
    m_loading = false;
    render();
}

void MasterCatalogPicker::render()
{
    if (m_loading) {
        m_stack->setCurrentWidget(m_loadingPage);
    } else if (m_errorText) {
        m_errorLabel->setText(*m_errorText);
        m_stack->setCurrentWidget(m_errorLabel);
    } else if (m_model->rowCount() == 0) {
        m_stack->setCurrentWidget(m_emptyLabel);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
}

void MasterCatalogPicker::choose(int row)
{
    if (m_chosen || row < 0 || row >= m_model->rowCount()) {
        return;
    }
    m_chosen = true;
    emit productChosen(m_model->products().at(row));
    emit backRequested();
}

} // namespace talvo
