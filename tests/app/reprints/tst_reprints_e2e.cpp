// End to end, as a cashier and a supervisor work: the application over a fresh operational database
// whose config row holds a provisioned device, erp-sim with the demo catalogue over TLS, and the
// CUPS PDF queue as the terminal's slip printer. After registration and sign-in a payout is
// recorded on the terminal; on the reprints section the cashier chooses "PAYOUT SLIP", types its
// number and asks for two copies, the supervisor types the code into the authorisation dialog, and
// both copies arrive at the queue as PDF files of the payout slip's page size.

#include "app/gate/gate_fixture.h"
#include "app/gate/provisioned_terminal.h"
#include "core/printing/pdf_inspection.h"
#include "support/await.h"
#include "support/cups_pdf_queue.h"
#include "support/keyboard.h"

#include "app/app_wiring.h"
#include "app/sqlite_pos_app.h"
#include "core/database/sqlite.h"
#include "features/access/view/local_employee_login_page.h"
#include "features/access/view/terminal_registration_page.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/reprints/view/reprints_page.h"
#include "features/shift/data/slips/shift_slip_pdf_builder.h"
#include "features/sync/application/sync_controller.h"
#include "ui/dialogs/supervisor_code_dialog.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_simulator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;
using valtora::test::PdfInspection;
using valtora::test::shownPage;

namespace {

constexpr int erpTimeoutMs = 30000;

// The page's error text, or nothing: a check's message is built even when the check passes.
QString errorOf(const ReprintsPage& page)
{
    return page.errorText().value_or(QString());
}

} // namespace

class TestReprintsE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VALTORA_REQUIRE_CUPS_PDF_QUEUE("run scripts/start-cups-pdf, or the tests through scripts/test.");
        qputenv("VALTORA_LANGUAGE", "en");
    }

    void cleanupTestCase() { qunsetenv("VALTORA_LANGUAGE"); }

    void aPayoutReprintReachesTheSlipPrinter()
    {
        ErpSimulator erp;
        QVERIFY(erp.listen(0));
        seedDemoCatalogue(erp.sync());
        test::GateFixture fixture;
        const OperationalDatabaseGateEnvironment environment =
            test::provisionedTerminal(fixture, fixture.path(QStringLiteral("shared/pos.sqlite3")), erp);
        SqlitePosApp app(environment);
        app.resize(1280, 800);
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));

        // Rosebank terminal 1, signed in as the cashier.
        DashboardPage* dashboard = nullptr;
        test::registerAndSignIn(app, 1, 1, QStringLiteral("thandi"), QStringLiteral("thandi2026"), dashboard);
        if (!dashboard) return;
        auto* wiring = app.gate()->wiring();
        QVERIFY(wiring);
        // The dashboard's first synchronisation brings the supervisors' POS functions down.
        sqlite::Connection& database = wiring->resources().operationalDatabase->connection();
        QVERIFY(test::awaitFirstSynchronization(wiring->syncController()));
        QVERIFY(database.query("SELECT count(*) AS n FROM user_function").front()["n"].integer() > 0);
        test::await(wiring->syncController().synchronize());

        // The slip printer is the PDF queue, named in another letter case than the queue's own.
        const OperationalResources& resources = wiring->resources();
        const LocalAccessState& access = dashboard->accessState();
        QVERIFY(access.terminal && access.employee && access.shift);
        database.execute(
            "UPDATE branch_terminal SET slip_printer = ? WHERE id = ?",
            {sqlite::Value(test::cupsPdfQueue.toLower().toStdString()), sqlite::Value(access.terminal->id)});
        const LocalPayout payout = test::await(resources.shiftRepository->createPayout(
            *access.terminal, *access.employee, *access.shift, PayoutType::expense, *Decimal::parse("12.5"),
            QStringLiteral("Milk"), QStringLiteral("Corner Cafe"), QStringLiteral("4826")));

        dashboard->select(DashboardSection::reprints);
        ReprintsPage* page = nullptr;
        QTRY_VERIFY((page = shownPage<ReprintsPage>(app)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), erpTimeoutMs);

        auto* kind = page->findChild<QComboBox*>(QStringLiteral("reprint_kind"));
        const int payoutIndex = kind->findText(QStringLiteral("PAYOUT SLIP"));
        QVERIFY(payoutIndex >= 0);
        kind->setCurrentIndex(payoutIndex);
        emit kind->activated(payoutIndex);
        QCOMPARE(page->kind(), ReprintKind::payout);
        auto* copies = page->findChild<QComboBox*>(QStringLiteral("reprint_copies"));
        copies->setCurrentIndex(1);
        emit copies->activated(1);
        auto* number = page->findChild<QLineEdit*>(QStringLiteral("reprint_document_number"));
        number->setFocus();
        QTest::keyClicks(number, payout.payoutNo);

        const QString folder = test::cupsPdfFolder();
        const QSet<QString> before = test::pdfsIn(folder);
        QTest::keyClick(number, Qt::Key_Return);
        SupervisorCodeDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = page->findChild<SupervisorCodeDialog*>()) != nullptr && dialog->isVisible());
        auto* code = dialog->findChild<QLineEdit*>(QStringLiteral("reprint_authorisation_code"));
        QTRY_COMPARE(QApplication::focusWidget(), code);
        QTest::keyClicks(code, QStringLiteral("4826"));
        QTest::keyClick(code, Qt::Key_Return);

        QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), erpTimeoutMs);
        QVERIFY2(!page->errorText(), qPrintable(errorOf(*page)));
        QCOMPARE(page->successText(), std::optional<QString>(QStringLiteral("The slip was sent to the printer.")));

        // Each copy is a job of its own, named after the copy mark and the number (the queue names
        // its files after the job).
        const QSizeF slip = ShiftSlipPdfBuilder::payoutFormat().sizePoints();
        QSet<QString> seen = before;
        for (int copy = 1; copy <= 2; ++copy) {
            const QString path = test::awaitPdf(folder, seen, QStringLiteral("COPY_") + payout.payoutNo);
            seen.insert(path);
            QVERIFY2(!path.isEmpty(), qPrintable(QStringLiteral("copy %1 of payout %2 did not arrive in %3")
                                                     .arg(copy)
                                                     .arg(payout.payoutNo, folder)));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const QList<QSizeF> sizes = PdfInspection::pageSizes(bytes);
            QCOMPARE(sizes.size(), 1);
            QVERIFY2(qAbs(sizes[0].width() - slip.width()) < 1.5 && qAbs(sizes[0].height() - slip.height()) < 1.5,
                     qPrintable(QStringLiteral("arrived %1 x %2 pt").arg(sizes[0].width()).arg(sizes[0].height())));
            if (copy == 1)
                PdfInspection::keep(bytes, PdfInspection::artefactFolder(QStringLiteral("reprints")) +
                                               QStringLiteral("/payout_reprint_from_queue"));
            file.close();
            QFile::remove(path);
        }
    }
};

QTEST_MAIN(TestReprintsE2e)
#include "tst_reprints_e2e.moc"
