#pragma once

#include "service/WarehouseProduct.h"

#include <QCoroTask>
#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace talvo {

class WarehouseService;

// The form with which staff record a manual stock movement on one row: the type, the quantity and the reason.
// It stays open until the service has recorded the movement: a rejected entry or a request that failed without
// writing leaves everything typed in place, with the reason beside the field at fault or above the buttons.
// Closes with Accepted once the movement is recorded, with resultUnknown when it may have been.
class StockAdjustmentDialog : public QDialog
{
    Q_OBJECT

public:
    struct Adjustment
    {
        QString movementType;
        qint64 quantity = 0;
        QString reason;
    };
    // Which of the two typed fields a check refused.
    struct InputCheck
    {
        bool quantity = false;
        bool reason = false;

        bool passes() const { return !quantity && !reason; }
    };

    static inline const QString invalidMessage = QStringLiteral("أدخل كمية صحيحة وسبب الحركة.");
    // The dialog's result when the movement may have been recorded although no success came back (see
    // mayHaveWritten): the dialog closes instead of offering to send it again.
    static constexpr int resultUnknown = QDialog::Accepted + 1;

    // service must outlive the dialog.
    StockAdjustmentDialog(WarehouseService& service, const WarehouseProduct& product, QWidget* parent = nullptr);

    // What was entered, checked: a whole quantity above 0 (blanks around it allowed, anything unreadable counts
    // as 0) and a reason that is not blank. None when either fails.
    static std::optional<Adjustment> readInput(const QString& movementType, const QString& quantityText,
                                               const QString& reasonText);
    static InputCheck checkInput(const QString& quantityText, const QString& reasonText);
    std::optional<Adjustment> input() const;
    bool isSaving() const { return m_saving; }

public slots:
    // Checks the fields and, when they pass, sends the movement.
    void save();
    void reject() override;

private:
    QCoro::Task<> doSave(Adjustment adjustment);
    void setSaving(bool saving);

    WarehouseService& m_service;
    qint64 m_productId;
    QComboBox* m_type;
    QLineEdit* m_quantity;
    QPlainTextEdit* m_reason;
    QLabel* m_quantityError;
    QLabel* m_reasonError;
    QLabel* m_sendError;
    QPushButton* m_save;
    bool m_saving = false;
};

} // namespace talvo
