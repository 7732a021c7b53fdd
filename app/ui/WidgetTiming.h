#pragma once

namespace talvo::ui {

// When a screen that loads at once builds its widgets: in its constructor, or when it is asked to (a tab behind
// the one shown, so that what is shown first is painted sooner). The first load starts in the constructor either
// way; its answer waits in the screen's list until the widgets exist.
enum class WidgetTiming { inConstructor, onRequest };

} // namespace talvo::ui
