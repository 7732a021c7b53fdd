/*
 * Takes one order through the warehouse's steps: confirming actual quantities while it awaits
 * review, starting its preparation, then marking it ready for the courier. The order stays as the
 * service's JSON in m_order, and its status, lines and cards are derived from that on demand.
 * loadOrder fetches the order, and showOrder rebuilds the whole scrolled content. Typed
 * quantities, notes and matched line ids live in members, so they outlast each rebuild. Every step
 * runs through doStep, which holds the screen busy, calls the service and reloads. Scanned
 * barcodes mark matching lines.
 */
#include "OrderFulfilmentScreen.h"

#include "service/ApiException.h"
#include "service/JsonRules.h"
#include "ui/LoadingPage.h"
#include "ui/BusyButton.h"
#include "ui/DocumentOutput.h"
#include "ui/FormField.h"
#include "ui/Icons.h"
#include "ui/PullToRefresh.h"
#include "ui/ScrollContent.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "service/FailureText.h"
#include "warehouse/orders/OrderStatus.h"
#include "warehouse/orders/PackingStatus.h"
#include "warehouse/common/WarehouseIcons.h"
#include "warehouse/printing/PickingList.h"
#include "warehouse/scanning/BarcodeMatch.h"
#include "warehouse/scanning/BarcodeScannerScreen.h"
#include "warehouse/scanning/KeyboardWedge.h"
#include "warehouse/scanning/ScanFeedback.h"
#include "warehouse/scanning/ScannedBarcodeHolder.h"

#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace talvo {

namespace {

// Notes past this length are cut while typing, in buildContent's textChanged handler.
constexpr int maxNotesLength = 2000;
// Shown beside a line's field, or as a transient message when the line has no field.
const QString quantityMessage = QStringLiteral("تأكد من الكميات: لا يجوز أن تكون سالبة أو أكبر من الكمية المطلوبة.");
// The theme's primary container: the brand teal at its palest.
const QColor matchedBackground(0xCC, 0xF1, 0xEE);

// scale multiplies the font's point size, so 1.25 on a 10-point font gives 12.5. secondary only
// sets a property for the style sheet to use.
QLabel* makeLabel(const QString& text, const QString& objectName, qreal scale = 1.0, int weight = QFont::Normal,
                  bool secondary = false)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    // Order numbers, pharmacy names and addresses, product names come from the service or from a pharmacy.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    if (secondary) {
        label->setProperty("secondary", true);
    }
    return label;
}

// A plain frame tagged with the "card" property; its look comes from the style sheet.
QFrame* makeCard(const QString& objectName)
{
    auto* card = new QFrame;
    card->setObjectName(objectName);
    card->setProperty("card", true);
    return card;
}

// The texts of one step: the button's idle label, its label while busy, and the message shown
// after success.
struct StepText
{
    QString label;
    QString busyLabel;
    QString success;
};

StepText stepText(OrderFulfilmentScreen::Step step)
{
    switch (step) {
    case OrderFulfilmentScreen::Step::confirmQuantities:
        return {QStringLiteral("اعتماد الكميات الفعلية"), QStringLiteral("جارٍ اعتماد الكميات..."),
                QStringLiteral("تم اعتماد الكميات وتحديث المخزون والفاتورة.")};
    case OrderFulfilmentScreen::Step::startPreparing:
        return {QStringLiteral("بدء تجهيز الطلب"), QStringLiteral("جارٍ التحديث..."),
                QStringLiteral("تم بدء تجهيز الطلب.")};
    case OrderFulfilmentScreen::Step::markReady:
        return {QStringLiteral("جاهز للاستلام من المندوب"), QStringLiteral("جارٍ التحديث..."),
                QStringLiteral("تم تحويل الطلب إلى جاهز للمندوب.")};
    }
    // Reached only for a value outside the three steps, and gives three empty texts.
    return {};
}

} // namespace

// The stack holds three pages (loading, error and content). Only loadOrder and showOrder choose
// which of them shows.
OrderFulfilmentScreen::OrderFulfilmentScreen(WarehouseService& service, qint64 orderId, QWidget* parent)
    : ui::PageFrame(QStringLiteral("تجهيز الطلب"), parent), m_service(service), m_orderId(orderId),
      m_refresh(new QToolButton), m_stack(new QStackedWidget), m_loadingPage(new ui::LoadingPage), m_errorLabel(new QLabel),
      m_scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("orderFulfilmentScreen"));
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setToolTip(QStringLiteral("تحديث"));
    m_refresh->setIcon(WarehouseIcons::icon(WarehouseIcons::Glyph::refresh, ui::colors::selected, 22));
    m_refresh->setIconSize(QSize(22, 22));
    m_refresh->setCursor(Qt::PointingHandCursor);
    connect(m_refresh, &QToolButton::clicked, this, &OrderFulfilmentScreen::reload);
    addTitleAction(m_refresh);
    m_printPickingList = new QPushButton(QStringLiteral("طباعة قائمة التجهيز"));
    m_printPickingList->setObjectName(QStringLiteral("printPickingListButton"));
    m_printPickingList->setCursor(Qt::PointingHandCursor);
    // Both picking list buttons stay disabled until an order has loaded, since the list is built
    // from m_order.
    m_printPickingList->setEnabled(false);
    connect(m_printPickingList, &QPushButton::clicked, this, &OrderFulfilmentScreen::printPickingList);
    addTitleAction(m_printPickingList);
    m_savePickingListPdf = new QPushButton(QStringLiteral("حفظ PDF"));
    m_savePickingListPdf->setObjectName(QStringLiteral("savePickingListPdfButton"));
    m_savePickingListPdf->setCursor(Qt::PointingHandCursor);
    m_savePickingListPdf->setEnabled(false);
    connect(m_savePickingListPdf, &QPushButton::clicked, this, &OrderFulfilmentScreen::savePickingListPdf);
    addTitleAction(m_savePickingListPdf);

    m_stack->setObjectName(QStringLiteral("orderStack"));
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setProperty("secondary", true);
    m_scroll->setObjectName(QStringLiteral("contentPage"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* pull = new ui::PullToRefresh(m_scroll);
    // A pull's refresh request goes to reload, the same slot that the refresh button and F5 use.
    connect(pull, &ui::PullToRefresh::refreshRequested, this, &OrderFulfilmentScreen::reload);
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_errorLabel);
    m_stack->addWidget(m_scroll);
    setContent(m_stack);
    // Scans typed by a barcode gun anywhere on this screen belong to its lines.
    KeyboardWedge::takeScans(this, [this](const QString& code) { return onGunScan(code); });
    // The first load starts from the constructor.
    reload();
}

void OrderFulfilmentScreen::printPickingList()
{
    outputPickingList(false);
}

void OrderFulfilmentScreen::savePickingListPdf()
{
    outputPickingList(true);
}

void OrderFulfilmentScreen::outputPickingList(bool asPdf)
{
    // From the order as shown: printing needs no answer from the service.
    if (!m_order) {
        // With no order loaded, nothing is built or output.
        return;
    }
    // Building the document, printing it and saving it can each throw. Any failure becomes a
    // transient message instead of leaving the handler.
    try {
        const ui::TableDocument list = PickingList::build(*m_order, QDateTime::currentDateTime());
        if (asPdf) {
            ui::DocumentOutput::savePdf(this, list);
        } else {
            ui::DocumentOutput::print(this, list);
        }
    } catch (...) {
        ui::TransientMessage::show(this, failureText(std::current_exception()), ui::TransientMessage::Kind::failure);
    }
}

// Empty when no order is loaded or when the order has no status field.
QString OrderFulfilmentScreen::status() const
{
    return m_order ? jsonText(*m_order, "status", QString()) : QString();
}

QString OrderFulfilmentScreen::packingStatus() const
{
    // A missing packing status counts as pending, with or without an order.
    return m_order ? jsonText(*m_order, "packing_status", PackingStatus::pending) : PackingStatus::pending;
}

bool OrderFulfilmentScreen::awaitingReview() const
{
    return status() == OrderStatus::submitted;
}

bool OrderFulfilmentScreen::canStartPreparing() const
{
    const QString orderStatus = status();
    // Both a full and a partial confirmation allow preparing to start.
    return orderStatus == OrderStatus::confirmed || orderStatus == OrderStatus::partiallyConfirmed;
}

bool OrderFulfilmentScreen::canMarkReady() const
{
    // Once the packing status is ready, no mark-ready step is offered, even while the order is
    // still preparing.
    return status() == OrderStatus::preparing && packingStatus() != PackingStatus::ready;
}

// The lines are parsed afresh from the JSON on each call. A missing or non-array "items" gives no
// lines.
QList<OrderLine> OrderFulfilmentScreen::lines() const
{
    QList<OrderLine> result;
    if (!m_order) {
        return result;
    }
    const auto items = m_order->find("items");
    if (items == m_order->end() || !items->is_array()) {
        return result;
    }
    for (const auto& item : *items) {
        result.append(OrderLine::parse(item));
    }
    return result;
}

void OrderFulfilmentScreen::keyPressEvent(QKeyEvent* event)
{
    // F5 reloads; other keys go on to the frame.
    if (event->key() == Qt::Key_F5) {
        reload();
        return;
    }
    ui::PageFrame::keyPressEvent(event);
}

void OrderFulfilmentScreen::reload()
{
    // The coroutine is started and left to run; its result is dropped in doReload.
    doReload();
}

QCoro::Task<> OrderFulfilmentScreen::doReload()
{
    // The failure, if any, is already on screen.
    co_await loadOrder();
}

QCoro::Task<std::optional<QString>> OrderFulfilmentScreen::loadOrder()
{
    QPointer<OrderFulfilmentScreen> self(this);
    // Each load takes a new generation. An answer that arrives after a newer load has started sees
    // a different number and is dropped. Example: two quick reloads take 1 and 2; when the first
    // answer lands, m_generation is already 2, so only the second is shown.
    const quint64 generation = ++m_generation;
    // Cleared so that the next showOrder takes quantities and notes afresh from the loaded order.
    // Anything typed before is discarded by a reload.
    m_inputsInitialised = false;
    m_matchedLineIds.clear();
    m_order.reset();
    m_printPickingList->setEnabled(false);
    m_savePickingListPdf->setEnabled(false);
    // The content holding this button is about to be replaced, so setBusy must not reach it until
    // buildContent makes a new one.
    m_actionButton = nullptr;
    // The loading page shows while the request is pending.
    m_stack->setCurrentWidget(m_loadingPage);
    std::optional<QString> failure;
    try {
        ordered_json order = co_await m_service.getOrder(m_orderId);
        // The screen may be gone, or a newer load may have started, while the request was awaited.
        if (!self || generation != m_generation) {
            co_return std::nullopt;
        }
        m_order = std::move(order);
        m_printPickingList->setEnabled(true);
        m_savePickingListPdf->setEnabled(true);
        // This runs inside the try, so a throw while building the content is reported the same way
        // as a failed read.
        showOrder();
    } catch (...) {
        // The failure is kept for after the handler, where the screen's state is checked again
        // before anything is shown.
        failure = failureText(std::current_exception());
    }
    // A superseded or destroyed load reports no failure, so doStep shows no message for it.
    if (!self || generation != m_generation) {
        co_return std::nullopt;
    }
    if (failure) {
        m_errorLabel->setText(*failure);
        m_stack->setCurrentWidget(m_errorLabel);
    }
    // nullopt on success, the failure text otherwise. doReload ignores it; doStep shows it as a
    // message too.
    co_return failure;
}

void OrderFulfilmentScreen::initialiseInputs()
{
    // The notes start from the order's warehouse_notes, empty when it has none.
    m_notesInput = jsonText(*m_order, "warehouse_notes", QString());
    m_quantityInputs.clear();
    for (const OrderLine& line : lines()) {
        if (line.id != 0) {
            // Each field starts at the confirmed quantity if there is one, otherwise at the
            // requested quantity. Example: requested 10 with none confirmed gives "10"; with 7
            // confirmed it gives "7". Lines with id 0 get no entry, and so no field.
            m_quantityInputs.insert(line.id, QString::number(line.confirmedQuantity.value_or(line.requestedQuantity)));
        }
    }
    m_inputsInitialised = true;
}

void OrderFulfilmentScreen::showOrder()
{
    if (!m_order) {
        return;
    }
    // Only the first showing after a load takes values from the order. Later rebuilds, such as
    // after a scan match, keep what was typed.
    if (!m_inputsInitialised) {
        initialiseInputs();
    }
    // The whole content is built anew on every showing. The line cards read their state from
    // m_quantityInputs and m_matchedLineIds.
    ui::ScrollContent::replace(m_scroll, buildContent());
    m_stack->setCurrentWidget(m_scroll);
}

QWidget* OrderFulfilmentScreen::buildContent()
{
    // Each state is read once, so every part of this build agrees on the order's state.
    const QString packing = packingStatus();
    const bool awaitingReview = this->awaitingReview();
    const bool canStartPreparing = this->canStartPreparing();
    const bool canMarkReady = this->canMarkReady();

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("orderContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 24, 32, 32);
    column->setSpacing(16);
    column->addWidget(buildHeaderCard());

    // Reset on each build. setBusy touches only the scan button of this build, and there is none
    // unless the order awaits review.
    m_scanButton = nullptr;
    if (awaitingReview) {
        m_scanButton = new QPushButton(QStringLiteral("مسح باركود مادة للتأكد أثناء التجهيز"));
        m_scanButton->setObjectName(QStringLiteral("scanLineButton"));
        m_scanButton->setIcon(ui::Icons::make(ui::Icons::Shape::barcode, ui::colors::selected, false, 22));
        m_scanButton->setCursor(Qt::PointingHandCursor);
        m_scanButton->setMinimumHeight(40);
        connect(m_scanButton, &QPushButton::clicked, this, &OrderFulfilmentScreen::scanLine);
        // At the leading edge and as wide as its text, under the order it belongs to.
        column->addWidget(m_scanButton, 0, Qt::AlignLeading);
        column->addWidget(
            makeLabel(QStringLiteral("أدخل الكمية الفعلية لكل مادة. الكمية صفر تعني أن المادة غير متوفرة. "
                                     "يتم تحديث الفاتورة والمخزون عند الاعتماد."),
                      QStringLiteral("instructions"), 1.0, QFont::Normal, true));
    }
    column->addWidget(makeLabel(QStringLiteral("مواد الطلب"), QStringLiteral("linesHeading"), 1.25, QFont::Bold));
    const QList<OrderLine> orderLines = lines();
    // An order without lines still shows the heading, with a card saying so.
    if (orderLines.isEmpty()) {
        QFrame* empty = makeCard(QStringLiteral("noLines"));
        auto* emptyLayout = new QVBoxLayout(empty);
        emptyLayout->setContentsMargins(20, 20, 20, 20);
        emptyLayout->addWidget(makeLabel(QStringLiteral("لا توجد مواد في هذا الطلب."), QStringLiteral("noLinesText"),
                                         1.0, QFont::Normal, true));
        column->addWidget(empty);
    }
    for (const OrderLine& line : orderLines) {
        column->addWidget(buildLineCard(line, awaitingReview));
    }

    auto* notesLabel = makeLabel(QStringLiteral("ملاحظات المذخر"), QStringLiteral("notesLabel"), 1.0, QFont::DemiBold);
    column->addWidget(notesLabel);
    auto* notes = new QPlainTextEdit(m_notesInput);
    notes->setObjectName(QStringLiteral("notesInput"));
    notes->setPlaceholderText(QStringLiteral("ملاحظة اختيارية تظهر ضمن سجل الطلب"));
    notes->setTabChangesFocus(true);
    const int lineHeight = notes->fontMetrics().lineSpacing();
    notes->setFixedHeight(lineHeight * 3 + 26);
    notes->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #FFFFFF; border: 1px solid #D1D5DB; "
                                        "border-radius: 10px; padding: 6px 10px; }"
                                        "QPlainTextEdit:disabled { background: #F3F4F6; color: #6B7280; }"));
    // The notes can be edited only when one of the three steps is on offer, since only a step
    // sends them.
    notes->setEnabled(awaitingReview || canStartPreparing || canMarkReady);
    // Each change is copied into m_notesInput, so a rebuild starts from it. Past the limit, the
    // text is cut and set again, which raises textChanged once more. That second pass finds
    // exactly maxNotesLength characters and changes nothing. Pasting 2500 characters keeps the
    // first 2000, with the cursor at the end.
    connect(notes, &QPlainTextEdit::textChanged, this, [this, notes] {
        QString text = notes->toPlainText();
        if (text.size() > maxNotesLength) {
            text.truncate(maxNotesLength);
            notes->setPlainText(text);
            notes->moveCursor(QTextCursor::End);
        }
        m_notesInput = text;
    });
    column->addWidget(notes);

    // At most one step is offered, in this order of priority. With none, no action button is
    // shown.
    std::optional<Step> step;
    if (awaitingReview) {
        step = Step::confirmQuantities;
    } else if (canStartPreparing) {
        step = Step::startPreparing;
    } else if (canMarkReady) {
        step = Step::markReady;
    }
    if (step) {
        const StepText text = stepText(*step);
        m_actionButton = new ui::BusyButton(text.label, text.busyLabel);
        m_actionButton->setObjectName(QStringLiteral("actionButton"));
        m_actionButton->setPrimary(true);
        m_actionButton->setMinimumHeight(44);
        m_actionButton->setProperty(ui::TransientMessage::keepsClearProperty, true);
        // A rebuild during a step, as loadOrder does after one, keeps the new button in its busy
        // look.
        m_actionButton->setBusy(m_busy);
        switch (*step) {
        case Step::confirmQuantities:
            connect(m_actionButton, &QPushButton::clicked, this, &OrderFulfilmentScreen::confirmQuantities);
            break;
        case Step::startPreparing:
            connect(m_actionButton, &QPushButton::clicked, this, &OrderFulfilmentScreen::startPreparing);
            break;
        case Step::markReady:
            connect(m_actionButton, &QPushButton::clicked, this, &OrderFulfilmentScreen::markReady);
            break;
        }
        column->addWidget(m_actionButton);
    } else {
        m_actionButton = nullptr;
    }

    // Shown whenever packing is ready, whatever the order's status.
    if (packing == PackingStatus::ready) {
        QFrame* info = makeCard(QStringLiteral("readyInfo"));
        info->setStyleSheet(QStringLiteral("QFrame#readyInfo { background: #E6F8F6; border: 1px solid #00B8A9; }"));
        auto* infoRow = new QHBoxLayout(info);
        infoRow->setContentsMargins(18, 16, 18, 16);
        infoRow->setSpacing(14);
        auto* badge = new QLabel;
        badge->setPixmap(WarehouseIcons::badge(WarehouseIcons::Glyph::ready, ui::colors::selected, 44));
        infoRow->addWidget(badge, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->addWidget(
            makeLabel(QStringLiteral("الطلب جاهز للمندوب"), QStringLiteral("readyTitle"), 1.1, QFont::Bold));
        texts->addWidget(makeLabel(QStringLiteral("يمكن للإدارة إسناد مهمة التوصيل من مركز التحكم."),
                                   QStringLiteral("readyText"), 1.0, QFont::Normal, true));
        infoRow->addLayout(texts, 1);
        column->addWidget(info);
    }
    column->addStretch();
    // Reapplies the busy state to the controls this build just made.
    setBusy(m_busy);
    return content;
}

QWidget* OrderFulfilmentScreen::buildHeaderCard()
{
    // Called only from buildContent, which runs only when m_order is set.
    const ordered_json& order = *m_order;
    QFrame* card = makeCard(QStringLiteral("orderHeader"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(22, 18, 22, 18);
    row->setSpacing(16);
    auto* badge = new QLabel;
    // The badge's colour follows the order status.
    badge->setPixmap(WarehouseIcons::badge(WarehouseIcons::Glyph::order, orderStatusColor(status()), 52));
    row->addWidget(badge, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(
        makeLabel(jsonText(order, "order_number", QString()), QStringLiteral("orderNumber"), 1.45, QFont::Bold));
    column->addWidget(makeLabel(QStringLiteral("الحالة: ") + orderStatusLabel(status()), QStringLiteral("statusLine")));
    column->addWidget(
        makeLabel(QStringLiteral("التجهيز: ") + packingStatusLabel(packingStatus()), QStringLiteral("packingLine")));
    // A missing total shows as "0".
    column->addWidget(makeLabel(QStringLiteral("الإجمالي الحالي: ") +
                                    jsonText(order, "total_iqd", QStringLiteral("0")) + QStringLiteral(" د.ع"),
                                QStringLiteral("totalLine"), 1.0, QFont::DemiBold));
    const auto pharmacy = order.find("pharmacy");
    // The divider and the pharmacy lines appear only when "pharmacy" is an object. A missing name
    // or address shows "-".
    if (pharmacy != order.end() && pharmacy->is_object()) {
        auto* divider = new QFrame;
        divider->setObjectName(QStringLiteral("pharmacyDivider"));
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: #E5E7EB;"));
        column->addWidget(divider);
        column->addWidget(makeLabel(QStringLiteral("الصيدلية: ") + jsonText(*pharmacy, "name_ar", QStringLiteral("-")),
                                    QStringLiteral("pharmacyLine")));
        column->addWidget(makeLabel(QStringLiteral("العنوان: ") + jsonText(*pharmacy, "address", QStringLiteral("-")),
                                    QStringLiteral("addressLine"), 1.0, QFont::Normal, true));
    }
    row->addLayout(column, 1);
    return card;
}

QWidget* OrderFulfilmentScreen::buildLineCard(const OrderLine& line, bool awaitingReview)
{
    // A line is shown as matched once a scan has hit it since the last load.
    const bool matched = m_matchedLineIds.contains(line.id);
    // The object name carries the line id, such as "line_42". The style sheet below is scoped to
    // that name, so only this card changes.
    QFrame* card = makeCard(QStringLiteral("line_%1").arg(line.id));
    card->setProperty("matched", matched);
    if (matched) {
        card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid #00B8A9; }")
                                .arg(card->objectName(), matchedBackground.name()));
    }
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(14);
    auto* badge = new QLabel;
    badge->setObjectName(QStringLiteral("lineIcon"));
    badge->setPixmap(WarehouseIcons::badge(matched ? WarehouseIcons::Glyph::matched : WarehouseIcons::Glyph::product,
                                           matched ? ui::colors::selected : ui::colors::primary, 44));
    row->addWidget(badge, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(makeLabel(line.name, QStringLiteral("lineName"), 1.08, QFont::Bold));
    column->addWidget(makeLabel(QStringLiteral("المطلوب: ") + QString::number(line.requestedQuantity) +
                                    QStringLiteral(" • المتاح في المخزون: ") + QString::number(line.availableStock),
                                QStringLiteral("lineQuantities"), 1.0, QFont::Normal, true));
    if (line.barcodeKey) {
        column->addWidget(makeLabel(QStringLiteral("الباركود: ") + *line.barcodeKey, QStringLiteral("lineBarcode"),
                                    0.95, QFont::Normal, true));
    }
    // During review the confirmed quantity sits in the field, so this label appears only once
    // review is over.
    if (!awaitingReview && line.confirmedQuantity) {
        column->addWidget(makeLabel(QStringLiteral("المؤكد: ") + QString::number(*line.confirmedQuantity),
                                    QStringLiteral("lineConfirmed"), 1.0, QFont::DemiBold));
    }
    row->addLayout(column, 1);

    // A field appears only when the order awaits review and the line got an entry in
    // initialiseInputs, which skips id 0.
    if (awaitingReview && m_quantityInputs.contains(line.id)) {
        auto* inputColumn = new QVBoxLayout;
        inputColumn->setSpacing(3);
        inputColumn->addWidget(
            makeLabel(QStringLiteral("الكمية المؤكدة"), QStringLiteral("quantityLabel"), 0.95, QFont::DemiBold));
        auto* input = new QLineEdit(m_quantityInputs.value(line.id));
        input->setObjectName(QStringLiteral("quantity_%1").arg(line.id));
        input->setFixedWidth(150);
        input->setInputMethodHints(Qt::ImhDigitsOnly);
        input->setAlignment(Qt::AlignCenter);
        // Only ASCII digits up to the requested quantity can be typed; a number within that many digits but
        // above it can stand while typing and is refused on confirming, beside this line.
        auto* validator = new QIntValidator(0, int(std::clamp<qint64>(line.requestedQuantity, 0, INT_MAX)), input);
        // QIntValidator takes an int, so its top is the requested quantity clamped into 0 to
        // INT_MAX. A negative requested quantity leaves only 0 valid.
        validator->setLocale(QLocale::c());
        input->setValidator(validator);
        const qint64 id = line.id;
        // Each keystroke is kept by line id, so a rebuild, such as after a scan, refills the field
        // from m_quantityInputs.
        connect(input, &QLineEdit::textChanged, this, [this, id](const QString& text) { m_quantityInputs[id] = text; });
        // Enter hands the keyboard back to the screen, where the next scan is taken as a scan.
        connect(input, &QLineEdit::returnPressed, this, [this] { m_scroll->setFocus(); });
        inputColumn->addWidget(input);
        inputColumn->addWidget(makeLabel(QStringLiteral("من 0 إلى ") + QString::number(line.requestedQuantity),
                                         QStringLiteral("quantityHint"), 0.9, QFont::Normal, true));
        // Named by line id so that confirmQuantities can find, clear and fill it.
        auto* error = ui::FormField::errorLabel(QStringLiteral("quantityError_%1").arg(line.id));
        error->setMaximumWidth(260);
        inputColumn->addWidget(error);
        row->addLayout(inputColumn);
    }
    return card;
}

void OrderFulfilmentScreen::markLinesMatched(const QList<qint64>& lineIds)
{
    // Ids not among the order's lines, repeated ids and lines already matched change nothing. A
    // rebuild happens only when at least one line was newly marked.
    bool changed = false;
    for (const OrderLine& line : lines()) {
        if (lineIds.contains(line.id) && !m_matchedLineIds.contains(line.id)) {
            m_matchedLineIds.insert(line.id);
            changed = true;
        }
    }
    if (changed) {
        showOrder();
    }
}

void OrderFulfilmentScreen::markProductsMatched(const QList<qint64>& productIds)
{
    QList<qint64> lineIds;
    for (const OrderLine& line : lines()) {
        // A product id of 0 never matches. Every line of a matched product is marked.
        if (line.productId != 0 && productIds.contains(line.productId)) {
            lineIds.append(line.id);
        }
    }
    markLinesMatched(lineIds);
}

bool OrderFulfilmentScreen::hasUnsavedEdits() const
{
    // With no order, no inputs yet, or a step running, nothing counts as unsaved; in the last case
    // the edits are being sent.
    if (!m_order || !m_inputsInitialised || m_busy) {
        return false;
    }
    const bool notesEditable = awaitingReview() || canStartPreparing() || canMarkReady();
    // The notes count only while they can be edited.
    if (notesEditable && m_notesInput != jsonText(*m_order, "warehouse_notes", QString())) {
        return true;
    }
    if (awaitingReview()) {
        for (const OrderLine& line : lines()) {
            const QString initial = QString::number(line.confirmedQuantity.value_or(line.requestedQuantity));
            // A line without an entry counts as unchanged, because the lookup falls back to its
            // initial value.
            if (line.id != 0 && m_quantityInputs.value(line.id, initial) != initial) {
                return true;
            }
        }
    }
    return false;
}

void OrderFulfilmentScreen::setBusy(bool busy)
{
    m_busy = busy;
    setWorkRunning(busy);
    m_refresh->setEnabled(!busy);
    if (m_scanButton) {
        m_scanButton->setEnabled(!busy);
    }
    if (m_actionButton) {
        m_actionButton->setBusy(busy);
    }
}

void OrderFulfilmentScreen::confirmQuantities()
{
    if (m_busy || !m_order) {
        return;
    }
    QList<WarehouseService::ConfirmedLine> confirmed;
    // Every earlier refusal is cleared first, so at most the current first bad line shows one.
    for (QLabel* error : m_scroll->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^quantityError_")))) {
        ui::FormField::showError(error, std::nullopt);
    }
    for (const OrderLine& line : lines()) {
        // A line with id 0 has no field and is parsed from an empty text.
        const QString text = line.id != 0 ? m_quantityInputs.value(line.id) : QString();
        // The requested quantity is passed as the bound the parse checks against.
        const std::optional<qint64> quantity = OrderLine::parseQuantity(text, line.requestedQuantity);
        if (!quantity) {
            // The refusal stands beside the line's own field, clear of the buttons; a line without a field
            // (no id) can only be named in a message.
            auto* error = m_scroll->findChild<QLabel*>(QStringLiteral("quantityError_%1").arg(line.id));
            // Validation stops at the first refused line, and nothing is sent.
            if (line.id == 0 || !error) {
                ui::TransientMessage::show(this, quantityMessage, ui::TransientMessage::Kind::failure);
                return;
            }
            ui::FormField::showError(error, quantityMessage);
            focusQuantity(line.id);
            return;
        }
        // Every line goes into the request, in the order's line order.
        confirmed.append({line.id, *quantity});
    }
    // The current notes are sent with the quantities.
    doStep(Step::confirmQuantities, std::move(confirmed), m_notesInput);
}

void OrderFulfilmentScreen::startPreparing()
{
    if (!m_busy && m_order) {
        doStep(Step::startPreparing, {}, m_notesInput);
    }
}

void OrderFulfilmentScreen::markReady()
{
    if (!m_busy && m_order) {
        doStep(Step::markReady, {}, m_notesInput);
    }
}

// The parameters are taken by value, so they live in the coroutine frame across the await.
QCoro::Task<> OrderFulfilmentScreen::doStep(Step step, QList<WarehouseService::ConfirmedLine> lines, QString notes)
{
    QPointer<OrderFulfilmentScreen> self(this);
    // The screen stays busy from before the request until after the follow-up reload, so no second
    // step or button scan can start in between.
    setBusy(true);
    // The outcome is carried out of the try because co_await cannot appear inside a handler, and
    // the reload that follows success needs one.
    bool succeeded = false;
    try {
        switch (step) {
        case Step::confirmQuantities:
            co_await m_service.confirmOrderQuantities(m_orderId, std::move(lines), std::move(notes));
            break;
        case Step::startPreparing:
            co_await m_service.startPreparingOrder(m_orderId, std::move(notes));
            break;
        case Step::markReady:
            co_await m_service.markOrderReadyForDelivery(m_orderId, std::move(notes));
            break;
        }
        succeeded = true;
    } catch (const ApiException& e) {
        // A service refusal shows its own message. Nothing is shown once the screen is closing or
        // gone.
        if (self && !isClosing()) {
            ui::TransientMessage::show(this, e.message(), ui::TransientMessage::Kind::failure);
        }
    } catch (...) {
        // The offline layer's refusal and transport failures: the step did not happen, and the page that tried it
        // says why; the quantities and notes typed stay as they are.
        const QString text = failureText(std::current_exception());
        qWarning() << "order step failed:" << text;
        if (self && !isClosing()) {
            ui::TransientMessage::show(this, text, ui::TransientMessage::Kind::failure);
        }
    }
    // If the screen was destroyed, setBusy is not reached, and nothing is left to update.
    if (!self) {
        co_return;
    }
    // On success while the screen is still open: a success message, then a reload. A closing
    // screen skips both, but setBusy(false) below still runs.
    if (succeeded && !isClosing()) {
        ui::TransientMessage::show(this, stepText(step).success, ui::TransientMessage::Kind::success);
        // loadOrder runs while the screen is still busy, so the rebuilt action button looks busy
        // until setBusy(false) below. A failed load also puts up the error page; here it is shown
        // as a message as well.
        const std::optional<QString> failure = co_await loadOrder();
        if (!self) {
            co_return;
        }
        if (failure) {
            ui::TransientMessage::show(this, *failure, ui::TransientMessage::Kind::failure);
        }
    }
    setBusy(false);
}

void OrderFulfilmentScreen::scanLine()
{
    if (!m_busy && m_order) {
        doScanLine();
    }
}

QCoro::Task<> OrderFulfilmentScreen::doScanLine()
{
    QPointer<OrderFulfilmentScreen> self(this);
    const std::optional<QString> code = co_await BarcodeScannerScreen::scan(this);
    // No sound plays when no code came back, when the screen was destroyed during the scan, or
    // when the code is blank.
    if (!self || !code || code->trimmed().isEmpty()) {
        co_return;
    }
    // One sound for the scan, after the match says what it was.
    if (takesScans() && matchScannedCode(*code)) {
        ScanFeedback::instance().accepted();
    } else {
        ScanFeedback::instance().unmatched();
    }
}

bool OrderFulfilmentScreen::takesScans() const
{
    // Scans count only with an order loaded, no step running, and the order awaiting review.
    return m_order && !m_busy && awaitingReview();
}

std::optional<qint64> OrderFulfilmentScreen::matchScannedCode(const QString& scanned)
{
    // Surrounding spaces and line ends are trimmed before matching.
    const QString code = scanned.trimmed();
    if (code.isEmpty() || !m_order) {
        return std::nullopt;
    }
    const QList<OrderLine> orderLines = lines();
    // One key per line, in line order, with nullopt for lines without a barcode, so the index
    // returned is the line's position.
    QList<std::optional<QString>> keys;
    for (const OrderLine& line : orderLines) {
        keys.append(line.barcodeKey);
    }
    // When two lines share a barcode, the first one wins.
    const std::optional<qsizetype> index = BarcodeMatch::firstMatchingLine(keys, code);
    if (!index) {
        ui::TransientMessage::show(this, BarcodeMatch::noMatchMessage(code), ui::TransientMessage::Kind::failure);
        return std::nullopt;
    }
    const OrderLine& line = orderLines.at(*index);
    // Scanning a matched line again repeats the message but does not rebuild.
    if (!m_matchedLineIds.contains(line.id)) {
        m_matchedLineIds.insert(line.id);
        showOrder();
    }
    ui::TransientMessage::show(this, BarcodeMatch::matchedMessage(line.name), ui::TransientMessage::Kind::success);
    // onGunScan uses the returned id to focus that line's quantity field.
    return line.id;
}

ui::ScanReceiver::Outcome OrderFulfilmentScreen::onGunScan(const QString& code)
{
    if (!takesScans()) {
        return ui::ScanReceiver::Outcome::refused;
    }
    // Published as a scan from the scanner screen would be: back in the shell, the banner and the stock tab
    // show it.
    ScannedBarcodeHolder::instance().publish(code);
    // The code is published before matching, so an unmatched code is published too; only a match
    // moves focus.
    const std::optional<qint64> lineId = matchScannedCode(code);
    if (!lineId) {
        return ui::ScanReceiver::Outcome::refused;
    }
    focusQuantity(*lineId);
    return ui::ScanReceiver::Outcome::taken;
}

void OrderFulfilmentScreen::focusQuantity(qint64 lineId)
{
    auto* input = m_scroll->findChild<QLineEdit*>(QStringLiteral("quantity_%1").arg(lineId));
    if (!input) {
        return;
    }
    // The margins keep the field clear of the view's edges when it is scrolled into sight.
    m_scroll->ensureWidgetVisible(input, 40, 80);
    input->setFocus(Qt::OtherFocusReason);
    // The whole text is selected, so the digits typed next replace the old quantity.
    input->selectAll();
}

} // namespace talvo
