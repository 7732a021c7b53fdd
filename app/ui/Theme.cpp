/*
 * Sets up the application's Arabic, right-to-left look: the fonts from embedded resources, Qt's
 * own Arabic translations, a palette and one style sheet. apply runs the steps in turn. loadFonts
 * and loadQtTranslations each keep a function-local static, so calling them again never loads
 * twice, and loadFonts can also be called alone before painting a document. Many style sheet rules
 * key on dynamic properties (card, primary, secondary, error, kind) and object names that the
 * widgets themselves set.
 */
#include "Theme.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QTranslator>

static void initUiResources()
{
    // The fonts live in a static library; without this its resources may be dropped by the linker.
    Q_INIT_RESOURCE(ui_resources);
}

namespace talvo::ui {

bool Theme::loadFonts()
{
    // The lambda runs once per process and its result is cached, so a font that failed to load is
    // never retried.
    static const bool loaded = [] {
        initUiResources();
        bool ok = true;
        for (const char* file : {":/talvo/fonts/NotoSansArabic-Regular.ttf", ":/talvo/fonts/NotoSansArabic-Bold.ttf"}) {
            // ok stays on the right of &&, so the second font is still added after the first one
            // fails.
            ok = QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0 && ok;
        }
        return ok;
    }();
    return loaded;
}

QString Theme::styleSheet()
{
    // A rule applies only to widgets that set the matching property to true or carry the matching
    // object name, for example StateText's labels with secondary.
    return QStringLiteral(R"(
QWidget { color: #111827; }
QWidget#rootPage, QStackedWidget#rootStack { background: #F7F9FC; }
QFrame[card="true"] { background: #FFFFFF; border: 1px solid #E5E7EB; border-radius: 14px; }
QLineEdit { background: #FFFFFF; border: 1px solid #D1D5DB; border-radius: 10px; padding: 8px 12px; min-height: 24px;
            lineedit-password-character: 8226; }
QLineEdit:focus { border: 2px solid #00B8A9; }
QPushButton { background: #FFFFFF; color: #008F83; border: 1px solid #00B8A9; border-radius: 10px; padding: 8px 18px; min-height: 24px;
              text-align: center; }
QPushButton:hover { background: #E6F8F6; }
QPushButton[primary="true"] { background: #00B8A9; color: #FFFFFF; border: none; font-weight: bold; }
QPushButton[primary="true"]:hover { background: #00A396; }
QPushButton[primary="true"]:pressed { background: #008F83; }
QPushButton:disabled, QPushButton[primary="true"]:disabled { background: #9CA3AF; color: #FFFFFF; border: none; }
QPushButton:focus { border: 2px solid #008F83; padding: 7px 17px; }
QPushButton[primary="true"]:focus { border: 2px solid #134E4A; padding: 6px 16px; }
QPlainTextEdit { background: #FFFFFF; border: 1px solid #D1D5DB; border-radius: 10px; padding: 4px 8px; }
QPlainTextEdit:focus { border: 2px solid #00B8A9; padding: 3px 7px; }
ui--CardButton:focus { border: 2px solid #008F83; }
QScrollArea { border: 2px solid transparent; border-radius: 8px; }
QScrollArea:focus { border-color: #00B8A9; }
QLabel[secondary="true"] { color: #4B5563; }
QLabel[error="true"] { color: #EF4444; }
QLabel#transientMessage { background: #1F2937; color: #FFFFFF; border-radius: 10px; padding: 12px 20px; }
QLabel#transientMessage[kind="success"] { background: #047857; padding: 12px 48px; }
QLabel#transientMessage[kind="failure"] { background: #B91C1C; padding: 12px 48px; }
QToolButton { border: 2px solid transparent; border-radius: 8px; padding: 4px; }
QToolButton:hover { background: #E6F8F6; }
QToolButton:focus { border-color: #008F83; }
)");
}

bool Theme::loadQtTranslations(QApplication& application)
{
    // Set only on success, so after a failed search the next call searches again.
    static QTranslator* installed = nullptr;
    if (installed) {
        return true;
    }
    // Parented to the application, which then owns it once it is installed.
    auto* translator = new QTranslator(&application);
    // Qt's own catalogue: where Qt was installed (Debian), or beside the program where a Windows deployment puts it.
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    for (const QString& folder : folders) {
        // Looks for a file named from the prefix qt, the separator and the Arabic locale's names,
        // such as qt_ar.qm, in this folder.
        if (translator->load(QLocale(QLocale::Arabic), QStringLiteral("qt"), QStringLiteral("_"), folder)) {
            application.installTranslator(translator);
            installed = translator;
            return true;
        }
    }
    // Nothing found in either folder: the unused translator goes, and Qt's texts stay
    // untranslated.
    delete translator;
    return false;
}

void Theme::apply(QApplication& application)
{
    // Set before the translations and the widgets, so numbers and dates made later follow Arabic
    // conventions.
    QLocale::setDefault(QLocale(QLocale::Arabic));
    loadQtTranslations(application);
    application.setLayoutDirection(Qt::RightToLeft);
    application.setApplicationDisplayName(QString());
    // Only when both fonts loaded; otherwise the platform's default font stays.
    if (loadFonts()) {
        QFont font(QString::fromLatin1(fontFamily));
        font.setPointSizeF(10.5);
        application.setFont(font);
    }
    QPalette palette = application.palette();
    palette.setColor(QPalette::Window, colors::window);
    palette.setColor(QPalette::Base, colors::card);
    palette.setColor(QPalette::WindowText, colors::text);
    palette.setColor(QPalette::Text, colors::text);
    palette.setColor(QPalette::ButtonText, colors::text);
    palette.setColor(QPalette::Highlight, colors::primary);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    application.setPalette(palette);
    // Comes last, after the palette and font it builds on.
    application.setStyleSheet(styleSheet());
}

} // namespace talvo::ui
