#pragma once

class QScrollArea;
class QWidget;

namespace talvo::ui {

// Replaces the content of a scroll area that a reload has rebuilt, keeping the user's place: the scroll
// position, and the keyboard focus on the widget of the same object name in the new content.
class ScrollContent
{
public:
    // Takes ownership of content; the old content is deleted later.
    static void replace(QScrollArea* area, QWidget* content);
};

} // namespace talvo::ui
