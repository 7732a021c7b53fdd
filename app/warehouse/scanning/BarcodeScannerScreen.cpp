/*
 * Builds a page that reads one barcode from the typed field and its button, from the keyboard
 * wedge's scans, and from a camera scanner if one was installed process-wide. All of these feed
 * acceptDetection. The first non-blank code is stored, published through ScannedBarcodeHolder and
 * signalled, and then the page asks to go back; later detections are ignored. scan() wraps this in
 * a coroutine that pushes the page and returns the accepted code when the page stack hands control
 * back. When no camera scanner is installed, or the scanner reports a problem, a message takes the
 * camera view's place.
 */
#include "BarcodeScannerScreen.h"

#include "ui/Bidi.h"
#include "ui/Icons.h"
#include "ui/PageStack.h"
#include "ui/Theme.h"
#include "warehouse/scanning/KeyboardWedge.h"
#include "warehouse/scanning/ScannedBarcodeHolder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvo {

namespace {

// Function-local static, so one installed scanner serves every screen built after
// setCameraScanner. It stays empty until that call.
std::shared_ptr<CameraBarcodeScanner>& installedScanner()
{
    static std::shared_ptr<CameraBarcodeScanner> scanner;
    return scanner;
}

QString problemText(CameraProblem problem)
{
    // failed breaks out to the generic message below, which also covers any value not listed here.
    switch (problem) {
    case CameraProblem::noCamera:
        return QStringLiteral("لا توجد كاميرا متصلة بهذا الجهاز. امسح الباركود بالقارئ أو اكتبه في الحقل أدناه.");
    case CameraProblem::accessRefused:
        return QStringLiteral("تم رفض الوصول إلى الكاميرا. امسح الباركود بالقارئ أو اكتبه في الحقل أدناه.");
    case CameraProblem::failed:
        break;
    }
    return QStringLiteral("تعذر تشغيل الكاميرا. امسح الباركود بالقارئ أو اكتبه في الحقل أدناه.");
}

} // namespace

void BarcodeScannerScreen::setCameraScanner(std::shared_ptr<CameraBarcodeScanner> scanner)
{
    installedScanner() = std::move(scanner);
}

BarcodeScannerScreen::BarcodeScannerScreen(QWidget* parent)
    : ui::PageFrame(QStringLiteral("مسح الباركود"), parent), m_cameraArea(new QFrame), m_cameraMessage(new QLabel),
      m_codeInput(new QLineEdit)
{
    setObjectName(QStringLiteral("barcodeScannerScreen"));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 20, 32, 24);
    column->setSpacing(14);

    m_cameraArea->setObjectName(QStringLiteral("cameraArea"));
    m_cameraArea->setStyleSheet(QStringLiteral("QFrame#cameraArea { background: #111827; border-radius: 16px; }"));
    auto* cameraLayout = new QVBoxLayout(m_cameraArea);
    cameraLayout->setContentsMargins(0, 0, 0, 0);
    m_cameraMessage->setObjectName(QStringLiteral("cameraMessage"));
    m_cameraMessage->setAlignment(Qt::AlignCenter);
    m_cameraMessage->setWordWrap(true);
    m_cameraMessage->setStyleSheet(QStringLiteral("color: #F9FAFB; padding: 24px;"));
    QFont messageFont = m_cameraMessage->font();
    messageFont.setPointSizeF(messageFont.pointSizeF() * 1.15);
    m_cameraMessage->setFont(messageFont);
    m_cameraMessage->hide();
    cameraLayout->addWidget(m_cameraMessage);
    column->addWidget(m_cameraArea, 1);

    auto* inputCard = new QFrame;
    inputCard->setProperty("card", true);
    auto* inputRow = new QHBoxLayout(inputCard);
    inputRow->setContentsMargins(18, 12, 18, 12);
    inputRow->setSpacing(12);
    auto* icon = new QLabel;
    icon->setPixmap(ui::Icons::make(ui::Icons::Shape::barcode, ui::colors::selected).pixmap(28, 28));
    m_codeInput->setObjectName(QStringLiteral("codeInput"));
    m_codeInput->setPlaceholderText(QStringLiteral("امسح الباركود بالقارئ أو اكتبه ثم اضغط Enter"));
    m_codeInput->setAccessibleName(QStringLiteral("الباركود"));
    ui::Bidi::alignToLeadingEdge(m_codeInput);
    auto* acceptButton = new QPushButton(QStringLiteral("اعتماد"));
    acceptButton->setObjectName(QStringLiteral("acceptButton"));
    acceptButton->setProperty("primary", true);
    inputRow->addWidget(icon);
    inputRow->addWidget(m_codeInput, 1);
    inputRow->addWidget(acceptButton);
    column->addWidget(inputCard);
    setContent(content);

    // The field's raw text is passed on untrimmed. acceptDetection drops blank input, and
    // otherwise the untrimmed text is what gets accepted.
    const auto typed = [this] { acceptDetection({m_codeInput->text()}); };
    connect(m_codeInput, &QLineEdit::returnPressed, this, typed);
    connect(acceptButton, &QPushButton::clicked, this, typed);
    // A barcode gun's scan is accepted at once; whoever opened the screen says what became of it.
    KeyboardWedge::takeScans(this, [this](const QString& code) {
        acceptDetection({code});
        return ui::ScanReceiver::Outcome::handedOn;
    });

    if (const std::shared_ptr<CameraBarcodeScanner>& scanner = installedScanner()) {
        // The handlers capture a QPointer rather than this, so a callback that runs after the
        // screen is destroyed does nothing.
        QPointer<BarcodeScannerScreen> self(this);
        CameraScanHandlers handlers;
        handlers.detected = [self](const QStringList& rawTexts) {
            if (self) {
                self->acceptDetection(rawTexts);
            }
        };
        handlers.unavailable = [self](CameraProblem problem) {
            if (self) {
                self->showCameraProblem(problem);
            }
        };
        // start may give no scan or a scan without a view. In that case the dark camera area stays
        // empty unless a problem is reported.
        m_camera = scanner->start(m_cameraArea, std::move(handlers));
        if (m_camera && m_camera->view()) {
            cameraLayout->addWidget(m_camera->view());
        }
    } else {
        showCameraProblem(CameraProblem::noCamera);
    }
    // The page takes the keyboard when it opens: the field gets it, so a person can type a code at once.
    setFocusProxy(m_codeInput);
    m_codeInput->setFocus();
}

BarcodeScannerScreen::~BarcodeScannerScreen()
{
    // The camera stops before the widgets it draws into go away.
    m_camera.reset();
}

QString BarcodeScannerScreen::cameraMessage() const
{
    // Empty while the message label is hidden within the camera area, whether or not the screen
    // itself is shown.
    return m_cameraMessage->isVisibleTo(m_cameraArea) ? m_cameraMessage->text() : QString();
}

void BarcodeScannerScreen::showCameraProblem(CameraProblem problem)
{
    // Hides the camera view so that the problem message alone fills the dark area.
    if (m_camera && m_camera->view()) {
        m_camera->view()->hide();
    }
    m_cameraMessage->setText(problemText(problem));
    m_cameraMessage->show();
}

void BarcodeScannerScreen::acceptDetection(const QStringList& rawTexts)
{
    // m_result stops a second acceptance when the field, the gun and the camera all fire. Only the
    // first text of a detection is examined: if it is blank, the event is dropped even when later
    // texts are not blank.
    if (m_result || rawTexts.isEmpty() || rawTexts.first().trimmed().isEmpty()) {
        return;
    }
    // Stored exactly as read, with surrounding whitespace kept.
    m_result = rawTexts.first();
    ScannedBarcodeHolder::instance().publish(*m_result);
    emit codeAccepted(*m_result);
    // codeAccepted comes before backRequested, so listeners such as scan()'s lambda hold the code
    // before the page asks to close.
    emit backRequested();
}

QCoro::Task<std::optional<QString>> BarcodeScannerScreen::scan(QWidget* context)
{
    auto* screen = new BarcodeScannerScreen;
    // Held by shared pointer because the lambda belongs to the screen. If the user goes back
    // without a code, the result stays none.
    auto result = std::make_shared<std::optional<QString>>();
    // Using the screen as context ties the connection's lifetime to the screen.
    connect(screen, &BarcodeScannerScreen::codeAccepted, screen, [result](const QString& code) { *result = code; });
    co_await ui::PageStack::pushAndWait(context, screen);
    co_return *result;
}

} // namespace talvo
