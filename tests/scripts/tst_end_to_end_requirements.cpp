// An end-to-end test without the CUPS PDF queue: under CI=true it fails with a message that says so
// (ctest counts a skip as a pass, and CI must not pass on tests that never ran); elsewhere it skips.
// The probe is this program itself, run again with a CUPS server that does not exist.

#include "support/cups_pdf_queue.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What an end-to-end test does first.
class Probe : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { VALTORA_REQUIRE_CUPS_PDF_QUEUE("start it for the probe."); }
    void printsEndToEnd() {}
};

} // namespace

class TestEndToEndRequirements : public QObject {
    Q_OBJECT

private slots:
    void withoutTheQueue_data()
    {
        QTest::addColumn<QString>("ci");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("said");
        QTest::newRow("under CI") << "true" << true << "under CI=true an end-to-end test must run";
        QTest::newRow("without CI") << QString() << false << "SKIP";
        QTest::newRow("CI set to false") << "false" << false << "SKIP";
    }

    void withoutTheQueue()
    {
        QFETCH(QString, ci);
        QFETCH(bool, fails);
        QFETCH(QString, said);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VALTORA_END_TO_END_PROBE"), QStringLiteral("1"));
        // A CUPS server on a socket nobody listens on: no queue at all.
        environment.insert(QStringLiteral("CUPS_SERVER"), folder.filePath(QStringLiteral("no-cupsd.sock")));
        if (ci.isNull())
            environment.remove(QStringLiteral("CI"));
        else
            environment.insert(QStringLiteral("CI"), ci);
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(probe.waitForFinished(120000));
        const QString output = QString::fromUtf8(probe.readAll());
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QVERIFY2(output.contains(QStringLiteral("No CUPS PDF queue")), qPrintable(output));
        QVERIFY2(output.contains(said), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("PASS   : Probe::printsEndToEnd")), qPrintable(output));
        QCOMPARE(probe.exitCode() != 0, fails);
    }
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (qEnvironmentVariableIsSet("VALTORA_END_TO_END_PROBE")) {
        Probe probe;
        return QTest::qExec(&probe, argc, argv);
    }
    TestEndToEndRequirements test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_end_to_end_requirements.moc"
