// The program itself, as a separate process on the offscreen platform: it follows the host from
// start-up, ignores the first pamphlet's command, ends on the host's close command while its watcher
// runs, and prints nothing.

#include "UiTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace glance::test;

class TestGlanceProgram : public QObject {
    Q_OBJECT

private slots:
    void endsOnTheHostsCloseCommandAndPrintsNothing() {
        const QString buildDir = qEnvironmentVariable("GLANCE_TEST_BINARY_DIR");
        QVERIFY2(!buildDir.isEmpty(), "GLANCE_TEST_BINARY_DIR names the build folder");
        TFakeHost host;
        host.Show(MakePicture("first.png", 40, 30), 's');

        QProcess glance;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), TempFolder());
        if (const QString options = ThreadSanitizerOptions(); !options.isEmpty())
            environment.insert(QStringLiteral("TSAN_OPTIONS"), options);
        glance.setProcessEnvironment(environment);
        glance.start(buildDir + QStringLiteral("/bin/glance"), {QStringLiteral("--ignored-option")});
        QVERIFY(glance.waitForStarted());

        // The start timer has run and the first pamphlet has been applied, its command ignored.
        QVERIFY(!glance.waitForFinished(1500));
        host.Show(MakePicture("second.png", 40, 30), 's');
        QVERIFY(glance.waitForFinished(5000));
        QCOMPARE(glance.exitStatus(), QProcess::NormalExit);
        QCOMPARE(glance.exitCode(), 0);
        QCOMPARE(glance.readAllStandardOutput(), QByteArray());
        QCOMPARE(glance.readAllStandardError(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestGlanceProgram)
#include "tst_GlanceProgram.moc"
