#pragma once

#include "service/WarehouseProduct.h"
#include "ui/PageFrame.h"
#include "ui/TableDocument.h"
#include "warehouse/stocktake/StocktakeFile.h"
#include "warehouse/stocktake/StocktakeSheet.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;

namespace talvo {

class StocktakePoster;
class StocktakeReviewModel;
class WarehouseService;

// A stocktake by scanning, over the home shell: a start page (a new count, or the saved one to resume), the
// count page (scan or search a product, type what is on the shelf, Enter, next) and the review page (system,
// counted, difference, largest first; print; post every difference once). The sheet is saved after every entry
// and before and after every adjustment, so closing the program at any moment loses nothing.
class StocktakeScreen : public ui::PageFrame
{
    Q_OBJECT

public:
    static inline const QString screenTitle = QStringLiteral("جرد المخزون");
    static inline const QString postLabel = QStringLiteral("اعتماد الجرد");
    static inline const QString resumeLabel = QStringLiteral("متابعة الجرد المحفوظ");

    // service must outlive the page; directory: where the sheet is kept (the user's data directory by default).
    explicit StocktakeScreen(WarehouseService& service, std::optional<QString> directory = std::nullopt,
                             QWidget* parent = nullptr);
    ~StocktakeScreen() override;

    // The stock tab's button: opens the page over context's window, and names the saved count when there is one.
    // stockChanged is called, while the button lives, after each stockChanged() of a page it opened.
    static QPushButton* openButton(QWidget* context, WarehouseService& service, std::function<void()> stockChanged);

    enum class Page { start, count, review };
    Page page() const;
    // Null until a sheet is started or resumed.
    const StocktakeSheet* sheet() const { return m_sheet.get(); }
    const QList<WarehouseProduct>& products() const { return m_products; }
    bool isLoadingProducts() const { return m_loadingProducts; }
    bool isPosting() const;
    // The product the count page is counting, if any.
    std::optional<WarehouseProduct> currentProduct() const { return m_current; }

public slots:
    void startNew();
    void resume();
    void showCount();
    void showReview();
    // Takes a scanned or searched code as the product to count.
    bool takeCode(const QString& code);
    // Enters the quantity field's count for the current product.
    void enterCount();
    void post();
    void cancelPosting();
    void printReview();
    void saveReviewPdf();

signals:
    // A posting ended with adjustments recorded, or perhaps recorded (unknown): lists read before may be stale.
    void stockChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildStartPage();
    QWidget* buildCountPage();
    QWidget* buildReviewPage();
    void loadProducts();
    QCoro::Task<> doLoadProducts();
    QCoro::Task<> doStartNew();
    QCoro::Task<> doPost();
    QCoro::Task<> doShowMovements(WarehouseProduct product);
    void begin(StocktakeSheet sheet);
    // Saves the sheet, and shows whether the disk now holds what the page shows.
    bool save();
    void showSaved(bool saved);
    void choose(const WarehouseProduct& product);
    void searchChanged(const QString& text);
    void pickSearchResult();
    void renderStart();
    void renderCount();
    void renderReview();
    void renderCurrent();
    std::optional<qsizetype> selectedLine() const;
    void selectRow(int row);
    void acceptSelected();
    void toggleSkipSelected();
    void resolveSelected(bool recorded);
    void showSelectedMovements();
    ui::TableDocument reviewDocument() const;

    WarehouseService& m_service;
    StocktakeFile m_file;
    std::shared_ptr<StocktakeSheet> m_sheet;
    QList<WarehouseProduct> m_products;
    bool m_loadingProducts = false;
    std::optional<QString> m_productsError;
    std::optional<WarehouseProduct> m_current;

    QStackedWidget* m_pages;
    QFrame* m_unsavedBanner;
    // Some counted entries are marked as not on the disk yet.
    bool m_unsavedEntries = false;
    // Start page.
    QWidget* m_startPage;
    QLabel* m_savedText;
    QPushButton* m_resumeButton;
    QRadioButton* m_addMode;
    QRadioButton* m_replaceMode;
    QPushButton* m_startButton;
    // Count page.
    QWidget* m_countPage;
    QLabel* m_sheetTitle;
    QLabel* m_productsState;
    QLineEdit* m_search;
    QListWidget* m_searchResults;
    QLabel* m_currentName;
    QLabel* m_currentFigures;
    QLineEdit* m_quantity;
    QLabel* m_quantityError;
    QListWidget* m_counted;
    QListWidget* m_unmatched;
    QLabel* m_countedTotal;
    // Review page.
    QWidget* m_reviewPage;
    QLabel* m_reviewSummary;
    QTableView* m_table;
    StocktakeReviewModel* m_model;
    QPushButton* m_acceptButton;
    QPushButton* m_skipButton;
    QPushButton* m_recordedButton;
    QPushButton* m_resendButton;
    QPushButton* m_historyButton;
    QPushButton* m_postButton;
    QPushButton* m_cancelButton;
    QProgressBar* m_progress;
    StocktakePoster* m_poster;
};

} // namespace talvo
