#pragma once

#include <QColor>
#include <QString>

class QApplication;

namespace talvo::ui {

// The one light theme: the brand colours carry no meaning except red for errors.
namespace colors {
inline const QColor primary{0x00, 0xB8, 0xA9};
inline const QColor selected{0x00, 0x8F, 0x83};
inline const QColor error{0xEF, 0x44, 0x44};
inline const QColor text{0x11, 0x18, 0x27};
inline const QColor secondaryText{0x4B, 0x55, 0x63};
inline const QColor window{0xF7, 0xF9, 0xFC};
inline const QColor card{0xFF, 0xFF, 0xFF};
} // namespace colors

class Theme
{
public:
    static constexpr const char* fontFamily = "Noto Sans Arabic";

    // Arabic locale with Qt's own Arabic texts, right to left, the embedded Noto Sans Arabic and the brand style
    // sheet (password characters hidden as "•").
    static void apply(QApplication& application);
    // Qt's Arabic catalogue for its own controls (context menus, standard buttons); false when it is missing.
    static bool loadQtTranslations(QApplication& application);
    // Loads the embedded fonts once; true when the family is available afterwards.
    static bool loadFonts();
    static QString styleSheet();
};

} // namespace talvo::ui
