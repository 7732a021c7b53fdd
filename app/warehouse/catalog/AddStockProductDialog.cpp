/*
 * Builds the stock form for one catalogue product and sends it to the warehouse service. The
 * static checkForm yields a message per numeric field, and readForm turns texts that pass into a
 * NewStockProduct. save shows those messages, focuses the first failing field and only then starts
 * the doSave coroutine. While a send is pending, m_saving blocks a second save and any rejection.
 * The answer either closes the dialog, with Accepted or resultUnknown, or shows the refusal above
 * the buttons with everything typed kept.
 */
#include "AddStockProductDialog.h"

#include "service/WarehouseService.h"
#include "service/WriteOutcome.h"
#include "ui/Bidi.h"
#include "ui/FormField.h"
#include "ui/FormKeys.h"
#include "service/FailureText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>

namespace talvo {

namespace {

constexpr int contentWidth = 460;

// At most 18 digits keeps toLongLong within qint64. "+42" gives 42, while "1.5", "12a" and "" give
// none.
std::optional<qint64> wholeNumber(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    return whole.match(text).hasMatch() ? std::optional<qint64>(text.toLongLong()) : std::nullopt;
}

std::optional<QString> unlessBlank(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A whole number of 0 or more; none for anything else, blank included.
std::optional<qint64> countOrPrice(const QString& trimmed)
{
    const std::optional<qint64> number = wholeNumber(trimmed);
    // "-3" passes wholeNumber but is refused here.
    return number && *number >= 0 ? number : std::nullopt;
}

// One field of the form: the edit's object name and the text used as both label and placeholder.
struct FieldSpec
{
    const char* objectName;
    QString label;
    // The message line under a numeric field; none for a text field.
    const char* errorName;
};

} // namespace

AddStockProductDialog::AddStockProductDialog(WarehouseService& service, const MasterProduct& product, QWidget* parent)
    : QDialog(parent), m_service(service), m_productId(product.id),
      m_sendError(ui::FormField::errorLabel(QStringLiteral("sendError"))),
      m_add(new QPushButton(QStringLiteral("إضافة للمخزون")))
{
    setObjectName(QStringLiteral("addStockProductDialog"));
    const QString title = QStringLiteral("إضافة: ") + product.name;
    setWindowTitle(title);
    setModal(true);

    // The order must follow the Field enum, since every array is indexed by Field.
    const std::array<FieldSpec, fieldCount> specs{{
        {"openingInput", QStringLiteral("الرصيد الافتتاحي"), "openingError"},
        {"unitPriceInput", QStringLiteral("سعر البيع للوحدة بالدينار"), "unitPriceError"},
        {"costPriceInput", QStringLiteral("سعر الشراء للوحدة (اختياري)"), "costPriceError"},
        {"minimumStockInput", QStringLiteral("حد إعادة الطلب"), "minimumStockError"},
        {"bonusInput", QStringLiteral("كمية البونص (اختياري)"), "bonusError"},
        {"skuInput", QStringLiteral("SKU أو الباركود (اختياري)"), nullptr},
        {"shelfInput", QStringLiteral("رف أو موقع التخزين (اختياري)"), nullptr},
        {"expiryInput", QStringLiteral("تاريخ الانتهاء YYYY-MM-DD (اختياري)"), nullptr},
    }};
    // Opening balance, reorder level and bonus start at "0", and the SKU starts as the product's
    // barcode when it has one.
    const std::array<QString, fieldCount> initial{QStringLiteral("0"), {}, {}, QStringLiteral("0"), QStringLiteral("0"),
                                                  product.barcode.value_or(QString()), {}, {}};

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 18, 20, 18);
    outer->setSpacing(10);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    // The product's names come from the master catalogue.
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    // The heading is 15% larger than the default font.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.15);
    heading->setFont(headingFont);
    outer->addWidget(heading);

    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("formContent"));
    form->setFixedWidth(contentWidth);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* scientific = new QLabel(product.scientificName.value_or(QString()));
    scientific->setObjectName(QStringLiteral("scientificName"));
    scientific->setTextFormat(Qt::PlainText);
    scientific->setProperty("secondary", true);
    QFont smallFont = scientific->font();
    smallFont.setPointSizeF(smallFont.pointSizeF() * 0.9);
    scientific->setFont(smallFont);
    // Reserves one line so the form keeps its shape when the scientific name is absent.
    scientific->setMinimumHeight(scientific->fontMetrics().lineSpacing());
    column->addWidget(scientific);
    for (int i = 0; i < fieldCount; ++i) {
        auto* edit = new QLineEdit(initial.at(i));
        edit->setObjectName(QString::fromLatin1(specs.at(i).objectName));
        edit->setPlaceholderText(ui::Bidi::rightToLeft(specs.at(i).label));
        ui::Bidi::alignToLeadingEdge(edit);
        // Only numeric fields have an error line, so the same test picks them for a digits
        // keyboard.
        if (specs.at(i).errorName) {
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
        } else if (i == expiry) {
            edit->setInputMethodHints(Qt::ImhDate | Qt::ImhTime);
        }
        // "SKU أو الباركود" starts with Latin letters and would otherwise be laid out left to right.
        auto* label = new QLabel(ui::Bidi::rightToLeft(specs.at(i).label));
        label->setBuddy(edit);
        column->addSpacing(4);
        column->addWidget(label);
        column->addWidget(edit);
        if (specs.at(i).errorName) {
            // m_errors stays null for the three text fields; save tests for that before showing a
            // message.
            m_errors[i] = ui::FormField::errorLabel(QString::fromLatin1(specs.at(i).errorName));
            column->addWidget(m_errors[i]);
        }
        m_fields[i] = edit;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidget(form);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Leaves room for the vertical scroll bar plus 4 px so the 460 px form is never cut across.
    scroll->setFixedWidth(contentWidth + scroll->verticalScrollBar()->sizeHint().width() + 4);
    // The form shows whole up to 520 px tall; a taller form scrolls.
    scroll->setMinimumHeight(std::min(form->sizeHint().height(), 520));
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("إلغاء"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_add->setObjectName(QStringLiteral("addButton"));
    m_add->setProperty("primary", true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_add);
    // It carries the service's own words.
    m_sendError->setTextFormat(Qt::PlainText);
    outer->addWidget(m_sendError);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &AddStockProductDialog::save);
    ui::FormKeys::install(this, m_add);
    m_fields[opening]->setFocus();
}

AddStockProductDialog::FieldMessages AddStockProductDialog::checkForm(const FieldTexts& texts)
{
    FieldMessages messages;
    // A field is refused unless it is blank where blank is allowed or a whole number of 0 or more
    // after trimming. For example, a blank cost passes, a blank opening fails, and " 5 " as bonus
    // passes.
    const auto refuse = [&](Field field, bool mayBeBlank, const QString& message) {
        const QString trimmed = texts.at(field).trimmed();
        if (!(mayBeBlank && trimmed.isEmpty()) && !countOrPrice(trimmed)) {
            messages[field] = message;
        }
    };
    // Both required fields share one message naming them both.
    refuse(opening, false, invalidMessage);
    refuse(unitPrice, false, invalidMessage);
    refuse(costPrice, true, invalidCostMessage);
    refuse(minimumStock, true, invalidMinimumMessage);
    refuse(bonus, true, invalidBonusMessage);
    return messages;
}

std::optional<NewStockProduct> AddStockProductDialog::readForm(qint64 productId, const FieldTexts& texts)
{
    const FieldMessages messages = checkForm(texts);
    // Any message means no product, so the opening and sale price read below always hold a number.
    if (std::any_of(messages.begin(), messages.end(), [](const auto& message) { return message.has_value(); })) {
        return std::nullopt;
    }
    FieldTexts trimmed;
    for (int i = 0; i < fieldCount; ++i) {
        trimmed[i] = texts.at(i).trimmed();
    }
    NewStockProduct product;
    product.productId = productId;
    product.openingQuantity = *countOrPrice(trimmed[opening]);
    product.unitPriceIqd = *countOrPrice(trimmed[unitPrice]);
    // A blank reorder level or bonus becomes 0, while a blank cost stays empty.
    product.minimumStockQuantity = countOrPrice(trimmed[minimumStock]).value_or(0);
    product.bonusQuantity = countOrPrice(trimmed[bonus]).value_or(0);
    product.costPriceIqd = countOrPrice(trimmed[costPrice]);
    product.sku = unlessBlank(trimmed[sku]);
    product.shelfLocation = unlessBlank(trimmed[shelf]);
    product.expiryDate = unlessBlank(trimmed[expiry]);
    return product;
}

AddStockProductDialog::FieldTexts AddStockProductDialog::texts() const
{
    FieldTexts texts;
    for (int i = 0; i < fieldCount; ++i) {
        texts[i] = m_fields.at(i)->text();
    }
    return texts;
}

std::optional<NewStockProduct> AddStockProductDialog::input() const
{
    return readForm(m_productId, texts());
}

void AddStockProductDialog::save()
{
    // A further click or key press during a pending send is ignored.
    if (m_saving) {
        return;
    }
    const FieldMessages messages = checkForm(texts());
    for (int i = 0; i < fieldCount; ++i) {
        if (m_errors.at(i)) {
            // Every numeric field's line is set, so fields that now pass lose their old message.
            ui::FormField::showError(m_errors.at(i), messages.at(i));
        }
    }
    // A previous send's error is cleared before the new attempt.
    ui::FormField::showError(m_sendError, std::nullopt);
    const auto failed = [&messages](Field field) { return messages.at(field).has_value(); };
    // Focus goes to the first failing field in form order, and nothing is sent while any fails.
    if (ui::FormField::focusFirstFailure({{m_fields[opening], failed(opening)},
                                          {m_fields[unitPrice], failed(unitPrice)},
                                          {m_fields[costPrice], failed(costPrice)},
                                          {m_fields[minimumStock], failed(minimumStock)},
                                          {m_fields[bonus], failed(bonus)}})) {
        return;
    }
    // input reads the same texts again, which checkForm has just passed.
    if (const std::optional<NewStockProduct> product = input()) {
        doSave(*product);
    }
}

QCoro::Task<> AddStockProductDialog::doSave(NewStockProduct product)
{
    // The dialog can be destroyed while the request is awaited; self turns null then.
    QPointer<AddStockProductDialog> self(this);
    setSaving(true);
    // A second addition of a product the service may have added already would add it twice: only a failure
    // known to have written nothing is said here, where the typed values still stand and can be sent again.
    const WriteEnd end = co_await settleWrite(m_service.addWarehouseProduct(std::move(product)), "product addition");
    // With the dialog gone, no member may be touched.
    if (!self) {
        co_return;
    }
    setSaving(false);
    // The product may exist already, so the dialog closes rather than offer to send it a second
    // time.
    if (end.unknown) {
        done(resultUnknown);
        co_return;
    }
    // A refusal keeps the dialog open with the typed values, and focus returns to the add button
    // for another try.
    if (end.refusal) {
        ui::FormField::showError(m_sendError, end.refusal);
        m_add->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    accept();
}

void AddStockProductDialog::setSaving(bool saving)
{
    m_saving = saving;
    // The button is disabled while m_saving guards save.
    m_add->setEnabled(!saving);
}

void AddStockProductDialog::reject()
{
    // Once the product is on its way the dialog waits for the answer, so its outcome is never hidden.
    if (m_saving) {
        return;
    }
    QDialog::reject();
}

} // namespace talvo
