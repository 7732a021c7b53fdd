#pragma once

#include "service/MasterProduct.h"
#include "ui/PageFrame.h"

#include <QCoroTask>

#include <optional>

class QLabel;
class QListView;
class QStackedWidget;

namespace talvo {

namespace ui {
class SearchField;
}

class CatalogListModel;
class WarehouseService;

// A search over the service's master catalogue; choosing a row closes the page with that product.
class MasterCatalogPicker : public ui::PageFrame
{
    Q_OBJECT

public:
    // service must outlive the page. The first load, with an empty search, starts at once.
    explicit MasterCatalogPicker(WarehouseService& service, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    const QList<MasterProduct>& products() const;

public slots:
    void reload();
    // Says which product was chosen, then closes the page.
    void choose(int row);

signals:
    void productChosen(const talvo::MasterProduct& product);

private:
    QCoro::Task<> doReload(quint64 generation, QString search);
    void render();

    WarehouseService& m_service;
    ui::SearchField* m_search;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QLabel* m_errorLabel;
    QLabel* m_emptyLabel;
    QListView* m_list;
    CatalogListModel* m_model;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    bool m_chosen = false;
    // Only the answer to the latest search is shown, whatever order the answers arrive in.
    quint64 m_generation = 0;
};

} // namespace talvo
