#include "AddStockProductDialog.h"

#include "ui/Bidi.h"
#include "ui/FormKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvo {

namespace {

constexpr int contentWidth = 460;

std::optional<qint64> wholeNumber(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    return whole.match(text).hasMatch() ? std::optional<qint64>(text.toLongLong()) : std::nullopt;
}

std::optional<QString> unlessBlank(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

struct FieldSpec
{
    const char* objectName;
    QString label;
    bool numeric;
};

} // namespace

AddStockProductDialog::AddStockProductDialog(const MasterProduct& product, QWidget* parent)
    : QDialog(parent), m_productId(product.id)
{
    setObjectName(QStringLiteral("addStockProductDialog"));
    const QString title = QStringLiteral("إضافة: ") + product.name;
    setWindowTitle(title);
    setModal(true);

    const std::array<FieldSpec, fieldCount> specs{{
        {"openingInput", QStringLiteral("الرصيد الافتتاحي"), true},
        {"unitPriceInput", QStringLiteral("سعر البيع للوحدة بالدينار"), true},
        {"costPriceInput", QStringLiteral("سعر الشراء للوحدة (اختياري)"), true},
        {"minimumStockInput", QStringLiteral("حد إعادة الطلب"), true},
        {"bonusInput", QStringLiteral("كمية البونص (اختياري)"), true},
        {"skuInput", QStringLiteral("SKU أو الباركود (اختياري)"), false},
        {"shelfInput", QStringLiteral("رف أو موقع التخزين (اختياري)"), false},
        {"expiryInput", QStringLiteral("تاريخ الانتهاء YYYY-MM-DD (اختياري)"), false},
    }};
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
    scientific->setMinimumHeight(scientific->fontMetrics().lineSpacing());
    column->addWidget(scientific);
    for (int i = 0; i < fieldCount; ++i) {
        auto* edit = new QLineEdit(initial.at(i));
        edit->setObjectName(QString::fromLatin1(specs.at(i).objectName));
        edit->setPlaceholderText(specs.at(i).label);
        ui::Bidi::alignToLeadingEdge(edit);
        if (specs.at(i).numeric) {
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
        } else if (i == expiry) {
            edit->setInputMethodHints(Qt::ImhDate | Qt::ImhTime);
        }
        auto* label = new QLabel(specs.at(i).label);
        label->setBuddy(edit);
        column->addSpacing(4);
        column->addWidget(label);
        column->addWidget(edit);
        m_fields[i] = edit;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidget(form);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(contentWidth + scroll->verticalScrollBar()->sizeHint().width() + 4);
    scroll->setMinimumHeight(std::min(form->sizeHint().height(), 520));
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("إلغاء"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* add = new QPushButton(QStringLiteral("إضافة للمخزون"));
    add->setObjectName(QStringLiteral("addButton"));
    add->setProperty("primary", true);
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &QDialog::accept);
    ui::FormKeys::install(this, add);
    m_fields[opening]->setFocus();
}

std::optional<NewStockProduct> AddStockProductDialog::readForm(qint64 productId, const FieldTexts& texts)
{
    FieldTexts trimmed;
    for (int i = 0; i < fieldCount; ++i) {
        trimmed[i] = texts.at(i).trimmed();
    }
    const std::optional<qint64> openingQuantity = wholeNumber(trimmed[opening]);
    const std::optional<qint64> price = wholeNumber(trimmed[unitPrice]);
    if (!openingQuantity || !price || *openingQuantity < 0 || *price < 0) {
        return std::nullopt;
    }
    NewStockProduct product;
    product.productId = productId;
    product.openingQuantity = *openingQuantity;
    product.unitPriceIqd = *price;
    product.minimumStockQuantity = wholeNumber(trimmed[minimumStock]).value_or(0);
    product.bonusQuantity = wholeNumber(trimmed[bonus]).value_or(0);
    product.costPriceIqd = wholeNumber(trimmed[costPrice]);
    product.sku = unlessBlank(trimmed[sku]);
    product.shelfLocation = unlessBlank(trimmed[shelf]);
    product.expiryDate = unlessBlank(trimmed[expiry]);
    return product;
}

std::optional<NewStockProduct> AddStockProductDialog::input() const
{
    FieldTexts texts;
    for (int i = 0; i < fieldCount; ++i) {
        texts[i] = m_fields.at(i)->text();
    }
    return readForm(m_productId, texts);
}

} // namespace talvo
