#pragma once

#include "service/MasterProduct.h"
#include "ui/PageFrame.h"
#include "ui/PagedList.h"

#include <QCoroTask>

#include <optional>

class QListView;

namespace talvo {

namespace ui {
class PagedListView;
class SearchField;
}

class CatalogListModel;
class WarehouseService;

// A search over the service's master catalogue, a page at a time as the user scrolls; choosing a row closes
// the page with that product.
class MasterCatalogPicker : public ui::PageFrame
{
    Q_OBJECT

public:
    // service must outlive the page. The first load, with an empty search, starts at once.
    explicit MasterCatalogPicker(WarehouseService& service, QWidget* parent = nullptr);
    ~MasterCatalogPicker() override;

    // The first page (or a reload) is on its way; rows read before may be shown meanwhile.
    bool isLoading() const;
    // The service's refusal of the last load, shown in place of the list.
    std::optional<QString> errorText() const;
    const QList<MasterProduct>& products() const;

public slots:
    void reload();
    // Says which product was chosen, then closes the page.
    void choose(int row);

signals:
    void productChosen(const talvo::MasterProduct& product);

private:
    QCoro::Task<ui::FetchedPage<MasterProduct>> fetchPage(qint64 page);

    WarehouseService& m_service;
    ui::SearchField* m_search;
    // Only the answers to the latest search are shown, whatever order they arrive in.
    ui::PagedList<MasterProduct>* m_list;
    CatalogListModel* m_model;
    QListView* m_view;
    ui::PagedListView* m_paged;
    // What the list being read was searched for: its later pages ask for the same.
    QString m_listSearch;
    bool m_chosen = false;
};

} // namespace talvo
