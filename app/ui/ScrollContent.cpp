#include "ScrollContent.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace talvo::ui {

void ScrollContent::replace(QScrollArea* area, QWidget* content)
{
    QScrollBar* bar = area->verticalScrollBar();
    const int position = bar->value();
    QString focusName;
    QWidget* old = area->widget();
    if (QWidget* focus = QApplication::focusWidget(); old && focus && old->isAncestorOf(focus)) {
        focusName = focus->objectName();
    }
    // The old content must not hand the focus on while it goes: it would land somewhere else on the screen.
    if (!focusName.isEmpty()) {
        area->setFocus(Qt::OtherFocusReason);
    }
    area->takeWidget();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    area->setWidget(content);
    if (!focusName.isEmpty()) {
        if (auto* again = content->findChild<QWidget*>(focusName); again && again->focusPolicy() != Qt::NoFocus) {
            again->setFocus(Qt::OtherFocusReason);
        }
    }
    bar->setValue(position);
    if (bar->value() != position) {
        // The new content has not been laid out to its full height yet.
        QTimer::singleShot(0, area, [area = QPointer<QScrollArea>(area), position] {
            if (area) {
                area->verticalScrollBar()->setValue(position);
            }
        });
    }
}

} // namespace talvo::ui
