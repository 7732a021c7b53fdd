/*
 * Builds the modal notice that the location is mandatory: a bold title, an explanation and two
 * buttons. Continue accepts and sign-out rejects, so the caller reads the user's choice from the
 * dialog's result.
 */
#include "LocationRequiredDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvo {

LocationRequiredDialog::LocationRequiredDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("locationRequiredDialog"));
    setWindowTitle(QStringLiteral("الموقع الفعلي إلزامي"));
    setModal(true);
    setMinimumWidth(460);

    auto* title = new QLabel(QStringLiteral("الموقع الفعلي إلزامي"));
    title->setObjectName(QStringLiteral("locationRequiredTitle"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    title->setFont(font);
    auto* text = new QLabel(QStringLiteral("لا يمكن استخدام الطلبات أو المخزون قبل منح صلاحية الموقع الدقيق وتثبيت "
                                           "موقع المنشأة من GPS الفعلي."));
    text->setObjectName(QStringLiteral("locationRequiredText"));
    text->setWordWrap(true);
    text->setProperty("secondary", true);

    auto* continueButton = new QPushButton(QStringLiteral("المتابعة وتحديد الموقع"));
    continueButton->setObjectName(QStringLiteral("continueButton"));
    continueButton->setProperty("primary", true);
    // As the default button it takes Enter, while Escape goes to reject just like the sign-out
    // button.
    continueButton->setDefault(true);
    connect(continueButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* signOutButton = new QPushButton(QStringLiteral("تسجيل الخروج"));
    signOutButton->setObjectName(QStringLiteral("signOutButton"));
    connect(signOutButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(continueButton);
    buttons->addWidget(signOutButton);
    // The stretch keeps both buttons packed at the start of the row.
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(14);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addSpacing(6);
    layout->addLayout(buttons);
}

} // namespace talvo
