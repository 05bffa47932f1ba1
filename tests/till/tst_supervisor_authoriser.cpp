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
#include "erp-sim/server/erp_sim_faults.h"

#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <memory>
#include <optional>

using namespace valtora;
using namespace valtora::test;
using json = nlohmann::ordered_json;

// Lets QtTest carry the optional refusal through addColumn and QFETCH in localCheck. The macro
// must stand at global scope, outside the unnamed namespace below.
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

// Tests the local and the ERP check side by side. The local tests read the seeded database that
// init() opens; the ERP tests each start a simulator of their own and talk to it through a client
// with a fixed session. Tables of rows feed localCheck, erpCheck and erpAnswer, while
// keptStatementIsReusable and erpCodes walk through one fixed sequence.
class SupervisorAuthoriserTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // Declared after the folder, so it is destroyed first and the file is closed before its folder
    // is removed.
    std::unique_ptr<OperationalDatabase> database;

private slots:
    // QtTest calls this before each test function and again for each data row, so a row never sees
    // changes another one made through the database, such as the employee disabled in
    // keptStatementIsReusable.
    void init()
    {
        QVERIFY(folder.isValid());
        const QString file = copyInto(schemaAssetFile(), folder, QStringLiteral("valtora_pos.sqlite3"));
        database = OperationalDatabaseFactory(file).open();
        database->connection().exec(seed);
    }

    // Closes the file before the next init() copies the asset to the same path.
    void cleanup() { database.reset(); }

    void localCheck_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("function");
        // An empty optional means the code is accepted; otherwise it holds the reason the check
        // must give.
        QTest::addColumn<std::optional<SupervisorRefusal>>("refusal");
        using R = std::optional<SupervisorRefusal>;
        QTest::newRow("right code") << "4321" << PosFunction::payout << R();
        // Blanks and tabs around the code are dropped before it is compared.
        QTest::newRow("trimmed code") << " 4321\t" << PosFunction::payout << R();
        QTest::newRow("blank code") << "   " << PosFunction::payout << R(SupervisorRefusal::blankCode);
        QTest::newRow("wrong code") << "4322" << PosFunction::payout << R(SupervisorRefusal::noOne);
        QTest::newRow("code of another letter case") << "432l" << PosFunction::payout << R(SupervisorRefusal::noOne);
        QTest::newRow("function not granted") << "4321" << PosFunction::reconcileShifts << R(SupervisorRefusal::noOne);
        // Employee 8 has a live payout grant with permission 1; only enabled = 0 stands in the
        // way.
        QTest::newRow("disabled employee") << "5555" << PosFunction::payout << R(SupervisorRefusal::noOne);
        // Employee 14 is still enabled and still holds the grant; the deletion mark on the
        // employee row alone must refuse the code.
        QTest::newRow("deleted employee") << "1111" << PosFunction::payout << R(SupervisorRefusal::noOne);
        // Employees 9 and 10 would each pass alone. As the code cannot tell which of them is
        // standing there, the check reports it as shared and picks neither.
        QTest::newRow("two employees, one code") << "6666" << PosFunction::payout << R(SupervisorRefusal::shared);
        // Here the mark is on the user_function row: employee 11 is live, the grant is not.
        QTest::newRow("deleted grant") << "7777" << PosFunction::payout << R(SupervisorRefusal::noOne);
        // Having a grant row is not enough, its permission has to be set as well.
        QTest::newRow("permission 0") << "8888" << PosFunction::payout << R(SupervisorRefusal::noOne);
        // Employee 13 and the grant for function 17 are both live; the deletion mark is on the
        // function itself.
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
        // Exactly one of the two optionals is filled: `found` by a normal return, `refused` by the
        // exception. Another type of exception is not caught and fails the test.
        try {
            found = check.authorise(code, function);
        } catch (const SupervisorRefusedException& e) {
            refused = e.reason();
        }
        QCOMPARE(refused, refusal);
        // After an expected refusal `found` is empty and must not be dereferenced.
        if (refusal) return;
        QCOMPARE(found->id, 7);
        QCOMPARE(found->loginName, QStringLiteral("sipho"));
        // As stored: each feature names its authoriser in its own way.
        QCOMPARE(found->firstName, QStringLiteral(" Sipho "));
        QCOMPARE(found->middleName, QStringLiteral("M"));
        QCOMPARE(found->surname, QStringLiteral("Dlamini"));
        // Compared as a decimal, so the limit must come through exactly, without a detour over
        // floating point showing in the result.
        QCOMPARE(found->discountLimit, *Decimal::parse("12.5"));
    }

    // The kept statement of a caller gives the same answers check after check, whatever came before.
    void keptStatementIsReusable()
    {
        // Prepared once from the authoriser's own SQL and used for all the checks below, as a
        // caller that keeps its statement would do.
        sqlite::Statement kept = database->connection().prepare(SqliteSupervisorAuthoriser::query());
        int handedOver = 0;
        // Counts how often the authoriser asks for the statement, which shows whether a check got
        // as far as the database.
        const auto statement = [&]() -> sqlite::Statement& {
            ++handedOver;
            return kept;
        };
        // The shared code comes first on purpose: it matches two rows and ends in an exception,
        // and the statement has to be usable again right after that.
        QVERIFY_THROWS_EXCEPTION(SupervisorRefusedException,
                                 SqliteSupervisorAuthoriser::authoriseWith(statement, QStringLiteral("6666"), 16));
        // Supervisor 7 holds both 31 and 16. Asking for one after the other shows that the
        // function is bound afresh and not left over from the previous check.
        QCOMPARE(SqliteSupervisorAuthoriser::authoriseWith(statement, QStringLiteral("4321"), 31).id, 7);
        QCOMPARE(SqliteSupervisorAuthoriser::authoriseWith(statement, QStringLiteral("4321"), 16).id, 7);
        // A blank code is refused before the statement is asked for.
        QVERIFY_THROWS_EXCEPTION(SupervisorRefusedException,
                                 SqliteSupervisorAuthoriser::authoriseWith(statement, QStringLiteral(" "), 16));
        // One request each for 6666, for 4321 with 31 and for 4321 with 16; the blank code adds
        // none.
        QCOMPARE(handedOver, 3);
        // The kept statement holds no read open between checks, refused or not.
        QVERIFY(!sqlite3_stmt_busy(kept.handle()));
        // It is bound anew each time: a grant taken away shows at the next check.
        database->connection().exec("UPDATE employee SET enabled = 0 WHERE id = 7");
        // The same code and function were accepted above, so only a fresh read of the employee row
        // can explain the refusal.
        QVERIFY_THROWS_EXCEPTION(SupervisorRefusedException,
                                 SqliteSupervisorAuthoriser::authoriseWith(statement, QStringLiteral("4321"), 16));
        // This refusal found no row, where the first one found two; both ways out must leave the
        // statement reset.
        QVERIFY(!sqlite3_stmt_busy(kept.handle()));
    }

    void erpCheck_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("function");
        // What must go over the wire: the code, a comma and the number of the function. A return
        // sale is 5 and sending a transfer is 12, so 4826 becomes "4826,5" or "4826,12".
        QTest::addColumn<QString>("authCode");
        QTest::addColumn<int>("status");
        QTest::newRow("right code") << "4826" << PosFunction::returnSale << "4826,5" << 200;
        // The code is known to the simulator, but its supervisor holds function 5 only, so asking
        // for 12 gives the same 403 as an unknown code.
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
        // Port 0 leaves the choice of a free port to the system; baseUrl() is read only after
        // this.
        QVERIFY(erp.listen(0));
        const QString refreshToken = QStringLiteral("rt-supervisor-check");
        const TenantDatabaseProfile tenant{QStringLiteral("tenant_db"), QStringLiteral("db.tenant.internal"), 5432};
        // The device has to be known under its refresh token before an access token can be issued
        // for it, and the client names the same tenant in its session.
        erp.state().addDevice(refreshToken, erpsim::ErpSimTenant{tenant.databaseName, tenant.host, 5432});
        const auto issued = erp.state().issueAccessToken(refreshToken);
        QVERIFY(issued.has_value());
        // Employee 2 answers to 4826 and holds just function 5, which is what separates the first
        // two data rows.
        erp.returns().addSupervisor(QStringLiteral("4826"), erpsim::ErpSimSupervisor{2, QStringLiteral("Pieter"), {5}});
        // The simulator's own certificate authority is passed along, so that the client can verify
        // the loopback TLS connection.
        const auto client = fixedSessionApiClient(erp.baseUrl(), issued->token, tenant, {}, {erp.caCertificate()});

        std::optional<ErpSupervisor> answer;
        std::optional<int> refusedStatus;
        try {
            answer = await(ErpSupervisorAuthoriser(*client).identify(code, function, ErpSupervisorRules::returns()));
        } catch (const HttpFailure& failure) {
            QVERIFY(failure.response().has_value());
            refusedStatus = failure.response()->statusCode;
        }
        const auto sent = erp.journal().entries(erpsim::Method::Post, QString(erpsim::routes::validateAuthorizer));
        // One request whatever the answer: a refusal is not tried again, and the journal holds it
        // in either case.
        QCOMPARE(sent.size(), 1);
        // Compares the whole parsed body, so an extra field beside authCode would fail the test
        // too.
        QCOMPARE(json::parse(sent.last().body.toStdString()), json({{"authCode", authCode.toStdString()}}));
        if (status != 200) {
            QCOMPARE(refusedStatus, std::optional<int>(status));
            // Nothing was answered in this case, and the checks below would read an empty
            // optional.
            return;
        }
        QVERIFY(answer.has_value());
        QCOMPARE(answer->named, true);
        QCOMPARE(answer->employeeId, 2);
    }

    // The one reading of the check's answer, by each caller's rules: what confirms a code, whom it
    // names, and what a refusal carries. Each answer is scripted on erp-sim and read off the wire.
    void erpAnswer_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QByteArray>("body");
        // The expected result as one line of text, in the form erpAnswer() builds: "named", the
        // employee id and the name in brackets, or else the refusal's reason, the HTTP status and
        // its message in brackets.
        QTest::addColumn<QString>("outcome");
        // Puts the caller in front of the row's name, since names such as "success as 1" occur
        // under several callers.
        const auto row = [](const char* caller, const char* name, const char* body, const char* outcome) {
            QTest::addRow("%s: %s", caller, name) << QString::fromLatin1(caller) << QByteArray(body)
                                                  << QString::fromLatin1(outcome);
        };
        // Returns: "success" and "employee" by their exact keys; true, 1 or "1" confirm, "true" does not;
        // the name from fullName, displayName, loginName; a refusal says every word of the answer.
        row("returns", "named", R"({"success":true,"employee":{"employeeId":2,"fullName":" Pieter Botha "}})",
            "named 2 [Pieter Botha]");
        // The id is taken from "id" here and from "employeeId" in the row above; both keys are
        // read.
        row("returns", "success as 1", R"({"success":1,"employee":{"id":3,"fullName":"Ana"}})", "named 3 [Ana]");
        row("returns", "success as text 1", R"({"success":"1","employee":{"id":3,"fullName":"Ana"}})",
            "named 3 [Ana]");
        // "refused" is the outcome when nothing confirms the code, "denied" the one for an
        // explicit JSON false, as in the "every word of a refusal" row.
        row("returns", "success as text true",
            R"({"success":"true","employee":{"id":3,"fullName":"Ana"},"message":"No."})", "refused 200 [No.]");
        row("returns", "keys in other case", R"({"Success":true,"EMPLOYEE":{"id":3,"fullName":"Ana"}})",
            "refused 200 []");
        // The code is confirmed, but the employee is not found under a key in another case. That
        // gives "unnamed" and not "refused", so a caller who needs no name can still go on.
        row("returns", "employee key in other case", R"({"success":true,"Employee":{"id":3,"fullName":"Ana"}})",
            "unnamed 200 []");
        row("returns", "display name", R"({"success":true,"employee":{"id":3,"displayName":"T. Nkosi"}})",
            "named 3 [T. Nkosi]");
        row("returns", "login name, never first name and surname",
            R"({"success":true,"employee":{"id":3,"firstName":"Thandi","surname":"Nkosi","loginName":"tn"}})",
            "named 3 [tn]");
        // 2.5 becomes 2. The employee has no name at all, yet the answer counts as named, with an
        // empty name.
        row("returns", "fractional id cut to its whole part", R"({"success":true,"employee":{"employeeId":2.5}})",
            "named 2 []");
        // "Locked." stands in both message and detail but is said once. Each further part gets its
        // own line, a list under "errors" is joined with semicolons behind its key, and a plain
        // text there is taken as it is.
        row("returns", "every word of a refusal",
            R"({"success":false,"message":"Locked.","detail":"Locked.","title":"Refused","errors":{"authCode":["bad","old"],"when":"now"}})",
            "denied 200 [Locked.\nRefused\nauthCode: bad; old\nwhen: now]");
        // A 200 without a body is a refusal with no message, not an unreadable answer.
        row("returns", "an empty answer", "", "refused 200 []");
        // Lay-bys: keys without case; only the JSON true; the name from fullName, else first name and
        // surname; "message", else "detail".
        row("laybys", "first name and surname",
            R"({"SUCCESS":true,"employee":{"displayName":"T. N.","firstName":" Thandi ","surname":"Nkosi","loginName":"tn"}})",
            "named 0 [Thandi Nkosi]");
        row("laybys", "full name first", R"({"success":true,"employee":{"fullName":"Ana M","loginName":"am"}})",
            "named 0 [Ana M]");
        // Neither the login name nor an id is used here: the employee object alone makes the
        // answer named, with 0 and an empty name.
        row("laybys", "login name is no name", R"({"success":true,"employee":{"loginName":"am"}})", "named 0 []");
        // A null message counts as absent, so detail is used; title is not among the keys read for
        // lay-bys.
        row("laybys", "success as 1", R"({"success":1,"message":null,"detail":"Locked.","title":"T"})",
            "refused 200 [Locked.]");
        row("laybys", "success false", R"({"success":false,"message":"No.","detail":"D"})", "denied 200 [No.]");
        // Valid JSON that is not an object is unreadable, and its text is kept as the message. The
        // outer brackets belong to the outcome's notation, the inner ones to the list.
        row("laybys", "a list", "[true]", "unreadableAnswer 200 [[true]]");
        // Payments on account: exact keys; only the JSON true; the first of message, detail, title.
        row("debtorPayments", "confirmed", R"({"success":true})", "unnamed 200 []");
        // With no message and no detail, the title is what remains to be said.
        row("debtorPayments", "key in other case", R"({"Success":true,"title":"Who?"})", "refused 200 [Who?]");
        row("debtorPayments", "success as text", R"({"success":"true","message":null,"detail":"Locked."})",
            "refused 200 [Locked.]");
        // The body is a JSON string, so its content is shown without quotes and without the
        // surrounding blanks.
        row("debtorPayments", "a text", R"(" Busy ")", "unreadableAnswer 200 [Busy]");
        // Online reprints: only the JSON true.
        row("reprints", "confirmed, key in other case", R"({"Success":true})", "unnamed 200 []");
        row("reprints", "success as text", R"({"success":"true"})", "refused 200 []");
        row("reprints", "success as 1", R"({"success":1})", "refused 200 []");
        // Transfers: a status of ok confirms, as does true, 1 or "true"; error or false refuses.
        row("transfers", "status ok alone", R"({"Status":"ok"})", "unnamed 200 []");
        // The text "true" confirms here, whereas the same answer is refused under the rules for
        // returns, payments and reprints.
        row("transfers", "success as text", R"({"success":"true"})", "unnamed 200 []");
        // The status outweighs a success of true, and both its key and its value are matched
        // without regard to case. As success is not false, the reason is "refused".
        row("transfers", "status error wins", R"({"success":true,"STATUS":"Error","message":"Closed","detail":"D"})",
            "refused 200 [Closed]");
        // The reverse conflict: a false success outweighs a status of ok, so either sign of
        // failure is enough to refuse.
        row("transfers", "success false wins", R"({"success":false,"status":"ok"})", "denied 200 []");
        row("transfers", "neither", R"({"ibtNo":"X"})", "refused 200 []");
    }

    void erpAnswer()
    {
        QFETCH(QString, caller);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        // The keys must match the caller names in erpAnswer_data() exactly: reading a missing key
        // from a constant QHash yields default-constructed rules instead of an error.
        static const QHash<QString, ErpSupervisorRules> rulesOf{
            {QStringLiteral("returns"), ErpSupervisorRules::returns()},
            {QStringLiteral("laybys"), ErpSupervisorRules::laybys()},
            {QStringLiteral("debtorPayments"), ErpSupervisorRules::debtorPayments()},
            {QStringLiteral("reprints"), ErpSupervisorRules::reprints()},
            {QStringLiteral("transfers"), ErpSupervisorRules::transfers()},
        };
        erpsim::ErpSimulator erp;
        QVERIFY(erp.listen(0));
        // No device or supervisor is set up and the token is a dummy, because the scripted answer
        // is returned in place of the simulator's own check.
        const auto client =
            fixedSessionApiClient(erp.baseUrl(), QStringLiteral("unused"), {}, {}, {erp.caCertificate()});
        const QString path = QString(erpsim::routes::validateAuthorizer);
        // Scripts the body for one request, makes that request and puts the result into words.
        // Each call pushes its own answer, so the two calls below read the same body
        // independently.
        const auto read = [&](ErpSupervisorAuthoriser::Wanted wanted) {
            erp.faults().push(erpsim::Method::Post, path,
                              erpsim::ErpSimFault::respond(erpsim::ErpSimResponse{200, "application/json", body}));
            const ErpSupervisorAuthoriser authoriser(*client);
            try {
                if (wanted == ErpSupervisorAuthoriser::Wanted::confirmation) {
                    await(authoriser.confirm(QStringLiteral("4826"), PosFunction::returnSale, rulesOf[caller]));
                    return QStringLiteral("confirmed");
                }
                const ErpSupervisor supervisor =
                    await(authoriser.identify(QStringLiteral("4826"), PosFunction::returnSale, rulesOf[caller]));
                return QStringLiteral("named %1 [%2]").arg(supervisor.employeeId).arg(supervisor.name);
            } catch (const ErpSupervisorRefusedException& refusal) {
                // Indexed by the numeric value of the refusal reason, so the texts must follow the
                // order of that enumeration; a reason added to it needs an entry here at the same
                // place.
                static const char* const reasons[] = {"blankCode", "denied", "refused", "unnamed", "unreadableAnswer"};
                // The message is filled in last, so a percent sign in an ERP's text cannot be
                // taken for a placeholder. A refusal without a status shows as 0.
                return QStringLiteral("%1 %2 [%3]")
                    .arg(QLatin1String(reasons[static_cast<int>(refusal.reason())]))
                    .arg(refusal.statusCode().value_or(0))
                    .arg(refusal.message());
            }
        };
        const QString identity = read(ErpSupervisorAuthoriser::Wanted::identity);
        QCOMPARE(identity, outcome);
        // A confirmation needs no name: what names someone, or no one, confirms all the same.
        const bool confirms = outcome.startsWith(QLatin1String("named")) || outcome.startsWith(QLatin1String("unnamed"));
        const QString confirmation = read(ErpSupervisorAuthoriser::Wanted::confirmation);
        // "unnamed 200 []" becomes "confirmed", while "denied 200 [No.]" has to come back word for
        // word, with the same reason, status and message.
        QCOMPARE(confirmation, confirms ? QStringLiteral("confirmed") : outcome);
        // One request for the identity and one for the confirmation, with no repeats even after a
        // refusal.
        QCOMPARE(erp.journal().entries(erpsim::Method::Post, path).size(), 2);
    }

    // Only the text before the first comma is a code; a blank one never reaches the ERP.
    void erpCodes()
    {
        // Cut at the comma first, then trimmed: " 4826 , 9" gives " 4826 " and then "4826".
        QCOMPARE(ErpSupervisorAuthoriser::codeOf(QStringLiteral(" 4826 , 9")), QStringLiteral("4826"));
        QCOMPARE(ErpSupervisorAuthoriser::codeOf(QStringLiteral("\t4826")), QStringLiteral("4826"));
        erpsim::ErpSimulator erp;
        QVERIFY(erp.listen(0));
        const auto client =
            fixedSessionApiClient(erp.baseUrl(), QStringLiteral("unused"), {}, {}, {erp.caCertificate()});
        // The first text is blank only once it is cut at the comma, the second is blank as it
        // stands.
        for (const QString& blank : {QStringLiteral(" , 5"), QStringLiteral("  ")}) {
            // Stays empty if confirm() returns normally, so a blank code that is let through fails
            // the comparison below.
            std::optional<ErpSupervisorRefusal> reason;
            try {
                await(ErpSupervisorAuthoriser(*client).confirm(blank, PosFunction::debtorPayment,
                                                               ErpSupervisorRules::debtorPayments()));
            } catch (const ErpSupervisorRefusedException& refusal) {
                reason = refusal.reason();
            }
            QCOMPARE(reason, std::optional(ErpSupervisorRefusal::blankCode));
        }
        // The simulator is listening and would have recorded a request, so an empty journal after
        // both codes shows that they were stopped on the terminal's side.
        QCOMPARE(erp.journal().entries(erpsim::Method::Post, QString(erpsim::routes::validateAuthorizer)).size(), 0);
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included at its
// end.
QTEST_MAIN(SupervisorAuthoriserTest)
#include "tst_supervisor_authoriser.moc"
