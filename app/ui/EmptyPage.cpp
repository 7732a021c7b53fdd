/*
 * Wraps a page's empty-state content in a frameless scroll area that resizes it, optionally
 * building that content as an icon over a sentence.
 */
#include "EmptyPage.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvo::ui {

QScrollArea* emptyPage(QWidget* content)
{
    auto* page = new QScrollArea;
    page->setObjectName(QStringLiteral("emptyPage"));
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    page->setWidget(content);
    return page;
}

QScrollArea* emptyPage(const QPixmap& icon, QWidget* sentence)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // Equal stretches above and below centre the icon and sentence vertically when the page is
    // taller than they are.
    column->addStretch();
    auto* iconLabel = new QLabel;
    iconLabel->setPixmap(icon);
    column->addWidget(iconLabel, 0, Qt::AlignHCenter);
    column->addWidget(sentence, 0, Qt::AlignHCenter);
    column->addStretch();
    return emptyPage(content);
}

} // namespace talvo::ui
