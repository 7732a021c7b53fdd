#pragma once

#include <QString>

class QWidget;

namespace talvo {
class PrintableDocument;
}

namespace talvo::ui {

// Printing and PDF saving from a screen through the platform's printing service, with the outcome told as a
// transient message; a cancelled dialog says nothing.
class DocumentOutput
{
public:
    static inline const QString unavailableMessage = QStringLiteral("الطباعة غير متاحة على هذا الجهاز.");
    static inline const QString printedMessage = QStringLiteral("تم إرسال المستند إلى الطابعة.");
    static inline const QString printFailedMessage = QStringLiteral("تعذرت طباعة المستند.");
    static inline const QString savedMessage = QStringLiteral("تم حفظ ملف PDF.");
    static inline const QString saveFailedMessage = QStringLiteral("تعذر حفظ ملف PDF.");

    static void print(QWidget* context, const PrintableDocument& document);
    static void savePdf(QWidget* context, const PrintableDocument& document);
};

} // namespace talvo::ui
