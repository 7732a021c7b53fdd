/*
 * Checks that failureText turns each kind of thrown failure into the Arabic message a screen
 * shows, and that mayHaveWritten says whether a write ending in that failure may have been carried
 * out. Each data row stores a callable that throws one failure. The test slot runs the callable,
 * captures the exception as a std::exception_ptr and hands that same pointer to both functions.
 * Both are therefore judged on the captured exception, after the catch block has ended.
 */
#include "core/TransportErrors.h"
#include "service/ApiException.h"
#include "service/JsonTypeError.h"
#include "service/WriteOutcome.h"
#include "service/FailureText.h"

#include <QTest>

#include <functional>

using namespace talvo;

namespace {

// Only carried inside the errors this file throws; nothing here connects to it.
const QUrl writeUrl(QStringLiteral("http://127.0.0.1:9/api/v1/warehouse/products/4/adjust"));

using Raise = std::function<void()>;

} // namespace

// Registers the std::function alias with Qt's meta-type system, which QTest::addColumn and QFETCH
// need in order to store it in a data row.
Q_DECLARE_METATYPE(Raise)

// What a screen shows for each kind of failure, and whether a write that ended in it may have been carried out.
class TestFailureText : public QObject
{
    Q_OBJECT

private slots:
    void failures_data()
    {
        QTest::addColumn<Raise>("raise");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("mayHaveWritten");

        const QString noConnection = QStringLiteral("تعذر الاتصال بالخادم. تحقق من الشبكة وأعد المحاولة.");
        const QString lost = QStringLiteral("انقطع الاتصال بالخادم قبل وصول رده.");
        const QString refusal = QStringLiteral("تعذر الوصول إلى الخادم مؤقتاً.");
        // Builds the raiser for a socket-level failure. The message stays a pointer to a string
        // literal, so it outlives the row that holds it.
        const auto transport = [](const char* message, TransportError::Delivery delivery) -> Raise {
            return [message, delivery] { throw TransportError(QString::fromLatin1(message), writeUrl, delivery); };
        };
        using D = TransportError::Delivery;

        // The socket's English words never reach the screen.
        QTest::newRow("connection refused") << transport("Connection refused", D::notSent) << noConnection << false;
        QTest::newRow("host not found") << transport("Host not found", D::notSent) << noConnection << false;
        QTest::newRow("header refused before writing")
            << transport("Refused header X-Note: its value holds CR, LF or NUL", D::notSent) << noConnection << false;
        // Once the request may have left, the text turns to the lost-connection message and
        // mayHaveWritten turns true. The Delivery value decides both, whatever English words the
        // socket gave.
        QTest::newRow("closed without an answer")
            << transport("Connection closed without an answer", D::maybeSent) << lost << true;
        QTest::newRow("reset inside the body")
            << transport("Connection reset before the whole answer arrived", D::maybeSent) << lost << true;
        QTest::newRow("redirect to another origin")
            << transport("Redirect refused: http://elsewhere.example/", D::maybeSent) << lost << true;
        // Here the thrown message is already the Arabic refusal and is shown as given. The two
        // offline rows differ only in Delivery, and that alone flips mayHaveWritten.
        QTest::newRow("offline refusal, nothing sent")
            << Raise([refusal] { throw TransportError(refusal, writeUrl, D::notSent); }) << refusal << false;
        QTest::newRow("offline client gone while its exchange ran")
            << Raise([refusal] { throw TransportError(refusal, writeUrl, D::maybeSent); }) << refusal << true;
        // A time-out counts as possibly written.
        QTest::newRow("time-out") << Raise([] { throw TimeoutError(writeUrl); })
                                  << QStringLiteral("انتهت مهلة الاتصال بالخادم.") << true;
        // The service's refusal shows the service's own message and counts as not written.
        QTest::newRow("service refusal")
            << Raise([] { throw ApiException(QStringLiteral("الكمية غير صالحة.")); })
            << QStringLiteral("الكمية غير صالحة.") << false;
        // An answer of the wrong shape gets a fixed reading-failure text and counts as possibly
        // written.
        QTest::newRow("answer of the wrong shape")
            << Raise([] { throw JsonTypeError(QStringLiteral("data is not a list")); })
            << QStringLiteral("تعذر قراءة استجابة الخادم.") << true;
        // Any other exception type falls to the generic message and counts as possibly written.
        QTest::newRow("anything else") << Raise([] { throw std::runtime_error("boom"); })
                                       << QStringLiteral("تعذر إتمام العملية.") << true;
    }

    void failures()
    {
        QFETCH(Raise, raise);
        QFETCH(QString, shown);
        QFETCH(bool, mayHaveWritten);
        std::exception_ptr failure;
        try {
            raise();
        } catch (...) {
            failure = std::current_exception();
        }
        // Fails a row whose raiser returned without throwing, before either function is given a
        // null pointer.
        QVERIFY(failure);
        QCOMPARE(failureText(failure), shown);
        // Qualified because the bool fetched under the same name hides the free function.
        QCOMPARE(talvo::mayHaveWritten(failure), mayHaveWritten);
    }
};

QTEST_GUILESS_MAIN(TestFailureText)
#include "tst_FailureText.moc"
