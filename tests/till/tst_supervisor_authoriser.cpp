// The terminal's one supervisor check: the query on the operational database (against the real
// schema asset) and the ERP's authoriser call against erp-sim over loopback TLS.

#include "core/database/operational/operational_database.h"
#include "support/await.h"
#include "support/fixed_session_client.h"
#include "support/schema_fixture.h"
#include "till/data/erp_supervisor_authoriser.h"
#include "till/data/sqlite_supervisor_authoriser.h"
#include "till/pos_functions.h"

#include "erp-sim/transactions/returns_state.h"
#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"

#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <memory>
#include <optional>

using namespace valtora;
using namespace valtora::test;
using json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(std::optional<SupervisorRefusal>)

namespace {

// Supervisor 7 holds the payout function under code 4321 with a discount limit of 12.5; every other
// row differs from such a grant in one way.
constexpr const char* seed = R"sql(
PRAGMA foreign_keys = OFF;
INSERT INTO pos_function (id, description) VALUES (16, 'Payouts'), (17, 'Reconciliation'), (31, 'Discount');
INSERT INTO employee (id, login_name, first_name, middle_name, surname, enabled, auth_code, discount)
VALUES (7, 'sipho', ' Sipho ', 'M', 'Dlamini', 1, '4321', '12.5'),
       (8, 'off', 'Off', NULL, 'Duty', 0, '5555', 0),
       (9, 'twin.a', 'Twin', NULL, 'A', 1, '6666', 0),
       (10, 'twin.b', 'Twin', NULL, 'B', 1, '6666', 0),
       (11, 'gone', 'Gone', NULL, 'Grant', 1, '7777', 0),
       (12, 'zero', 'Zero', NULL, 'Permission', 1, '8888', 0),
       (13, 'old', 'Old', NULL, 'Function', 1, '9999', 0),
       (14, 'left', 'Left', NULL, 'Company', 1, '1111', 0);
INSERT INTO user_function (employee_id, pos_function_id, permission, deleted_at)
VALUES (7, 16, 1, NULL), (8, 16, 1, NULL), (9, 16, 1, NULL), (10, 16, 1, NULL), (11, 16, 1, '2026-01-01'),
       (12, 16, 0, NULL), (13, 17, 1, NULL), (14, 16, 1, NULL), (7, 31, 1, NULL);
UPDATE pos_function SET deleted_at = '2026-01-01' WHERE id = 17;
UPDATE employee SET deleted_at = '2026-01-01' WHERE id = 14;
)sql";

} // namespace

class SupervisorAuthoriserTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    std::unique_ptr<OperationalDatabase> database;

private slots:
    void init()
    {
        QVERIFY(folder.isValid());
        const QString file = copyInto(schemaAssetFile(), folder, QStringLiteral("valtora_pos.sqlite3"));
        database = OperationalDatabaseFactory(file).open();
        database->connection().exec(seed);
    }

    void cleanup() { database.reset(); }

    void localCheck_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("function");
        QTest::addColumn<std::optional<SupervisorRefusal>>("refusal");
        using R = std::optional<SupervisorRefusal>;
        QTest::newRow("right code") << "4321" << PosFunction::payout << R();
        QTest::newRow("trimmed code") << " 4321\t" << PosFunction::payout << R();
        QTest::newRow("blank code") << "   " << PosFunction::payout << R(SupervisorRefusal::blankCode);
        QTest::newRow("wrong code") << "4322" << PosFunction::payout << R(SupervisorRefusal::noOne);
        QTest::newRow("code of another letter case") << "432l" << PosFunction::payout << R(SupervisorRefusal::noOne);
        QTest::newRow("function not granted") << "4321" << PosFunction::reconcileShifts << R(SupervisorRefusal::noOne);
        QTest::newRow("disabled employee") << "5555" << PosFunction::payout << R(SupervisorRefusal::noOne);
        QTest::newRow("deleted employee") << "1111" << PosFunction::payout << R(SupervisorRefusal::noOne);
        QTest::newRow("two employees, one code") << "6666" << PosFunction::payout << R(SupervisorRefusal::shared);
        QTest::newRow("deleted grant") << "7777" << PosFunction::payout << R(SupervisorRefusal::noOne);
        QTest::newRow("permission 0") << "8888" << PosFunction::payout << R(SupervisorRefusal::noOne);
        QTest::newRow("deleted function") << "9999" << PosFunction::reconcileShifts << R(SupervisorRefusal::noOne);
    }

    void localCheck()
    {
        QFETCH(QString, code);
        QFETCH(int, function);
        QFETCH(std::optional<SupervisorRefusal>, refusal);
        SqliteSupervisorAuthoriser check(database->connection());
        std::optional<SupervisorRefusal> refused;
        std::optional<Supervisor> found;
        try {
            found = check.authorise(code, function);
        } catch (const SupervisorRefusedException& e) {
            refused = e.reason();
        }
        QCOMPARE(refused, refusal);
        if (refusal) return;
        QCOMPARE(found->id, 7);
        QCOMPARE(found->loginName, QStringLiteral("sipho"));
        // As stored: each feature names its authoriser in its own way.
        QCOMPARE(found->firstName, QStringLiteral(" Sipho "));
        QCOMPARE(found->middleName, QStringLiteral("M"));
        QCOMPARE(found->surname, QStringLiteral("Dlamini"));
        QCOMPARE(found->discountLimit, *Decimal::parse("12.5"));
    }

    // The kept statement of a caller gives the same answers check after check, whatever came before.
    void keptStatementIsReusable()
    {
        sqlite::Statement kept = database->connection().prepare(SqliteSupervisorAuthoriser::query());
        int handedOver = 0;
        const auto statement = [&]() -> sqlite::Statement& {
            ++handedOver;
            return kept;
        };
        QVERIFY_THROWS_EXCEPTION(SupervisorRefusedException,
                                 SqliteSupervisorAuthoriser::authoriseWith(statement, QStringLiteral("6666"), 16));
        QCOMPARE(SqliteSupervisorAuthoriser::authoriseWith(statement, QStringLiteral("4321"), 31).id, 7);
        QCOMPARE(SqliteSupervisorAuthoriser::authoriseWith(statement, QStringLiteral("4321"), 16).id, 7);
        // A blank code is refused before the statement is asked for.
        QVERIFY_THROWS_EXCEPTION(SupervisorRefusedException,
                                 SqliteSupervisorAuthoriser::authoriseWith(statement, QStringLiteral(" "), 16));
        QCOMPARE(handedOver, 3);
        // The kept statement holds no read open between checks, refused or not.
        QVERIFY(!sqlite3_stmt_busy(kept.handle()));
        // It is bound anew each time: a grant taken away shows at the next check.
        database->connection().exec("UPDATE employee SET enabled = 0 WHERE id = 7");
        QVERIFY_THROWS_EXCEPTION(SupervisorRefusedException,
                                 SqliteSupervisorAuthoriser::authoriseWith(statement, QStringLiteral("4321"), 16));
        QVERIFY(!sqlite3_stmt_busy(kept.handle()));
    }

    void erpCheck_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("authCode");
        QTest::addColumn<int>("status");
        QTest::newRow("right code") << "4826" << PosFunction::returnSale << "4826,5" << 200;
        QTest::newRow("function not held") << "4826" << PosFunction::sendTransfer << "4826,12" << 403;
        QTest::newRow("unknown code") << "4827" << PosFunction::returnSale << "4827,5" << 403;
    }

    void erpCheck()
    {
        QFETCH(QString, code);
        QFETCH(int, function);
        QFETCH(QString, authCode);
        QFETCH(int, status);
        erpsim::ErpSimulator erp;
        QVERIFY(erp.listen(0));
        const QString refreshToken = QStringLiteral("rt-supervisor-check");
        const TenantDatabaseProfile tenant{QStringLiteral("tenant_db"), QStringLiteral("db.tenant.internal"), 5432};
        erp.state().addDevice(refreshToken, erpsim::ErpSimTenant{tenant.databaseName, tenant.host, 5432});
        const auto issued = erp.state().issueAccessToken(refreshToken);
        QVERIFY(issued.has_value());
        erp.returns().addSupervisor(QStringLiteral("4826"), erpsim::ErpSimSupervisor{2, QStringLiteral("Pieter"), {5}});
        const auto client = fixedSessionApiClient(erp.baseUrl(), issued->token, tenant, {}, {erp.caCertificate()});

        std::optional<ErpSupervisor> answer;
        std::optional<int> refusedStatus;
        try {
            answer = await(ErpSupervisorAuthoriser(*client).identify(code, function));
        } catch (const HttpFailure& failure) {
            QVERIFY(failure.response().has_value());
            refusedStatus = failure.response()->statusCode;
        }
        const auto sent = erp.journal().entries(erpsim::Method::Post, QString(erpsim::routes::validateAuthorizer));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(json::parse(sent.last().body.toStdString()), json({{"authCode", authCode.toStdString()}}));
        if (status != 200) {
            QCOMPARE(refusedStatus, std::optional<int>(status));
            return;
        }
        QVERIFY(answer.has_value());
        QCOMPARE(answer->named, true);
        QCOMPARE(answer->employeeId, 2);
    }

    // The one reading of the check's answer: what confirms a code in either shape, whom it names,
    // and what a refusal carries.
    void erpAnswer_data()
    {
        const int sale = PosFunction::returnSale;
        const int transfer = PosFunction::sendTransfer;
        QTest::addColumn<int>("function");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("named") << sale
                               << QByteArray(
                                      R"({"success":true,"employee":{"employeeId":2,"fullName":" Pieter Botha "}})")
                               << "named 2 [Pieter Botha]";
        QTest::newRow("keys in other case, id as text")
            << sale << QByteArray(R"({"Success":true,"EMPLOYEE":{"ID":"7","FullName":"Ana"}})") << "named 7 [Ana]";
        QTest::newRow("display name before first name and surname")
            << sale
            << QByteArray(R"({"success":true,"employee":{"id":3,"displayName":"T. Nkosi","firstName":"Thandi"}})")
            << "named 3 [T. Nkosi]";
        QTest::newRow("first name and surname before login name")
            << sale
            << QByteArray(R"({"success":true,"employee":{"id":3,"fullName":" ","surname":"Nkosi","loginName":"tn"}})")
            << "named 3 [Nkosi]";
        QTest::newRow("fractional id, no name")
            << sale << QByteArray(R"({"success":true,"employee":{"employeeId":2.5}})") << "named 0 []";
        QTest::newRow("confirmed without an employee") << sale << QByteArray(R"({"success":true})") << "confirmed";
        QTest::newRow("employee that is no object")
            << sale << QByteArray(R"({"success":true,"employee":"Ana","message":"Who?"})") << "confirmed";
        QTest::newRow("success 1") << sale << QByteArray(R"({"success":1,"message":"Not quite."})")
                                   << "refused 200 [Not quite.]";
        QTest::newRow("success as text, detail after a null message")
            << sale << QByteArray(R"({"success":"true","message":null,"detail":"Locked."})") << "refused 200 [Locked.]";
        QTest::newRow("status OK alone") << sale << QByteArray(R"({"status":"OK"})") << "refused 200 []";
        QTest::newRow("a list") << sale << QByteArray("[true]") << "unreadableAnswer 200 [[true]]";
        QTest::newRow("a text") << sale << QByteArray(R"(" Busy ")") << "unreadableAnswer 200 [Busy]";
        QTest::newRow("transfer: status ok alone") << transfer << QByteArray(R"({"Status":"ok"})") << "confirmed";
        QTest::newRow("transfer: success as text") << transfer << QByteArray(R"({"success":"true"})") << "confirmed";
        QTest::newRow("transfer: status error wins")
            << transfer << QByteArray(R"({"success":true,"STATUS":"Error","message":"Closed"})")
            << "refused 200 [Closed]";
        QTest::newRow("transfer: success false wins")
            << transfer << QByteArray(R"({"success":false,"status":"ok"})") << "refused 200 []";
        QTest::newRow("transfer: neither") << transfer << QByteArray(R"({"ibtNo":"X"})") << "refused 200 []";
    }

    void erpAnswer()
    {
        QFETCH(int, function);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        const HttpResponse response{200, {}, body, json::parse(body.toStdString())};
        const auto read = [&](ErpSupervisorAuthoriser::Wanted wanted) {
            try {
                const ErpSupervisor supervisor = ErpSupervisorAuthoriser::readAnswer(response, function, wanted);
                if (!supervisor.named) return QStringLiteral("confirmed");
                return QStringLiteral("named %1 [%2]").arg(supervisor.employeeId).arg(supervisor.name);
            } catch (const ErpSupervisorRefusedException& refusal) {
                static const char* const reasons[] = {"blankCode", "refused", "unnamed", "unreadableAnswer"};
                return QStringLiteral("%1 %2 [%3]")
                    .arg(QLatin1String(reasons[static_cast<int>(refusal.reason())]))
                    .arg(refusal.statusCode().value_or(0))
                    .arg(refusal.message());
            }
        };
        QCOMPARE(read(ErpSupervisorAuthoriser::Wanted::confirmation), outcome);
        // Who authorised is asked of an answer that confirms the code and names no one in vain.
        const QString identity = read(ErpSupervisorAuthoriser::Wanted::identity);
        if (outcome == QLatin1String("confirmed")) {
            QVERIFY2(identity.startsWith(QLatin1String("unnamed 200 [")), qPrintable(identity));
        } else {
            QCOMPARE(identity, outcome);
        }
    }

    // Only the text before the first comma is a code; a blank one never reaches the ERP.
    void erpCodes()
    {
        QCOMPARE(ErpSupervisorAuthoriser::codeOf(QStringLiteral(" 4826 , 9")), QStringLiteral("4826"));
        QCOMPARE(ErpSupervisorAuthoriser::codeOf(QStringLiteral("\t4826")), QStringLiteral("4826"));
        erpsim::ErpSimulator erp;
        QVERIFY(erp.listen(0));
        const auto client =
            fixedSessionApiClient(erp.baseUrl(), QStringLiteral("unused"), {}, {}, {erp.caCertificate()});
        for (const QString& blank : {QStringLiteral(" , 5"), QStringLiteral("  ")}) {
            std::optional<ErpSupervisorRefusal> reason;
            try {
                await(ErpSupervisorAuthoriser(*client).confirm(blank, PosFunction::debtorPayment));
            } catch (const ErpSupervisorRefusedException& refusal) {
                reason = refusal.reason();
            }
            QCOMPARE(reason, std::optional(ErpSupervisorRefusal::blankCode));
        }
        QCOMPARE(erp.journal().entries(erpsim::Method::Post, QString(erpsim::routes::validateAuthorizer)).size(), 0);
    }
};

QTEST_MAIN(SupervisorAuthoriserTest)
#include "tst_supervisor_authoriser.moc"
