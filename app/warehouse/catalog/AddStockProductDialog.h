#pragma once

#include "service/MasterProduct.h"
#include "service/NewStockProduct.h"

#include <QCoroTask>
#include <QDialog>

#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace talvo {

class WarehouseService;

// The stock details of a catalogue product being added: opening balance, prices, reorder level, bonus, SKU,
// shelf and expiry. It stays open until the service has added the product: a rejected entry or a request that
// failed without writing leaves everything typed in place, with the reason beside the field at fault or above
// the buttons, so the catalogue need not be searched again. Closes with Accepted once the product is added, with
// resultUnknown when it may have been.
class AddStockProductDialog : public QDialog
{
    Q_OBJECT

public:
    enum Field { opening, unitPrice, costPrice, minimumStock, bonus, sku, shelf, expiry, fieldCount };
    using FieldTexts = std::array<QString, fieldCount>;

    using FieldMessages = std::array<std::optional<QString>, fieldCount>;

    static inline const QString invalidMessage = QStringLiteral("أدخل سعر بيع ورصيد افتتاحي صحيحين.");
    static inline const QString invalidCostMessage = QStringLiteral("أدخل سعر شراء صحيحاً أو اترك الحقل فارغاً.");
    static inline const QString invalidMinimumMessage = QStringLiteral("أدخل حد إعادة طلب صحيحاً، 0 أو أكثر.");
    static inline const QString invalidBonusMessage = QStringLiteral("أدخل كمية بونص صحيحة أو اترك الحقل فارغاً.");
    // The dialog's result when the product may have been added although no success came back (see
    // mayHaveWritten): the dialog closes instead of offering to send it again.
    static constexpr int resultUnknown = QDialog::Accepted + 1;

    // service must outlive the dialog.
    AddStockProductDialog(WarehouseService& service, const MasterProduct& product, QWidget* parent = nullptr);

    // What is wrong with each field, by field: every number typed must be a whole number of 0 or more (blanks
    // around it allowed). The opening balance and the sale price must be given; a blank cost is left out, and a
    // blank reorder level or bonus is 0. The three texts are not checked.
    static FieldMessages checkForm(const FieldTexts& texts);
    // The form's texts as the body takes them, or none when checkForm finds a fault; the three texts are left out
    // when blank.
    static std::optional<NewStockProduct> readForm(qint64 productId, const FieldTexts& texts);
    std::optional<NewStockProduct> input() const;
    QLineEdit* field(Field field) const { return m_fields.at(field); }
    // The message line under a numeric field (none for the text fields).
    QLabel* errorLine(Field field) const { return m_errors.at(field); }
    bool isSaving() const { return m_saving; }

public slots:
    // Checks the fields and, when they pass, sends the new stock row.
    void save();
    void reject() override;

private:
    QCoro::Task<> doSave(NewStockProduct product);
    void setSaving(bool saving);

    WarehouseService& m_service;
    qint64 m_productId;
    FieldTexts texts() const;

    std::array<QLineEdit*, fieldCount> m_fields{};
    std::array<QLabel*, fieldCount> m_errors{};
    QLabel* m_sendError;
    QPushButton* m_add;
    bool m_saving = false;
};

} // namespace talvo
