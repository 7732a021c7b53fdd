/*
 * Shows a coloured strip with an icon and up to maxLines lines of text, saying whether the data on
 * screen is live, saved or missing. contentFor turns the global read status, the reachability
 * answer and the clock's time into a Content. refresh recomputes it whenever the status notifier
 * or the monitor signals a change. showText refits the text to the label's width on each refresh
 * and on every resize of the label. The strip hides itself when the data is live and the service
 * is reachable.
 */
#include "OfflineBanner.h"

#include "offline/ReachabilityMonitor.h"
#include "ui/Icons.h"
#include "ui/PageStack.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>

namespace talvo {

namespace {
// Shade 800 of the standard red, deep-orange and orange palettes.
const QColor red800{0xC6, 0x28, 0x28};
const QColor deepOrange800{0xD8, 0x43, 0x15};
const QColor orange800{0xEF, 0x6C, 0x00};
} // namespace

// Each unit is truncated by duration_cast. For example, 30 s takes the under-a-minute text, 45 min
// gives 45 minutes, 5 h 59 min gives 5 hours, and 2 days 3 h gives 2 days. A savedAt later than
// now gives a negative age, which also falls into the under-a-minute text.
QString OfflineBanner::ageText(const std::optional<UtcTime>& savedAt, UtcTime now)
{
    using namespace std::chrono;
    if (!savedAt) {
        return QStringLiteral("وقت غير معروف");
    }
    const auto age = now - *savedAt;
    if (age < minutes(1)) {
        return QStringLiteral("منذ أقل من دقيقة");
    }
    if (age < hours(1)) {
        return QStringLiteral("منذ %1 دقيقة").arg(duration_cast<minutes>(age).count());
    }
    if (age >= days(1)) {
        return QStringLiteral("منذ %1 يوم").arg(duration_cast<days>(age).count());
    }
    return QStringLiteral("منذ %1 ساعة").arg(duration_cast<hours>(age).count());
}

// The banner stays hidden only when the service is reachable and the mode is neither cached nor
// unavailable. For the text, a cached mode wins over unreachability. For the colour, unavailable
// gives red, cachedStale gives deep orange, and anything else shown gives orange, including the
// case of an unreachable service with no saved data. A missing section name falls back to a
// generic word for the data.
OfflineBanner::Content OfflineBanner::contentFor(const OfflineReadStatus& status, bool reachable, UtcTime now)
{
    const bool cached = status.mode == OfflineReadMode::cachedFresh || status.mode == OfflineReadMode::cachedStale;
    const bool unavailable = status.mode == OfflineReadMode::unavailable;
    Content content;
    if (reachable && !cached && !unavailable) {
        return content;
    }
    const QString label = status.section.value_or(QStringLiteral("البيانات"));
    content.visible = true;
    content.savedDataIcon = cached;
    if (cached) {
        content.text = QStringLiteral("وضع القراءة دون اتصال: عرض ") + label + QStringLiteral(" المحفوظة ") +
                       ageText(status.savedAt, now) + QStringLiteral(". الكتابة متوقفة حتى يعود الخادم.");
    } else if (!reachable) {
        content.text = QStringLiteral(
            "لا يمكن الوصول إلى خادم تالفو فارما. يمكنك قراءة البيانات المحفوظة سابقاً فقط، والكتابة متوقفة.");
    } else {
        content.text = QStringLiteral("تعذر تحميل ") + label + QStringLiteral(" ولا توجد نسخة محلية محفوظة.");
    }
    if (unavailable) {
        content.background = red800;
    } else if (status.mode == OfflineReadMode::cachedStale) {
        content.background = deepOrange800;
    } else {
        content.background = orange800;
    }
    return content;
}

// Wrapping may break inside a word when a word is wider than the line. Once two lines are kept and
// the third line does not reach the end of the text, all the remaining text is squeezed onto that
// third line and elided. For example, text that would wrap to five lines keeps the first two and
// ends with an ellipsis on the third. A width of zero or less returns the text unchanged.
QString OfflineBanner::fitToLines(const QString& text, const QFont& font, int width)
{
    if (width <= 0) {
        return text;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1 && line.textStart() + line.textLength() < text.size()) {
            // More than the last line holds: it ends with an ellipsis instead.
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

OfflineBanner::OfflineBanner(ReachabilityMonitor* monitor, std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent)
    , m_monitor(monitor)
    , m_clock(std::move(clock))
    , m_icon(new QLabel)
    , m_text(new QLabel)
{
    setObjectName(QStringLiteral("offlineBanner"));
    setAttribute(Qt::WA_StyledBackground);
    // A user reading saved data on a page opened over the workplace must still be told so.
    ui::PageStack::keepAbovePages(this);
    m_icon->setObjectName(QStringLiteral("offlineBannerIcon"));
    m_text->setObjectName(QStringLiteral("offlineBannerText"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    // The filter lets showText refit the lines whenever the label is resized.
    m_text->installEventFilter(this);
    QFont font = m_text->font();
    font.setWeight(QFont::ExtraBold);
    m_text->setFont(font);
    // The height is capped at maxLines line spacings plus 4 px. For example, a line spacing of 20
    // gives at most 64 px.
    m_text->setMaximumHeight(m_text->fontMetrics().lineSpacing() * maxLines + 4);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->addStretch();
    row->addWidget(m_icon);
    row->addWidget(m_text, 1);
    row->addStretch();
    connect(&offlineReadStatus(), &OfflineReadStatusNotifier::changed, this, &OfflineBanner::refresh);
    // With no monitor, reachable is taken as false in refresh, so the strip shows unless the data
    // is live from a reachable service, which then cannot happen.
    if (m_monitor) {
        connect(m_monitor, &ReachabilityMonitor::changed, this, &OfflineBanner::refresh);
    }
    refresh();
}

QString OfflineBanner::text() const
{
    return m_content.visible ? m_content.text : QString();
}

void OfflineBanner::refresh()
{
    // m_monitor is a QPointer, so a destroyed monitor also counts as unreachable.
    m_content = contentFor(offlineReadStatus().value(), m_monitor && m_monitor->isReachable(), m_clock->now());
    setVisible(m_content.visible);
    if (!m_content.visible) {
        return;
    }
    showText();
    // Drawn: the embedded Arabic font has no pictographs.
    // White like the text: a drive for saved data, a warning triangle otherwise.
    const ui::Icons::Shape shape = m_content.savedDataIcon ? ui::Icons::Shape::savedData : ui::Icons::Shape::warning;
    // The pixmap is made at the widget's device pixel ratio so it stays sharp on high-density
    // screens.
    m_icon->setPixmap(ui::Icons::make(shape, Qt::white, true, 20).pixmap(QSize(20, 20), devicePixelRatioF()));
    // The style sheet is replaced on each refresh; name() gives the colour as #rrggbb.
    setStyleSheet(QStringLiteral("QWidget#offlineBanner { background: %1; } QLabel { color: white; }")
                      .arg(m_content.background.name()));
}

bool OfflineBanner::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden banner's text is not refitted; refresh calls showText again when the banner becomes
    // visible.
    if (watched == m_text && event->type() == QEvent::Resize && m_content.visible) {
        showText();
    }
    return QWidget::eventFilter(watched, event);
}

void OfflineBanner::showText()
{
    // The label's own wrapping has no ellipsis: the lines are fitted here, to the width the layout leaves it.
    m_text->setText(fitToLines(m_content.text, m_text->font(), m_text->contentsRect().width()));
}

} // namespace talvo
