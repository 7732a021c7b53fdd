/*
 * Checks that the lazy printing, camera scanner and geolocation wrappers, each given a library
 * path, answer as "unavailable" when that path names nothing, a file that is not a library, a
 * library without the service's creation function, or a library of another build, and answer from
 * the library when it is present. Each data row picks one kind of path and runs all three wrappers
 * against it. The results are checked through what the wrappers return and report: an availability
 * flag, a failed PDF outcome, a camera problem, and fixed location answers.
 */
#include "LazyCameraBarcodeScanner.h"
#include "LazyGeolocation.h"
#include "LazyPrinting.h"
#include "support/TaskOutcome.h"

#include "platform/PrintableDocument.h"

#include <QTemporaryDir>
#include <QTest>

using namespace talvo;
using talvo::test::runTask;

namespace {

// Document whose render draws nothing and reports success; it exists only to be passed to savePdf.
class BlankDocument : public PrintableDocument
{
public:
    QString documentName() const override { return QStringLiteral("blank"); }
    bool render(QPagedPaintDevice&) const override { return true; }
};

// Full path of a built module: the folder named by TALVO_MODULE_FOLDER, a slash, then the given
// file name.
QString moduleFile(const char* name)
{
    return QStringLiteral(TALVO_MODULE_FOLDER "/") + QLatin1String(name);
}

} // namespace

class tst_PluginLoading : public QObject
{
    Q_OBJECT

private slots:
    void unusableLibraryLeavesServiceUnavailable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("file that is no library") << "text";
        // A library of ours without the service's creation function.
        QTest::newRow("another library") << "other";
        // Ours, but left by another build: its creation functions end the process if called.
        QTest::newRow("library of another build") << "foreign build";
    }

    void unusableLibraryLeavesServiceUnavailable()
    {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // For the "missing" row nothing is written, so this path names no file in the empty
        // temporary folder.
        QString path = folder.filePath(QStringLiteral("service.so"));
        if (kind == QLatin1String("text")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a shared library\n");
        } else if (kind == QLatin1String("other")) {
            path = moduleFile("scan_sounds.so");
        } else if (kind == QLatin1String("foreign build")) {
            path = QStringLiteral(TALVO_FOREIGN_BUILD_MODULE);
        }

        LazyPrinting printing(path);
        QVERIFY(!printing.isAvailable());
        // With the library unusable, savePdf reports failed even though the document itself would
        // render.
        QCOMPARE(printing.savePdf(nullptr, BlankDocument()), Printing::Outcome::failed);

        LazyCameraBarcodeScanner scanner(path);
        QList<CameraProblem> problems;
        int detections = 0;
        CameraScanHandlers handlers;
        handlers.detected = [&detections](const QStringList&) { ++detections; };
        handlers.unavailable = [&problems](CameraProblem problem) { problems.append(problem); };
        QVERIFY(!scanner.start(nullptr, handlers));
        // An unusable library is reported through the unavailable handler as noCamera, and start
        // returns false.
        QCOMPARE(problems, QList<CameraProblem>{CameraProblem::noCamera});
        // Asked again, the scanner answers the same without trying the library again.
        QVERIFY(!scanner.start(nullptr, handlers));
        // The second start reports noCamera again, so the list grows to two, and no detection ever
        // fires.
        QCOMPARE(problems.size(), 2);
        QCOMPARE(detections, 0);

        // With no arguments, each geolocation call still succeeds but gives the unavailable
        // answer: service off, permission denied forever, no position, settings not opened.
        LazyGeolocation geolocation(path, {}, nullptr);
        const auto enabled = runTask(geolocation.isLocationServiceEnabled());
        QVERIFY(enabled.ok());
        QCOMPARE(*enabled.value, false);
        const auto permission = runTask(geolocation.checkPermission());
        QVERIFY(permission.ok());
        QCOMPARE(*permission.value, LocationPermission::deniedForever);
        const auto requested = runTask(geolocation.requestPermission());
        QCOMPARE(*requested.value, LocationPermission::deniedForever);
        const auto position = runTask(geolocation.currentPosition(std::chrono::milliseconds(100)));
        QVERIFY(position.ok());
        QVERIFY(!position.value->has_value());
        const auto settings = runTask(geolocation.openLocationSettings());
        QCOMPARE(*settings.value, false);
    }

    void presentLibraryProvidesService()
    {
        // The printing library in the module folder loads, so the wrapper reports the service as
        // available.
        LazyPrinting printing(moduleFile("printing.so"));
        QVERIFY(printing.isAvailable());

        // A receiver named on the command line is a granted source, so the answer comes from the library's
        // source and not from the stand-in's own "no location service".
        LazyGeolocation geolocation(moduleFile("geolocation.so"),
                                    {QStringLiteral("--gps-port=/nonexistent/talvo-test-port")}, nullptr);
        const auto permission = runTask(geolocation.checkPermission());
        QVERIFY(permission.ok());
        QCOMPARE(*permission.value, LocationPermission::whileInUse);
        const auto enabled = runTask(geolocation.isLocationServiceEnabled());
        QCOMPARE(*enabled.value, false);
    }
};

QTEST_GUILESS_MAIN(tst_PluginLoading)
#include "tst_PluginLoading.moc"
