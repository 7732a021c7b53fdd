#include "StockAdjustmentDialog.h"

#include "ui/Bidi.h"
#include "ui/FormKeys.h"
#include "warehouse/inventory/StockMovementType.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace talvo {

namespace {

qint64 wholeNumberOrZero(const QString& text)
{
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

StockAdjustmentDialog::StockAdjustmentDialog(const WarehouseProduct& product, QWidget* parent)
    : QDialog(parent), m_type(new QComboBox), m_quantity(new QLineEdit), m_reason(new QPlainTextEdit)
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

    m_reason->setObjectName(QStringLiteral("reasonInput"));
    m_reason->setTabChangesFocus(true);
    m_reason->setFixedHeight(m_reason->fontMetrics().lineSpacing() * 2 + 24);
    column->addWidget(fieldLabel(QStringLiteral("سبب الحركة"), m_reason));
    column->addWidget(m_reason);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("إلغاء"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* save = new QPushButton(QStringLiteral("حفظ"));
    save->setObjectName(QStringLiteral("saveButton"));
    save->setProperty("primary", true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addSpacing(6);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    ui::FormKeys::install(this, save);
    m_quantity->setFocus();
}

std::optional<StockAdjustmentDialog::Adjustment>
StockAdjustmentDialog::readInput(const QString& movementType, const QString& quantityText, const QString& reasonText)
{
    const qint64 quantity = wholeNumberOrZero(quantityText);
    const QString reason = reasonText.trimmed();
    if (quantity <= 0 || reason.isEmpty()) {
        return std::nullopt;
    }
    return Adjustment{movementType, quantity, reason};
}

std::optional<StockAdjustmentDialog::Adjustment> StockAdjustmentDialog::input() const
{
    return readInput(m_type->currentData().toString(), m_quantity->text(), m_reason->toPlainText());
}

} // namespace talvo
