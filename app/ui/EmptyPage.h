#pragma once

class QPixmap;
class QScrollArea;
class QWidget;

namespace talvo::ui {

// The page a list shows in place of its rows when it has none ("emptyPage"): content in a frameless area that
// scrolls when the window is too low for it. Takes ownership of content.
QScrollArea* emptyPage(QWidget* content);
// The same with an icon above a sentence, both centred in the page.
QScrollArea* emptyPage(const QPixmap& icon, QWidget* sentence);

} // namespace talvo::ui
