// No log line carries a secret. With every message of the application recorded (its debug lines
// included), a supervisor signs in at Rosebank terminal 1 against erp-sim, and the supervised actions
// run through the wiring's own repositories and gateways with a valid code and with refused ones: a
// discount, a payout, a return, a transfer confirmation, tag control, a reprint and a label sheet.
// No line may then hold a supervisor code, the password or the device's tokens.

#include "app/gate/gate_fixture.h"
#include "app/gate/provisioned_terminal.h"
#include "features/reprints/reprints_fixture.h"
#include "support/await.h"

#include "app/app_wiring.h"
#include "app/ibt_services.h"
#include "app/journal_paid_out_card_refunds.h"
#include "app/reprints_services.h"
#include "app/shared_till_ports.h"
#include "app/sqlite_pos_app.h"
#include "core/database/sqlite.h"
#include "core/support/clock.h"
#include "features/barcodes/data/sqlite_barcode_printing_repository.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/ibt/domain/local_ibt_repository.h"
#include "features/operations/data/http_online_rfid_rehab.h"
#include "features/operations/data/sqlite_local_operations_repository.h"
#include "features/sync/application/sync_controller.h"
#include "features/transactions/data/http_online_return_gateway.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/ibt/demo_transfers.h"
#include "erp-sim/transactions/returns_demo.h"
#include "erp-sim/operations/erp_sim_rfid_rehab.h"
#include "erp-sim/erp_simulator.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QtTest>

#include <exception>
#include <functional>
#include <typeinfo>

using namespace valtora;
using namespace valtora::erpsim;

namespace {

const QString supervisorCode = QStringLiteral("4826");
const QString password = QStringLiteral("pieter2026");
// Refused codes: one nobody holds, and that of a disabled supervisor.
const QStringList refusedCodes{QStringLiteral("7318"), QStringLiteral("5150")};

QMutex linesLock;
QStringList lines;

void record(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    const QMutexLocker locker(&linesLock);
    lines.append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message);
}

// Runs the action and answers "ok" when it completed, else its failure; a refusal is an outcome
// like any other here.
QString outcomeOf(const std::function<void()>& action)
{
    try {
        action();
        return QStringLiteral("ok");
    } catch (const std::exception& e) {
        return QString::fromUtf8(typeid(e).name()) + QLatin1Char(' ') + QString::fromUtf8(e.what());
    }
}

} // namespace

class TestSecretsInLogs : public QObject {
    Q_OBJECT

    QtMessageHandler previous_ = nullptr;

private slots:
    void initTestCase()
    {
        qputenv("VALTORA_LANGUAGE", "en");
        // Every category of the application, debug lines included; Qt's own stay at their default.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nqt.*.debug=false"));
        previous_ = qInstallMessageHandler(record);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
        qunsetenv("VALTORA_LANGUAGE");
    }

    void noLineHoldsASecret()
    {
        ErpSimulator erp;
        QVERIFY(erp.listen(0));
        const DemoCatalogue catalogue = seedDemoCatalogue(erp.sync());
        seedDemoTransfers(erp.ibt(), erp.sync(), catalogue);
        seedDemoReturns(erp.returns());
        seedDemoRfidRehab(erp.rfidRehab(), erp.sync());
        test::GateFixture fixture;
        const OperationalDatabaseGateEnvironment environment =
            test::provisionedTerminal(fixture, fixture.path(QStringLiteral("shared/pos.sqlite3")), erp);
        SqlitePosApp app(environment);
        app.resize(1280, 800);
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));

        DashboardPage* dashboard = nullptr;
        test::registerAndSignIn(app, 1, 1, QStringLiteral("pieter"), password, dashboard);
        if (!dashboard) return;
        auto* wiring = app.gate()->wiring();
        QVERIFY(wiring);
        const OperationalResources& resources = wiring->resources();
        sqlite::Connection& database = resources.operationalDatabase->connection();
        QVERIFY(test::awaitFirstSynchronization(wiring->syncController()));
        QVERIFY(database.query("SELECT count(*) AS n FROM user_function").front()["n"].integer() > 0);
        test::await(wiring->syncController().synchronize());
        // The tag that tag control takes out of use arrives with the catalogue's later pages.
        const QString tag = QStringLiteral("E28011700000000000000002");
        QTRY_VERIFY_WITH_TIMEOUT(
            database.query("SELECT count(*) AS n FROM rfid_tag WHERE tag_id = ?", {tag.toStdString()})
                    .front()["n"]
                    .integer() > 0,
            120000);
        const LocalAccessState& access = dashboard->accessState();
        QVERIFY(access.terminal && access.employee && access.shift);
        const TerminalRegistration terminal = *access.terminal;
        const LocalEmployee employee = *access.employee;
        const LocalShift shift = *access.shift;

        SystemClock clock;
        HttpOnlineReturnGateway returns(resources.erpApiClient->sharedClient());
        IbtServicesHolder transfers(resources);
        SqliteLocalOperationsRepository tags(*resources.operationalDatabase,
                                             std::make_shared<HttpOnlineRfidRehab>(*resources.erpApiClient));
        JournalPaidOutCardRefunds paidOut(wiring->tillPorts().moneyJournal(), {});
        ReprintsServicesHolder reprints(resources, paidOut, wiring->tillPorts().supervisors());
        SqliteBarcodePrintingRepository labels(*resources.operationalDatabase, clock);

        // Refused codes first, so that the valid code's actions find the documents untouched.
        QStringList codes = refusedCodes;
        codes.append(supervisorCode);
        QStringList completed;
        for (const QString& code : codes) {
            const auto step = [&](const QString& name, const std::function<void()>& action) {
                const QString outcome = outcomeOf(action);
                if (outcome == QLatin1String("ok") || code == supervisorCode)
                    completed.append(name + QLatin1Char(' ') + code + QLatin1Char(' ') + outcome);
            };
            step(QStringLiteral("discount"),
                 [&] { test::await(resources.salesRepository->authoriseDiscount(Decimal::fromInt(10), code)); });
            QString payoutNo;
            step(QStringLiteral("payout"), [&] {
                payoutNo = test::await(resources.shiftRepository->createPayout(
                                           terminal, employee, shift, PayoutType::expense, Decimal::fromInt(12),
                                           QStringLiteral("Milk"), QStringLiteral("Corner Cafe"), code))
                               .payoutNo;
            });
            step(QStringLiteral("return"), [&] { test::await(returns.authoriseReturn(code)); });
            step(QStringLiteral("transfer"), [&] {
                test::await(transfers.repository().confirmIbt(code, employee, QStringLiteral("IBT-ORT01-000051"), shift,
                                                              terminal));
            });
            step(QStringLiteral("tag control"), [&] {
                test::await(tags.mutateRfidTag(RfidTagAction::disable, code, QStringLiteral("Damaged"), employee, tag,
                                               terminal));
            });
            step(QStringLiteral("reprint"), [&] {
                const QString number = payoutNo.isEmpty() ? QStringLiteral("PO-NONE") : payoutNo;
                if (test::await(reprints.gateway().prepare(test::reprintRequest(ReprintKind::payout, number), code))
                        .isEmpty())
                    throw std::runtime_error("no reprint job");
            });
            step(QStringLiteral("labels"), [&] {
                const BarcodeLabelSettings settings = test::await(labels.loadSettings(terminal));
                const BarcodeProduct product = test::await(labels.findByEan(QStringLiteral("6009014800563")));
                test::await(
                    labels.prepare(code, {BarcodeQueueEntry{product, 1}}, BarcodePriceMode::price, settings, terminal));
            });
        }
        // Each action ran through to the end with the valid code, and none with a refused one.
        QCOMPARE(completed, (QStringList{"discount 4826 ok", "payout 4826 ok", "return 4826 ok", "transfer 4826 ok",
                                         "tag control 4826 ok", "reprint 4826 ok", "labels 4826 ok"}));

        QStringList secrets = codes;
        secrets << password;
        secrets << QString::fromStdString(
            database.query("SELECT refresh_token FROM config").front()["refresh_token"].text());
        const std::optional<QString> accessToken = resources.deviceSession->currentAccessToken();
        QVERIFY(accessToken && !accessToken->isEmpty());
        secrets << *accessToken;

        const QMutexLocker locker(&linesLock);
        QVERIFY(!lines.isEmpty());
        for (const QString& secret : secrets) {
            QVERIFY(!secret.isEmpty());
            // A secret on its own, not a run of digits inside a longer number or identifier.
            const QRegularExpression alone(QStringLiteral("(?<![0-9A-Za-z])") + QRegularExpression::escape(secret) +
                                           QStringLiteral("(?![0-9A-Za-z])"));
            for (const QString& line : std::as_const(lines))
                QVERIFY2(!alone.match(line).hasMatch(), qPrintable(QStringLiteral("A secret is logged: ") + line));
        }
    }
};

QTEST_MAIN(TestSecretsInLogs)
#include "tst_secrets_in_logs.moc"
