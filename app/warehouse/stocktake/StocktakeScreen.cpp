/*
 * Runs one user's stocktake of one warehouse as a page with three stacked pages. The start page
 * resumes the saved sheet or begins a new one, the count page finds a product by scan or search
 * and takes its quantity, and the review page shows the differences with per-line decisions,
 * printing and posting. The sheet is a shared StocktakeSheet held by m_sheet, by the review model
 * and, while posting, by the poster; every change is saved through m_file at once, and a refused
 * save shows a banner and marks the entries not yet on disk. Posting runs through StocktakePoster
 * under a StocktakePostings hold on the file's path, so another page of the same file waits and
 * redraws its start page when the hold ends. The product list is loaded whole when the page is
 * built, and scans and searches are matched against it.
 */
#include "StocktakeScreen.h"

#include "core/Clock.h"
#include "service/WarehouseService.h"
#include "ui/Bidi.h"
#include "ui/Confirm.h"
#include "ui/DocumentOutput.h"
#include "ui/FormField.h"
#include "ui/PageStack.h"
#include "ui/ScanReceiver.h"
#include "ui/TableDocument.h"
#include "ui/TransientMessage.h"
#include "warehouse/inventory/StockMovementsScreen.h"
#include "service/FailureText.h"
#include "warehouse/scanning/KeyboardWedge.h"
#include "warehouse/stocktake/StocktakePoster.h"
#include "warehouse/stocktake/StocktakeReviewModel.h"

#include <QColor>
#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace talvo {

namespace {

// The wordings of each refusal and posting outcome, shown in the quantity error, on the start page
// or as a transient message.
const QString invalidQuantityMessage = QStringLiteral("أدخل كمية صحيحة.");
const QString postedLineMessage = QStringLiteral("اعتُمد جرد هذه المادة ولا يمكن عدّها من جديد.");
const QString saveFailedMessage = QStringLiteral("تعذر حفظ الجرد على القرص، فلم يُرسل شيء بعد ذلك.");
const QString noWorkplaceMessage = QStringLiteral("تعذر تحديد المستخدم والمذخر لهذا الجرد.");
const QString offlineMessage =
    QStringLiteral("لا يمكن اعتماد الجرد دون اتصال بالخادم. أعد المحاولة عند عودة الاتصال.");
const QString decisionMessage =
    QStringLiteral("تغيّر مخزون بعض المواد منذ عدّها. قرّر لكل سطر معلّم: اعتماد الكمية الجديدة أو الاستبعاد.");
const QString unknownMessage =
    QStringLiteral("لا يُعرف إن سُجّلت حركة إحدى المواد. راجع سجل حركاتها وحدّد ما حدث قبل المتابعة.");
const QString checkUnknownFirstMessage =
    QStringLiteral("راجع السطور غير المعروفة في سجل حركاتها وحدّد ما حدث قبل اعتماد الباقي.");
const QString cancelledMessage = QStringLiteral("أُوقف اعتماد الجرد. ما اعتُمد منه محفوظ.");
const QString doneMessage = QStringLiteral("تم اعتماد الجرد.");
const QString nothingToPostMessage = QStringLiteral("لا فروقات لاعتمادها.");
const QString productsFailedMessage = QStringLiteral("تعذر تحميل قائمة المواد. المسح متوقف حتى تُحمَّل.");
// Used on the start page while another posting holds the file, and again by doPost when its own
// hold is refused.
const QString previousPostingMessage =
    QStringLiteral("اعتماد سابق لهذا الجرد ينتظر جواب الخادم عن آخر حركة أُرسلت. يظهر الجرد المحفوظ هنا حين ينتهي.");
// The banner's text: entries marked as unsaved exist only in memory until a later save of the
// whole sheet succeeds.
const QString unsavedMessage = QStringLiteral(
    "تعذر حفظ الجرد على القرص. ما عُلّم «لم يُحفظ» موجود في الذاكرة فقط ويُحفظ مع أول حفظ ينجح؛ لا تغلق الجرد قبل ذلك.");
// Appended to a counted entry while the disk refuses the sheet; showSaved removes it by restoring
// the text kept under entryTextRole.
const QString unsavedMark = QStringLiteral(" — لم يُحفظ");
// A counted entry made while the disk refused the sheet: its text without the mark.
constexpr int entryTextRole = Qt::UserRole + 1;
// Shown instead of figures for a product that has no line in this sheet yet, so its first count is
// typed without seeing the system quantity.
const QString blindText = QStringLiteral("الكمية في النظام تظهر بعد إدخال العدّ");
// searchChanged stops going through the products once the results list holds this many.
constexpr int searchResultLimit = 8;

// The stock tab's entry to the stocktake: says so when a count was left unfinished.
class OpenButton : public QPushButton
{
public:
    // Each click builds a new StocktakeScreen and pushes it on context's page stack. stockChanged,
    // when given, is called every time that page reports a posting that may have moved stock.
    OpenButton(QWidget* context, WarehouseService& service, std::function<void()> stockChanged)
        : m_context(context), m_service(service), m_stockChanged(std::move(stockChanged))
    {
        setObjectName(QStringLiteral("stocktakeButton"));
        setCursor(Qt::PointingHandCursor);
        connect(this, &QPushButton::clicked, this, [this] {
            auto* page = new StocktakeScreen(m_service);
            connect(page, &StocktakeScreen::stockChanged, this, [this] {
                if (m_stockChanged) {
                    m_stockChanged();
                }
            });
            ui::PageStack::push(m_context, page);
        });
        updateText();
    }

protected:
    // The text is worked out again each time the button shows, so coming back to the stock tab
    // after finishing or abandoning a stocktake gives the right label.
    void showEvent(QShowEvent* event) override
    {
        updateText();
        QPushButton::showEvent(event);
    }

private:
    // Only whether the file exists is checked, not whether it reads. An unreadable file still
    // gives the resume label until the screen's load() sets it aside under another name.
    void updateText()
    {
        const WarehouseService::Workplace& workplace = m_service.workplace();
        const bool saved =
            StocktakeFile(StocktakeFile::defaultDirectory(), workplace.warehouseId, workplace.userId).exists();
        setText(saved ? StocktakeScreen::resumeLabel : StocktakeScreen::screenTitle);
    }

    QWidget* m_context;
    WarehouseService& m_service;
    std::function<void()> m_stockChanged;
};

// Plain text, so names and codes that come from the service are never read as rich text.
QLabel* label(const QString& text, const QString& objectName, bool wrap = true)
{
    auto* l = new QLabel(text);
    l->setObjectName(objectName);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    return l;
}

QFrame* card()
{
    auto* frame = new QFrame;
    frame->setProperty("card", true);
    return frame;
}

// The primary property is set only when asked for; renderStart later sets it on the start button
// itself.
QPushButton* button(const QString& text, const QString& objectName, bool primary = false)
{
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    if (primary) {
        b->setProperty("primary", true);
    }
    return b;
}

// The time point is turned into milliseconds since the epoch, and QDateTime::fromMSecsSinceEpoch
// shows it in the machine's local time zone.
QString localText(UtcTime time)
{
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // Left to right inside Arabic text, and closed with a right-to-left mark so a number after it stays apart.
    return ui::Bidi::leftToRight(QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"))) +
           ui::Bidi::rightToLeftMark;
}

} // namespace

// m_file is fixed from the workplace at construction, and directory, when given, replaces the
// default directory. The poster saves through its own copy of the file taken by the lambda, not
// through this page's member.
StocktakeScreen::StocktakeScreen(WarehouseService& service, std::optional<QString> directory, QWidget* parent)
    : ui::PageFrame(screenTitle, parent), m_service(service),
      m_file(directory.value_or(StocktakeFile::defaultDirectory()), service.workplace().warehouseId,
             service.workplace().userId),
      m_pages(new QStackedWidget), m_model(new StocktakeReviewModel(this)),
      // The file by value: a request that was on its way when the page went is still recorded in its own sheet.
      m_poster(new StocktakePoster(
          service, [file = m_file](const StocktakeSheet& sheet) mutable { return file.save(sheet); }, this))
{
    setObjectName(QStringLiteral("stocktakeScreen"));
    m_pages->setObjectName(QStringLiteral("stocktakePages"));
    // The pages are built before anything is rendered, because the render methods reach into the
    // widgets these builders create. Their stack order is start, count, review.
    m_startPage = buildStartPage();
    m_countPage = buildCountPage();
    m_reviewPage = buildReviewPage();
    m_pages->addWidget(m_startPage);
    m_pages->addWidget(m_countPage);
    m_pages->addWidget(m_reviewPage);

    // Above every page while the sheet on disk is behind the one in memory.
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // The banner sits between the page frame and the stacked pages, so it stays in view whichever
    // page is current.
    m_unsavedBanner = new QFrame;
    m_unsavedBanner->setObjectName(QStringLiteral("unsavedBanner"));
    m_unsavedBanner->setStyleSheet(
        QStringLiteral("#unsavedBanner { background: #FEF3C7; border-bottom: 1px solid #F59E0B; }"));
    auto* bannerLayout = new QHBoxLayout(m_unsavedBanner);
    bannerLayout->setContentsMargins(28, 10, 28, 10);
    auto* bannerText = label(unsavedMessage, QStringLiteral("unsavedText"));
    bannerText->setStyleSheet(QStringLiteral("color: #92400E;"));
    auto* retry = button(QStringLiteral("إعادة الحفظ"), QStringLiteral("retrySaveButton"));
    connect(retry, &QPushButton::clicked, this, [this] {
        // Saved, the banner and its button go: the keyboard goes back to where the page's work is.
        if (save() && page() == Page::count) {
            m_search->setFocus(Qt::OtherFocusReason);
        }
    });
    bannerLayout->addWidget(bannerText, 1);
    bannerLayout->addWidget(retry);
    // Hidden until a save fails; showSaved sets its visibility after every save attempt.
    m_unsavedBanner->hide();
    contentLayout->addWidget(m_unsavedBanner);
    contentLayout->addWidget(m_pages, 1);
    setContent(content);

    // A gun's scan anywhere on the page is a product to count; on the start and review pages it is refused.
    KeyboardWedge::takeScans(this, [this](const QString& code) {
        // takeCode refuses outside the count page and while the product list is loading or failed,
        // and the wedge is then told the scan was refused.
        return takeCode(code) ? ui::ScanReceiver::Outcome::taken : ui::ScanReceiver::Outcome::refused;
    });
    connect(m_poster, &StocktakePoster::progressed, this, [this](int done, int total) {
        // Keeping the maximum at least 1 stops the bar from getting an empty range when there is
        // nothing to send, which QProgressBar would draw as busy.
        m_progress->setMaximum(std::max(total, 1));
        m_progress->setValue(done);
        m_progress->setFormat(QStringLiteral("%1 من %2").arg(done).arg(total));
    });
    // Each line outcome, after it is saved, repaints only its own row, so the sorted order and the
    // selection stay put during posting.
    connect(m_poster, &StocktakePoster::lineChanged, m_model, &StocktakeReviewModel::lineChanged);
    // A posting of this same file may have been started by a page that has since closed. When it
    // ends, a page still without a sheet reads the file again; a page that has a sheet, or that is
    // closing, keeps what it shows.
    connect(&StocktakePostings::instance(), &StocktakePostings::ended, this, [this](const QString& path) {
        if (path == m_file.path() && !m_sheet && !isClosing()) {
            renderStart();
        }
    });
    // The start page is drawn first, and the product list then loads in the background while it
    // shows.
    renderStart();
    loadProducts();
}

StocktakeScreen::~StocktakeScreen() = default;

QPushButton* StocktakeScreen::openButton(QWidget* context, WarehouseService& service,
                                         std::function<void()> stockChanged)
{
    return new OpenButton(context, service, std::move(stockChanged));
}

StocktakeScreen::Page StocktakeScreen::page() const
{
    // Any widget other than the count and review pages counts as the start page.
    if (m_pages->currentWidget() == m_countPage) {
        return Page::count;
    }
    return m_pages->currentWidget() == m_reviewPage ? Page::review : Page::start;
}

bool StocktakeScreen::isPosting() const
{
    return m_poster->isPosting();
}

// The saved card holds m_savedText and the resume button. renderStart shows or hides the card
// through m_savedText's parent and also uses the card for the waiting and no-workplace notices.
QWidget* StocktakeScreen::buildStartPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("startPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(160, 40, 160, 40);
    layout->setSpacing(18);

    auto* savedCard = card();
    savedCard->setObjectName(QStringLiteral("savedCard"));
    auto* savedLayout = new QVBoxLayout(savedCard);
    savedLayout->setContentsMargins(24, 20, 24, 20);
    m_savedText = label(QString(), QStringLiteral("savedText"));
    m_resumeButton = button(resumeLabel, QStringLiteral("resumeButton"), true);
    connect(m_resumeButton, &QPushButton::clicked, this, &StocktakeScreen::resume);
    savedLayout->addWidget(m_savedText);
    savedLayout->addWidget(m_resumeButton, 0, Qt::AlignLeading);
    layout->addWidget(savedCard);

    auto* newCard = card();
    auto* newLayout = new QVBoxLayout(newCard);
    newLayout->setContentsMargins(24, 20, 24, 20);
    newLayout->setSpacing(10);
    newLayout->addWidget(ui::FormField::heading(QStringLiteral("جرد جديد"), QStringLiteral("newHeading")));
    newLayout->addWidget(label(QStringLiteral("عند عدّ مادة معدودة من قبل في هذا الجرد:"), QStringLiteral("modeText")));
    m_addMode = new QRadioButton(QStringLiteral("تُضاف الكمية الجديدة إلى ما عُدّ (مادة على أكثر من رف)"));
    m_addMode->setObjectName(QStringLiteral("addMode"));
    m_replaceMode = new QRadioButton(QStringLiteral("تحل الكمية الجديدة محل ما عُدّ (إعادة العدّ)"));
    m_replaceMode->setObjectName(QStringLiteral("replaceMode"));
    // Add is the default. The choice is read only when a new sheet starts; a resumed sheet keeps
    // its own mode.
    m_addMode->setChecked(true);
    newLayout->addWidget(m_addMode);
    newLayout->addWidget(m_replaceMode);
    m_startButton = button(QStringLiteral("بدء الجرد"), QStringLiteral("startButton"));
    connect(m_startButton, &QPushButton::clicked, this, &StocktakeScreen::startNew);
    newLayout->addWidget(m_startButton, 0, Qt::AlignLeading);
    layout->addWidget(newCard);
    layout->addStretch();
    return page;
}

QWidget* StocktakeScreen::buildCountPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("countPage"));
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(28, 20, 28, 20);
    layout->setSpacing(20);

    // The entry column: find the product, type the count.
    auto* entry = new QVBoxLayout;
    entry->setSpacing(14);
    auto* head = new QHBoxLayout;
    m_sheetTitle = label(QString(), QStringLiteral("sheetTitle"));
    m_sheetTitle->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px;"));
    auto* review = button(QStringLiteral("مراجعة الفروقات"), QStringLiteral("reviewButton"));
    connect(review, &QPushButton::clicked, this, &StocktakeScreen::showReview);
    head->addWidget(m_sheetTitle, 1);
    head->addWidget(review);
    entry->addLayout(head);
    m_productsState = label(QString(), QStringLiteral("productsState"));
    entry->addWidget(m_productsState);

    auto* findCard = card();
    auto* findLayout = new QVBoxLayout(findCard);
    findLayout->setContentsMargins(20, 16, 20, 16);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("stocktakeSearch"));
    m_search->setPlaceholderText(QStringLiteral("امسح رمز المادة أو اكتب اسمها"));
    m_search->setClearButtonEnabled(true);
    // The event filter lets Up and Down walk the results list while the keyboard stays in the
    // field.
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textEdited, this, &StocktakeScreen::searchChanged);
    connect(m_search, &QLineEdit::returnPressed, this, &StocktakeScreen::pickSearchResult);
    m_searchResults = new QListWidget;
    m_searchResults->setObjectName(QStringLiteral("searchResults"));
    m_searchResults->setMaximumHeight(200);
    m_searchResults->hide();
    // Both activation (Enter or a double click, depending on the style) and a single click pick
    // the result.
    connect(m_searchResults, &QListWidget::itemActivated, this, [this](QListWidgetItem*) { pickSearchResult(); });
    connect(m_searchResults, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { pickSearchResult(); });
    findLayout->addWidget(m_search);
    findLayout->addWidget(m_searchResults);
    entry->addWidget(findCard);

    auto* countCard = card();
    countCard->setObjectName(QStringLiteral("currentCard"));
    auto* countLayout = new QVBoxLayout(countCard);
    countLayout->setContentsMargins(20, 16, 20, 16);
    countLayout->setSpacing(10);
    m_currentName = label(QStringLiteral("امسح مادة لبدء عدّها."), QStringLiteral("currentName"));
    m_currentName->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px;"));
    m_currentFigures = label(QString(), QStringLiteral("currentFigures"));
    m_quantity = new QLineEdit;
    m_quantity->setObjectName(QStringLiteral("countedQuantity"));
    // The validator limits typed text to whole numbers from 0 to ten million. enterCount checks
    // the text again, because takeCode calls it directly, not only through returnPressed.
    m_quantity->setValidator(new QIntValidator(0, 10'000'000, m_quantity));
    // Stays disabled until a product is chosen, so no count can be typed without a product.
    m_quantity->setEnabled(false);
    connect(m_quantity, &QLineEdit::returnPressed, this, &StocktakeScreen::enterCount);
    m_quantityError = ui::FormField::errorLabel(QStringLiteral("quantityError"));
    countLayout->addWidget(m_currentName);
    countLayout->addWidget(m_currentFigures);
    countLayout->addWidget(ui::FormField::field(QStringLiteral("الكمية المعدودة"), m_quantity, m_quantityError));
    entry->addWidget(countCard);
    entry->addStretch();
    layout->addLayout(entry, 3);

    // What has been counted so far, newest first, and the codes that matched nothing.
    auto* side = new QVBoxLayout;
    side->setSpacing(10);
    m_countedTotal = label(QString(), QStringLiteral("countedTotal"));
    m_counted = new QListWidget;
    m_counted->setObjectName(QStringLiteral("countedList"));
    // The side lists take no focus, so a click on them does not pull the keyboard away from the
    // search and quantity fields.
    m_counted->setFocusPolicy(Qt::NoFocus);
    side->addWidget(m_countedTotal);
    side->addWidget(m_counted, 3);
    side->addWidget(label(QStringLiteral("رموز لم تطابق أي مادة"), QStringLiteral("unmatchedHeading")));
    m_unmatched = new QListWidget;
    m_unmatched->setObjectName(QStringLiteral("unmatchedList"));
    m_unmatched->setFocusPolicy(Qt::NoFocus);
    side->addWidget(m_unmatched, 1);
    layout->addLayout(side, 2);
    return page;
}

// The review page shows the table, the actions for the selected line, and the post row with its
// progress and stop button.
QWidget* StocktakeScreen::buildReviewPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("reviewPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 20, 28, 20);
    layout->setSpacing(12);

    auto* head = new QHBoxLayout;
    m_reviewSummary = label(QString(), QStringLiteral("reviewSummary"));
    auto* back = button(QStringLiteral("متابعة العدّ"), QStringLiteral("backToCountButton"));
    connect(back, &QPushButton::clicked, this, &StocktakeScreen::showCount);
    auto* print = button(QStringLiteral("طباعة"), QStringLiteral("printButton"));
    connect(print, &QPushButton::clicked, this, &StocktakeScreen::printReview);
    auto* pdf = button(QStringLiteral("حفظ PDF"), QStringLiteral("pdfButton"));
    connect(pdf, &QPushButton::clicked, this, &StocktakeScreen::saveReviewPdf);
    head->addWidget(m_reviewSummary, 1);
    head->addWidget(back);
    head->addWidget(print);
    head->addWidget(pdf);
    layout->addLayout(head);

    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("reviewTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The name and state columns share the spare width, and the number columns fit their contents.
    m_table->horizontalHeader()->setSectionResizeMode(StocktakeReviewModel::nameColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(StocktakeReviewModel::stateColumn, QHeaderView::Stretch);
    m_table->setAlternatingRowColors(true);
    // The line buttons follow the current row. A model reset redraws them as well, because the
    // rows may have been reordered.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { renderReview(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { renderReview(); });
    layout->addWidget(m_table, 1);

    // What can be done with the selected line.
    auto* lineActions = new QHBoxLayout;
    m_acceptButton = button(QStringLiteral("اعتماد الكمية الجديدة"), QStringLiteral("acceptCurrentButton"));
    connect(m_acceptButton, &QPushButton::clicked, this, &StocktakeScreen::acceptSelected);
    m_skipButton = button(QStringLiteral("استبعاد من الاعتماد"), QStringLiteral("skipButton"));
    connect(m_skipButton, &QPushButton::clicked, this, &StocktakeScreen::toggleSkipSelected);
    m_historyButton = button(QStringLiteral("سجل الحركات"), QStringLiteral("historyButton"));
    connect(m_historyButton, &QPushButton::clicked, this, &StocktakeScreen::showSelectedMovements);
    m_recordedButton = button(QStringLiteral("الحركة مسجلة"), QStringLiteral("recordedButton"));
    connect(m_recordedButton, &QPushButton::clicked, this, [this] { resolveSelected(true); });
    m_resendButton = button(QStringLiteral("الحركة غير مسجلة: أعد إرسالها"), QStringLiteral("resendButton"));
    connect(m_resendButton, &QPushButton::clicked, this, [this] { resolveSelected(false); });
    // All five buttons sit in one row; renderReview shows only the ones that fit the selected
    // line.
    for (QPushButton* b : {m_acceptButton, m_skipButton, m_historyButton, m_recordedButton, m_resendButton}) {
        lineActions->addWidget(b);
    }
    lineActions->addStretch();
    layout->addLayout(lineActions);

    auto* postRow = new QHBoxLayout;
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("postProgress"));
    m_progress->setTextVisible(true);
    m_progress->hide();
    m_cancelButton = button(QStringLiteral("إيقاف"), QStringLiteral("cancelPostButton"));
    m_cancelButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, &StocktakeScreen::cancelPosting);
    m_postButton = button(postLabel, QStringLiteral("postButton"), true);
    m_postButton->setMinimumHeight(44);
    connect(m_postButton, &QPushButton::clicked, this, &StocktakeScreen::post);
    postRow->addWidget(m_progress, 1);
    postRow->addWidget(m_cancelButton);
    postRow->addStretch();
    postRow->addWidget(m_postButton);
    layout->addLayout(postRow);
    return page;
}

void StocktakeScreen::renderStart()
{
    // A workplace needs both a warehouse number and a user number. Without them nothing is loaded
    // and no stocktake can be started.
    const bool workplace = m_service.workplace().warehouseId != 0 && m_service.workplace().userId != 0;
    // While another page's posting holds this file, the sheet on disk is not read, because it will
    // still change. The ended connection brings this page back here when the hold goes.
    if (workplace && StocktakePostings::instance().isRunning(m_file.path())) {
        // The sheet is not read yet: what it holds changes when that posting's answer comes.
        m_savedText->parentWidget()->setVisible(true);
        m_savedText->setText(previousPostingMessage);
        m_resumeButton->setVisible(false);
        m_startButton->setText(QStringLiteral("بدء الجرد"));
        m_startButton->setEnabled(false);
        m_pages->setCurrentWidget(m_startPage);
        return;
    }
    // load() also sets aside a file it cannot read, so this call may rename the file; saved is
    // then empty and only the new card shows.
    std::optional<StocktakeSheet> saved = workplace ? m_file.load() : std::nullopt;
    m_savedText->parentWidget()->setVisible(saved.has_value());
    if (saved) {
        m_savedText->setText(QStringLiteral("جرد محفوظ بدأ %1، فيه %2 مادة معدودة.")
                                 .arg(localText(saved->startedAt()))
                                 .arg(saved->lines().size()));
    }
    m_startButton->setText(saved ? QStringLiteral("بدء جرد جديد بدلاً منه") : QStringLiteral("بدء الجرد"));
    // The start button is primary only when there is no saved sheet. With a saved sheet, resuming
    // is the action that gets focus.
    m_startButton->setProperty("primary", !saved);
    m_startButton->setEnabled(workplace);
    if (!workplace) {
        // This notice uses the saved card even when there is no saved sheet.
        m_savedText->parentWidget()->setVisible(true);
        m_savedText->setText(noWorkplaceMessage);
    }
    m_resumeButton->setVisible(saved.has_value());
    m_pages->setCurrentWidget(m_startPage);
    (saved ? m_resumeButton : m_startButton)->setFocus(Qt::OtherFocusReason);
}

// The coroutine is started and not awaited; it keeps running through the confirmation dialog.
void StocktakeScreen::startNew()
{
    doStartNew();
}

QCoro::Task<> StocktakeScreen::doStartNew()
{
    QPointer<StocktakeScreen> self(this);
    // Only an existing file needs confirmation, since starting again throws away the counts it
    // holds.
    if (m_file.exists()) {
        // Built apart from the co_await: GCC 12 destroys a braced temporary inside one twice.
        ui::Confirm::Question question{QStringLiteral("بدء جرد جديد"),
                                       QStringLiteral("سيُحذف الجرد المحفوظ وكل ما عُدّ فيه. ما اعتُمد منه يبقى في المخزون."),
                                       QStringLiteral("حذف وبدء جرد جديد"), QStringLiteral("إلغاء"), true};
        const bool confirmed = co_await ui::Confirm::ask(this, std::move(question));
        if (!self || !confirmed) {
            co_return;
        }
    }
    // Checked again after the dialog, because a posting of this file may have started from another
    // page while the question was open.
    if (StocktakePostings::instance().isRunning(m_file.path())) {
        renderStart();
        co_return;
    }
    const WarehouseService::Workplace& workplace = m_service.workplace();
    const StocktakeSheet::CountMode mode =
        m_replaceMode->isChecked() ? StocktakeSheet::CountMode::replace : StocktakeSheet::CountMode::add;
    // The new sheet replaces the one in memory at once; the file is replaced only by the save that
    // follows.
    begin(StocktakeSheet(workplace.warehouseId, workplace.userId, Clock::system()->now(), mode));
    // A refusal shows the banner, with its button to save again; nothing has been sent.
    save();
    showCount();
}

void StocktakeScreen::resume()
{
    // Another page's posting holds the file, so the start page is redrawn with the waiting notice
    // and nothing is read.
    if (StocktakePostings::instance().isRunning(m_file.path())) {
        renderStart();
        return;
    }
    // A file that was missing, or that was just set aside as unreadable, gives nothing here, and
    // the start page is drawn again without it.
    std::optional<StocktakeSheet> saved = m_file.load();
    if (!saved) {
        renderStart();
        return;
    }
    // A line that was on its way when the program stopped may or may not have been recorded.
    saved->recoverAfterRestart();
    begin(std::move(*saved));
    // Saved at once, so the states recovered after the restart are on disk before the user does
    // anything else.
    save();
    // A sheet with any line past pending has already been posted from. It opens on the review page
    // rather than for more counting.
    const bool posting = std::any_of(m_sheet->lines().begin(), m_sheet->lines().end(), [](const auto& line) {
        return line.state != StocktakeSheet::PostState::pending;
    });
    if (posting) {
        showReview();
    } else {
        showCount();
    }
}

void StocktakeScreen::begin(StocktakeSheet sheet)
{
    // The model gets the same pointer, so each change made through m_sheet shows in the table
    // after a refresh or a lineChanged.
    m_sheet = std::make_shared<StocktakeSheet>(std::move(sheet));
    m_model->setSheet(m_sheet);
    // The product chosen for the previous sheet is dropped, and the side lists are rebuilt from
    // this sheet only.
    m_current.reset();
    m_counted->clear();
    m_unsavedEntries = false;
    const QList<StocktakeSheet::Line>& lines = m_sheet->lines();
    // The sheet's lines are listed in reverse order, to match the newest-first entries that
    // enterCount inserts at the top. They carry no unsaved mark because they came from, or are
    // about to go to, the file.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        m_counted->addItem(QStringLiteral("%1: %2").arg(it->name).arg(it->counted));
    }
    m_unmatched->clear();
    m_unmatched->addItems(m_sheet->unmatchedCodes());
}

// Every change to the sheet is saved through here. Without a sheet nothing is written and the
// banner is left as it is.
bool StocktakeScreen::save()
{
    if (!m_sheet) {
        return false;
    }
    const bool saved = m_file.save(*m_sheet);
    showSaved(saved);
    return saved;
}

void StocktakeScreen::showSaved(bool saved)
{
    m_unsavedBanner->setVisible(!saved);
    // On a failure the marks stay. On a success with nothing marked there is nothing to undo.
    if (!saved || !m_unsavedEntries) {
        return;
    }
    // The whole sheet was written, so every entry made while saving failed is on the disk now.
    for (int i = 0; i < m_counted->count(); ++i) {
        QListWidgetItem* item = m_counted->item(i);
        if (const QVariant entry = item->data(entryTextRole); entry.isValid()) {
            item->setText(entry.toString());
            item->setData(entryTextRole, QVariant());
            item->setData(Qt::ForegroundRole, QVariant());
        }
    }
    m_unsavedEntries = false;
}

void StocktakeScreen::loadProducts()
{
    doLoadProducts();
}

// m_loadingProducts blocks scans while the pages arrive. A thrown failure keeps the previous list
// and sets m_productsError, which also blocks scans. A page that does not answer its own number
// ends the loop, and the rows gathered so far become the list.
QCoro::Task<> StocktakeScreen::doLoadProducts()
{
    QPointer<StocktakeScreen> self(this);
    m_loadingProducts = true;
    m_productsError.reset();
    renderCount();
    QList<WarehouseProduct> products;
    try {
        // The whole list, so that a scan is matched at once and counting goes on from the cache when the
        // service cannot be reached.
        const QString everything;
        for (qint64 page = 1;; ++page) {
            ListPage<WarehouseProduct> rows = co_await m_service.listWarehouseProducts(everything, false, page);
            // The page may have been closed during the request; then none of its members may be
            // touched.
            if (!self) {
                co_return;
            }
            products += rows.items;
            if (!rows.answers(page) || !rows.page.hasNext()) {
                break;
            }
        }
    } catch (...) {
        qWarning() << "stocktake: stock list not loaded:" << failureText(std::current_exception());
        if (!self) {
            co_return;
        }
        m_productsError = productsFailedMessage;
    }
    // The state text is drawn again either way, so the count page shows loading, failure or the
    // product total.
    m_loadingProducts = false;
    if (!m_productsError) {
        m_products = std::move(products);
    }
    renderCount();
}

void StocktakeScreen::showCount()
{
    // Without a sheet there is nothing to count, so the start page is shown instead.
    if (!m_sheet) {
        renderStart();
        return;
    }
    renderCount();
    m_pages->setCurrentWidget(m_countPage);
    m_search->setFocus(Qt::OtherFocusReason);
    // Selecting the text lets the next scan or typing replace whatever was left in the field.
    m_search->selectAll();
}

void StocktakeScreen::renderCount()
{
    if (m_loadingProducts) {
        m_productsState->setText(QStringLiteral("جارٍ تحميل قائمة المواد…"));
    } else if (m_productsError) {
        m_productsState->setText(*m_productsError);
    } else {
        m_productsState->setText(QStringLiteral("%1 مادة في قائمة المخزون.").arg(m_products.size()));
    }
    if (!m_sheet) {
        return;
    }
    // The title carries the sheet's start time and its count mode, so a resumed sheet says whether
    // a second count adds or replaces.
    m_sheetTitle->setText(screenTitle + QLatin1Char(' ') + localText(m_sheet->startedAt()) + (m_sheet->mode() == StocktakeSheet::CountMode::add
                                                  ? QStringLiteral(" • العدّ يُضاف")
                                                  : QStringLiteral(" • العدّ يُستبدل")));
    m_countedTotal->setText(QStringLiteral("المعدود حتى الآن: %1 مادة").arg(m_sheet->lines().size()));
    renderCurrent();
}

void StocktakeScreen::renderCurrent()
{
    if (!m_current) {
        m_currentName->setText(QStringLiteral("امسح مادة لبدء عدّها."));
        m_currentFigures->clear();
        m_quantity->setEnabled(false);
        return;
    }
    m_currentName->setText(m_current->name);
    m_quantity->setEnabled(true);
    // With no line yet for this product, the system quantity is withheld until its first count is
    // entered.
    const std::optional<qsizetype> at = m_sheet ? m_sheet->lineOf(m_current->id) : std::nullopt;
    if (!at) {
        m_currentFigures->setText(blindText);
        return;
    }
    const StocktakeSheet::Line& line = m_sheet->lines()[*at];
    // Words rather than a sign: a sign at the end of an Arabic line shows on the wrong side of the number.
    const qint64 difference = line.counted - line.systemQuantity;
    const QString differenceText = difference == 0 ? QStringLiteral("لا فرق")
                                   : difference > 0 ? QStringLiteral("زيادة %1").arg(difference)
                                                    : QStringLiteral("نقص %1").arg(-difference);
    m_currentFigures->setText(QStringLiteral("في النظام %1 • المعدود %2 • %3")
                                  .arg(line.systemQuantity)
                                  .arg(line.counted)
                                  .arg(differenceText));
}

bool StocktakeScreen::takeCode(const QString& code)
{
    // Scans are refused unless the count page is up with a sheet and a fully loaded product list.
    if (page() != Page::count || !m_sheet || m_loadingProducts || m_productsError) {
        return false;
    }
    // A count typed for the previous product and not yet entered is entered before the next product comes up.
    if (m_current && !m_quantity->text().trimmed().isEmpty()) {
        enterCount();
    }
    // The code is matched against the loaded list, so a product missing from that list counts as
    // unmatched.
    const std::optional<qsizetype> found = StocktakeSheet::match(m_products, code);
    if (!found) {
        // An unmatched code is noted in the sheet and listed once in the widget, even if it is
        // scanned again. The sheet is saved so the note survives a restart.
        m_sheet->noteUnmatched(code);
        if (m_unmatched->findItems(code, Qt::MatchExactly).isEmpty()) {
            m_unmatched->addItem(code);
        }
        save();
        ui::TransientMessage::show(this, QStringLiteral("رمز لا يطابق أي مادة: ") + code);
        return false;
    }
    choose(m_products[*found]);
    return true;
}

void StocktakeScreen::choose(const WarehouseProduct& product)
{
    // Picking a product clears the search and its results and any earlier quantity error, then
    // moves the keyboard to the quantity field.
    m_current = product;
    m_search->clear();
    m_searchResults->clear();
    m_searchResults->hide();
    ui::FormField::showError(m_quantityError, std::nullopt);
    renderCurrent();
    m_quantity->clear();
    m_quantity->setFocus(Qt::OtherFocusReason);
}

void StocktakeScreen::searchChanged(const QString& text)
{
    // A match is a name containing the text, ignoring case, or a code equal to it. Each result
    // keeps its index into m_products under Qt::UserRole. Example: if twenty names match, the
    // first eight in product order show.
    m_searchResults->clear();
    const QString needle = text.trimmed();
    if (needle.isEmpty()) {
        m_searchResults->hide();
        return;
    }
    for (qsizetype i = 0; i < m_products.size() && m_searchResults->count() < searchResultLimit; ++i) {
        const WarehouseProduct& product = m_products[i];
        if (product.name.contains(needle, Qt::CaseInsensitive) ||
            StocktakeSheet::codeOf(product).value_or(QString()) == needle) {
            auto* item = new QListWidgetItem(product.name);
            item->setData(Qt::UserRole, qlonglong(i));
            m_searchResults->addItem(item);
        }
    }
    m_searchResults->setVisible(m_searchResults->count() > 0);
    // The first result becomes current, so Enter in the field picks it without moving to the list.
    m_searchResults->setCurrentRow(0);
}

void StocktakeScreen::pickSearchResult()
{
    if (m_searchResults->count() == 0) {
        // A code typed by hand and Enter, as a gun would have sent it.
        const QString code = m_search->text().trimmed();
        if (!code.isEmpty() && !takeCode(code)) {
            // On a refusal the text is selected, so the next scan or typing replaces it.
            m_search->selectAll();
        }
        return;
    }
    // With no current item the first result is taken.
    QListWidgetItem* item = m_searchResults->currentItem() ? m_searchResults->currentItem() : m_searchResults->item(0);
    const qsizetype index = item->data(Qt::UserRole).toLongLong();
    // The stored index is checked against m_products before use.
    if (index >= 0 && index < m_products.size()) {
        choose(m_products[index]);
    }
}

void StocktakeScreen::enterCount()
{
    if (!m_sheet || !m_current) {
        return;
    }
    bool ok = false;
    // The text is trimmed and read as a 64-bit number. An empty field or a number too large fails
    // ok and shows the error, and a negative number is refused as well.
    const qint64 quantity = m_quantity->text().trimmed().toLongLong(&ok);
    if (!ok || quantity < 0) {
        ui::FormField::showError(m_quantityError, invalidQuantityMessage);
        return;
    }
    // The sheet applies its count mode and answers whether the count took, or why it did not.
    const StocktakeSheet::CountResult result = m_sheet->count(*m_current, quantity);
    if (result == StocktakeSheet::CountResult::alreadyPosted) {
        ui::FormField::showError(m_quantityError, postedLineMessage);
        return;
    }
    if (result != StocktakeSheet::CountResult::counted) {
        ui::FormField::showError(m_quantityError, invalidQuantityMessage);
        return;
    }
    ui::FormField::showError(m_quantityError, std::nullopt);
    // Saved before the entry is listed, so a refused save can mark that entry at once.
    const bool saved = save();
    // count() answered counted, so the current product has a line in the sheet.
    const StocktakeSheet::Line& line = m_sheet->lines()[*m_sheet->lineOf(m_current->id)];
    // The entry shows the line's total after this count. Example: 3 counted and then 5 shows 8 in
    // add mode and 5 in replace mode.
    const QString entry = QStringLiteral("%1: %2").arg(line.name).arg(line.counted);
    auto* item = new QListWidgetItem(entry);
    if (!saved) {
        item->setText(entry + unsavedMark);
        // The plain text is kept under entryTextRole, so showSaved can drop the mark once a later
        // save succeeds.
        item->setData(entryTextRole, entry);
        item->setForeground(QColor(0xB4, 0x53, 0x09));
        m_unsavedEntries = true;
    }
    m_counted->insertItem(0, item);
    m_quantity->clear();
    renderCount();
    m_search->setFocus(Qt::OtherFocusReason);
}

void StocktakeScreen::showReview()
{
    if (!m_sheet) {
        return;
    }
    // refresh sorts the rows again from the sheet. If no row is current afterwards, the first row
    // is selected so the line buttons have a line to act on.
    m_model->refresh();
    m_pages->setCurrentWidget(m_reviewPage);
    m_table->setFocus(Qt::OtherFocusReason);
    if (m_model->rowCount() > 0 && !m_table->currentIndex().isValid()) {
        selectRow(0);
    }
    renderReview();
}

void StocktakeScreen::selectRow(int row)
{
    // Not QTableView::selectRow: right to left it looks for the column under the viewport's far edge, one pixel
    // past the last one, finds none and leaves the current row unset, so the line's actions never show.
    m_table->setCurrentIndex(m_model->index(row, 0));
}

std::optional<qsizetype> StocktakeScreen::selectedLine() const
{
    // With no current row, row() is -1, and lineAt answers nothing.
    return m_model->lineAt(m_table->currentIndex().row());
}

void StocktakeScreen::renderReview()
{
    if (!m_sheet) {
        return;
    }
    const QList<StocktakeSheet::Line>& lines = m_sheet->lines();
    // Every line whose counted quantity differs from its base is counted here, whatever its post
    // state.
    const auto differing = std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.difference() != 0; });
    m_reviewSummary->setText(QStringLiteral("%1 • %2 مادة معدودة، %3 منها فيها فرق")
                                 .arg(screenTitle + QLatin1Char(' ') + localText(m_sheet->startedAt()))
                                 .arg(lines.size())
                                 .arg(differing));
    // While posting, the line actions keep their visibility but are disabled, so the user cannot
    // change the sheet the poster is working through.
    const bool posting = isPosting();
    const std::optional<qsizetype> at = selectedLine();
    const StocktakeSheet::Line* line = at ? &lines[*at] : nullptr;
    using S = StocktakeSheet::PostState;
    // Accepting the new quantity is offered only for a pending, unskipped line whose stock moved
    // since it was counted.
    m_acceptButton->setVisible(line && line->state == S::pending && line->changedSinceCount() && !line->skipped);
    m_skipButton->setVisible(line && !line->isPosted());
    m_skipButton->setText(line && line->skipped ? QStringLiteral("إعادة إلى الاعتماد")
                                                : QStringLiteral("استبعاد من الاعتماد"));
    // Both answers are offered only for a line whose outcome is unknown: the movement was
    // recorded, or it was not and the line is sent again.
    m_recordedButton->setVisible(line && line->state == S::unknown);
    m_resendButton->setVisible(line && line->state == S::unknown);
    m_historyButton->setVisible(line != nullptr);
    for (QPushButton* b : {m_acceptButton, m_skipButton, m_recordedButton, m_resendButton}) {
        b->setEnabled(!posting);
    }
    // A finished sheet cannot be posted again; its file is removed by doPost.
    m_postButton->setEnabled(!posting && !m_sheet->isFinished());
    m_progress->setVisible(posting);
    m_cancelButton->setVisible(posting);
}

void StocktakeScreen::acceptSelected()
{
    // Each line action is guarded by isPosting as well as by the disabled buttons. It changes the
    // sheet, saves, repaints only that row and redraws the buttons.
    if (const std::optional<qsizetype> at = selectedLine(); at && !isPosting()) {
        m_sheet->acceptCurrent(*at);
        save();
        m_model->lineChanged(*at);
        renderReview();
    }
}

void StocktakeScreen::toggleSkipSelected()
{
    if (const std::optional<qsizetype> at = selectedLine(); at && !isPosting()) {
        // Skipping toggles, so the same button puts a skipped line back.
        m_sheet->setSkipped(*at, !m_sheet->lines()[*at].skipped);
        save();
        m_model->lineChanged(*at);
        renderReview();
    }
}

void StocktakeScreen::resolveSelected(bool recorded)
{
    if (const std::optional<qsizetype> at = selectedLine(); at && !isPosting()) {
        // recorded comes from which of the two buttons was pressed.
        m_sheet->resolveUnknown(*at, recorded);
        save();
        m_model->lineChanged(*at);
        renderReview();
    }
}

void StocktakeScreen::showSelectedMovements()
{
    // A product not in the loaded list still opens its movements, with the id and name the line
    // kept.
    const std::optional<qsizetype> at = selectedLine();
    if (!at) {
        return;
    }
    const StocktakeSheet::Line& line = m_sheet->lines()[*at];
    WarehouseProduct product;
    product.id = line.productId;
    product.name = line.name;
    for (const WarehouseProduct& known : m_products) {
        if (known.id == line.productId) {
            product = known;
            break;
        }
    }
    doShowMovements(product);
}

QCoro::Task<> StocktakeScreen::doShowMovements(WarehouseProduct product)
{
    // The page waits until the movements page is closed; nothing further happens here after that.
    co_await ui::PageStack::pushAndWait(this, new StockMovementsScreen(m_service, std::move(product)));
}

void StocktakeScreen::post()
{
    // A second press while posting is ignored.
    if (m_sheet && !isPosting()) {
        doPost();
    }
}

void StocktakeScreen::cancelPosting()
{
    // This only asks the poster to stop. The cancelled outcome is reported by doPost once post()
    // returns.
    m_poster->cancel();
}

QCoro::Task<> StocktakeScreen::doPost()
{
    QPointer<StocktakeScreen> self(this);
    // The local pointer keeps the same sheet alive through every await, whatever happens to
    // m_sheet meanwhile.
    const std::shared_ptr<StocktakeSheet> sheet = m_sheet;
    const bool unknown = std::any_of(sheet->lines().begin(), sheet->lines().end(), [](const auto& line) {
        return line.state == StocktakeSheet::PostState::unknown;
    });
    // Lines with an unknown outcome must be settled first, or their movement might be sent twice.
    if (unknown) {
        ui::TransientMessage::show(this, checkUnknownFirstMessage);
        co_return;
    }
    // With nothing left to send, only a finished sheet's file is removed; otherwise the file
    // stays.
    if (sheet->remainingToPost() == 0) {
        if (sheet->isFinished()) {
            m_file.remove();
        }
        ui::TransientMessage::show(this, nothingToPostMessage);
        co_return;
    }
    ui::Confirm::Question question{
        postLabel,
        QStringLiteral("ستُسجَّل حركة مخزون لكل مادة فيها فرق (%1 مادة).")
            .arg(sheet->remainingToPost()),
        postLabel};
    const bool confirmed = co_await ui::Confirm::ask(this, std::move(question));
    // After the dialog the page may be gone or closing, the user may have said no, or a posting
    // may already be running from a second press.
    if (!self || !confirmed || isPosting() || isClosing()) {
        co_return;
    }
    // Held until the poster's last save and the file's removal below are done.
    const std::optional<StocktakePostings::Hold> hold = StocktakePostings::instance().hold(m_file.path());
    // Another page's posting holds this file, so nothing is sent from here.
    if (!hold) {
        ui::TransientMessage::show(this, previousPostingMessage);
        co_return;
    }
    setWorkRunning(true);
    // This text stays until the poster's first progressed signal replaces it, after the quantities
    // have been read.
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("التحقق من كميات النظام…"));
    renderReview();
    m_progress->setVisible(true);
    m_cancelButton->setVisible(true);
    m_postButton->setEnabled(false);
    // A refused line wrote nothing; a confirmed or unknown one may have moved the stock.
    bool sent = false;
    // The flag is local and is written by reference. The connection belongs to this page, so it is
    // dropped with the page if the page is destroyed during the await. Example: refused, refused,
    // confirmed sets sent to true.
    const QMetaObject::Connection sending =
        connect(m_poster, &StocktakePoster::lineChanged, this, [&sent, sheet](qsizetype line) {
            sent = sent || sheet->lines()[line].state != StocktakeSheet::PostState::failed;
        });
    // The poster reads the current quantities, then sends line by line, saving before and after
    // each request.
    const StocktakePoster::Outcome outcome = co_await m_poster->post(sheet);
    if (!self) {
        // If the page is gone, nothing more is shown; the hold is released when this coroutine's
        // frame ends.
        co_return;
    }
    disconnect(sending);
    // stockChanged is emitted only when a line may really have moved stock, not when every line
    // was refused.
    if (sent) {
        emit stockChanged();
    }
    setWorkRunning(false);
    // Rows are sorted again, because the states and quantities may have changed.
    m_model->refresh();
    switch (outcome) {
    case StocktakePoster::Outcome::finished:
        // The poster finished, but some lines are still not done, for example ones the service
        // refused.
        if (sheet->isFinished()) {
            m_file.remove();
            ui::TransientMessage::show(this, doneMessage);
        } else {
            ui::TransientMessage::show(this, QStringLiteral("اعتُمد ما يمكن اعتماده. راجع السطور التي لم تُسجَّل ثم أعد الاعتماد."));
        }
        break;
    case StocktakePoster::Outcome::cancelled:
        ui::TransientMessage::show(this, cancelledMessage);
        break;
    case StocktakePoster::Outcome::needsDecision:
        ui::TransientMessage::show(this, decisionMessage);
        // The first line that needs a decision is selected so the accept and skip buttons apply to
        // it. The rows are searched because the model's order is not the sheet's order.
        if (const QList<qsizetype> open = sheet->linesNeedingDecision(); !open.isEmpty()) {
            for (int row = 0; row < m_model->rowCount(); ++row) {
                if (m_model->lineAt(row) == open.first()) {
                    selectRow(row);
                    break;
                }
            }
        }
        break;
    case StocktakePoster::Outcome::waitingForService:
        ui::TransientMessage::show(this, offlineMessage);
        break;
    case StocktakePoster::Outcome::saveFailed:
        // The banner shows the sheet is behind on disk, and its retry button saves again.
        showSaved(false);
        ui::TransientMessage::show(this, saveFailedMessage);
        break;
    case StocktakePoster::Outcome::interrupted:
        ui::TransientMessage::show(this, unknownMessage);
        break;
    }
    renderReview();
}

ui::TableDocument StocktakeScreen::reviewDocument() const
{
    // Callers check m_sheet before building the document.
    ui::TableDocument document(screenTitle, m_sheet->title());
    document.addDetail(QStringLiteral("عدد المواد المعدودة"), QString::number(m_sheet->lines().size()));
    document.addDetail(QStringLiteral("تاريخ الطباعة"),
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    if (!m_sheet->unmatchedCodes().isEmpty()) {
        document.addDetail(QStringLiteral("رموز لم تطابق أي مادة"), m_sheet->unmatchedCodes().join(QStringLiteral("، ")));
    }
    document.addDetail(QStringLiteral("توقيع المسؤول"), QStringLiteral("...................................."));
    QList<ui::TableDocument::Column> columns;
    // One weight per heading, in the same order, gives the six columns their relative widths.
    const QList<qreal> weights{4, 2.2, 1.2, 1.2, 1, 2.6};
    const QStringList headings = StocktakeReviewModel::headings();
    for (qsizetype i = 0; i < headings.size(); ++i) {
        columns.append({headings[i], weights[i], false});
    }
    document.setColumns(columns);
    // Same row order and cell texts as the review table, so the printout matches the screen.
    for (qsizetype line : m_sheet->byDifference()) {
        document.addRow(StocktakeReviewModel::cells(m_sheet->lines()[line]));
    }
    document.setEmptyText(QStringLiteral("لم تُعدّ أي مادة."));
    return document;
}

void StocktakeScreen::printReview()
{
    if (m_sheet) {
        ui::DocumentOutput::print(this, reviewDocument());
    }
}

void StocktakeScreen::saveReviewPdf()
{
    if (m_sheet) {
        ui::DocumentOutput::savePdf(this, reviewDocument());
    }
}

void StocktakeScreen::hideEvent(QHideEvent* event)
{
    // Closed (by the user, or by a sign-out closing every page): the page stays until the request on its way is
    // answered and recorded, and nothing more is sent, so nothing of this sheet reaches the next session.
    if (isClosing()) {
        m_poster->cancel();
    }
    ui::PageFrame::hideEvent(event);
}

bool StocktakeScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Up and down in the search field walk its results, so a product found by name is picked without the mouse.
    if (watched == m_search && event->type() == QEvent::KeyPress && m_searchResults->isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const int row = m_searchResults->currentRow() + (key == Qt::Key_Down ? 1 : -1);
            // Example: with eight results, Up at row 0 gives -1, clamped to 0, and Down at row 7
            // gives 8, clamped to 7.
            m_searchResults->setCurrentRow(std::clamp(row, 0, m_searchResults->count() - 1));
            return true;
        }
    }
    // Every other key and watched object goes to the page frame's own filter.
    return ui::PageFrame::eventFilter(watched, event);
}

} // namespace talvo
