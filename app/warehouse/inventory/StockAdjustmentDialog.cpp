/*
 * Builds the manual movement form and runs its save cycle. save() checks the typed fields, marks
 * each failing field and focuses the first one, and only when both pass hands the values to
 * doSave. doSave settles the service's write and chooses how the dialog ends: resultUnknown when
 * the outcome cannot be known, an error above the buttons when the service refused, and acceptance
 * otherwise. While a write is in flight, m_saving blocks a second save and blocks reject, so the
 * dialog cannot close before the answer arrives.
 */
#include "StockAdjustmentDialog.h"

#include "service/WarehouseService.h"
#include "service/WriteOutcome.h"
#include "ui/Bidi.h"
#include "ui/FormField.h"
#include "ui/FormKeys.h"
#include "warehouse/inventory/StockMovementType.h"
#include "service/FailureText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtDebug>

namespace talvo {

namespace {

qint64 wholeNumberOrZero(const QString& text)
{
    // An optional sign and 1 to 18 digits keep toLongLong within qint64; anything else reads as 0.
    // For example, " 12 " gives 12, "1.5" gives 0, and "-3" gives -3, which the check then
    // refuses.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    const QString trimmed = text.trimmed();
    return whole.match(trimmed).hasMatch() ? trimmed.toLongLong() : 0;
}

QLabel* fieldLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

StockAdjustmentDialog::StockAdjustmentDialog(WarehouseService& service, const WarehouseProduct& product,
                                             QWidget* parent)
    : QDialog(parent), m_service(service), m_productId(product.id), m_type(new QComboBox),
      m_quantity(new QLineEdit), m_reason(new QPlainTextEdit),
      m_quantityError(ui::FormField::errorLabel(QStringLiteral("quantityError"))),
      m_reasonError(ui::FormField::errorLabel(QStringLiteral("reasonError"))),
      m_sendError(ui::FormField::errorLabel(QStringLiteral("sendError"))),
      m_save(new QPushButton(QStringLiteral("حفظ")))
{
    setObjectName(QStringLiteral("stockAdjustmentDialog"));
    const QString title = QStringLiteral("تعديل مخزون: ") + product.name;
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(460);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    // It carries the product's name.
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.15);
    heading->setFont(headingFont);
    column->addWidget(heading);

    m_type->setObjectName(QStringLiteral("movementType"));
    // Each manual type shows its dialog label and stores its type code as item data, which input()
    // reads back.
    for (const StockMovementType::ManualType& type : StockMovementType::manualTypes()) {
        m_type->addItem(type.dialogLabel, type.type);
    }
    column->addWidget(fieldLabel(QStringLiteral("نوع الحركة"), m_type));
    column->addWidget(m_type);

    m_quantity->setObjectName(QStringLiteral("quantityInput"));
    m_quantity->setInputMethodHints(Qt::ImhDigitsOnly);
    ui::Bidi::alignToLeadingEdge(m_quantity);
    column->addWidget(fieldLabel(QStringLiteral("الكمية"), m_quantity));
    column->addWidget(m_quantity);
    column->addWidget(m_quantityError);

    m_reason->setObjectName(QStringLiteral("reasonInput"));
    m_reason->setTabChangesFocus(true);
    // Tall enough for two lines of text plus 24 for the frame and margins.
    m_reason->setFixedHeight(m_reason->fontMetrics().lineSpacing() * 2 + 24);
    column->addWidget(fieldLabel(QStringLiteral("سبب الحركة"), m_reason));
    column->addWidget(m_reason);
    column->addWidget(m_reasonError);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("إلغاء"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setProperty("primary", true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    column->addSpacing(6);
    // It carries the service's own words.
    m_sendError->setTextFormat(Qt::PlainText);
    column->addWidget(m_sendError);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &StockAdjustmentDialog::save);
    ui::FormKeys::install(this, m_save);
    m_quantity->setFocus();
}

StockAdjustmentDialog::InputCheck StockAdjustmentDialog::checkInput(const QString& quantityText,
                                                                     const QString& reasonText)
{
    // A quantity fails when it reads as 0 or less, which covers blank and unreadable text; a
    // reason fails when it is only whitespace.
    return InputCheck{wholeNumberOrZero(quantityText) <= 0, reasonText.trimmed().isEmpty()};
}

std::optional<StockAdjustmentDialog::Adjustment>
StockAdjustmentDialog::readInput(const QString& movementType, const QString& quantityText, const QString& reasonText)
{
    // The check runs again here, so input() cannot return values that save() would have refused.
    if (!checkInput(quantityText, reasonText).passes()) {
        return std::nullopt;
    }
    return Adjustment{movementType, wholeNumberOrZero(quantityText), reasonText.trimmed()};
}

std::optional<StockAdjustmentDialog::Adjustment> StockAdjustmentDialog::input() const
{
    return readInput(m_type->currentData().toString(), m_quantity->text(), m_reason->toPlainText());
}

void StockAdjustmentDialog::save()
{
    if (m_saving) {
        return;
    }
    const InputCheck check = checkInput(m_quantity->text(), m_reason->toPlainText());
    const auto messageIf = [](bool failed) { return failed ? std::optional<QString>(invalidMessage) : std::nullopt; };
    ui::FormField::showError(m_quantityError, messageIf(check.quantity));
    ui::FormField::showError(m_reasonError, messageIf(check.reason));
    // Any error from an earlier send is cleared before this attempt.
    ui::FormField::showError(m_sendError, std::nullopt);
    // Returns early when a field failed, after the keyboard has moved to the first field at fault.
    if (ui::FormField::focusFirstFailure({{m_quantity, check.quantity}, {m_reason, check.reason}})) {
        return;
    }
    if (const std::optional<Adjustment> adjustment = input()) {
        doSave(*adjustment);
    }
}

QCoro::Task<> StockAdjustmentDialog::doSave(Adjustment adjustment)
{
    // The dialog can be destroyed while the write is awaited; the guard lets the coroutine stop
    // without touching freed members.
    QPointer<StockAdjustmentDialog> self(this);
    setSaving(true);
    // The service may have recorded the movement (no answer in time, the connection lost after the request went
    // out, a success that cannot be read): sending it again could record it twice. Only a failure known to have
    // written nothing (the service's refusal, the offline layer's refusal, no connection at all) is said here,
    // where the typed values still stand and can be sent again.
    const WriteEnd end = co_await settleWrite(
        m_service.recordStockAdjustment(m_productId, adjustment.movementType, adjustment.quantity, adjustment.reason),
        "stock adjustment");
    if (!self) {
        co_return;
    }
    // Saving is cleared before the branches, so after a refusal the save button works again and
    // the typed values can be sent as they stand.
    setSaving(false);
    if (end.unknown) {
        done(resultUnknown);
        co_return;
    }
    if (end.refusal) {
        ui::FormField::showError(m_sendError, end.refusal);
        // The focus moves to the save button, next to the refusal just shown, ready for another
        // attempt.
        m_save->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    accept();
}

void StockAdjustmentDialog::setSaving(bool saving)
{
    m_saving = saving;
    // The button is disabled too, so a click cannot queue a second send.
    m_save->setEnabled(!saving);
}

void StockAdjustmentDialog::reject()
{
    // Once the movement is on its way the dialog waits for the answer, so its outcome is never hidden.
    if (m_saving) {
        return;
    }
    QDialog::reject();
}

} // namespace talvo
