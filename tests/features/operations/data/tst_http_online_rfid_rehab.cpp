// The ERP's rehabilitation of an unknown tag over the real shared ERP client against erp-sim on
// loopback TLS: the request, erp-sim's own refusals, and how each scripted answer is judged.

#include "core/api/erp_http_client.h"
#include "features/operations/data/http_online_rfid_rehab.h"
#include "features/operations/domain/operations_exceptions.h"
#include "support/await.h"
#include "support/erp_sim_connection.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/sync/sync_state.h"

#include <QJsonDocument>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;

namespace {

// This is the tag's key in the sync feed, distinct from its numeric id 700 and from its tagId
// E200ABC.
const QString tagGuid = QStringLiteral("tag-guid-1");

// Each test builds its own Wire and so starts from freshly seeded rows. The base supplies the
// simulator and the client; this type adds the rehabilitation under test and the rows that the
// simulator judges by.
struct Wire : test::ErpSimConnection {
    std::unique_ptr<HttpOnlineRfidRehab> rehab;

    Wire()
    {
        rehab = std::make_unique<HttpOnlineRfidRehab>(ErpApiClient(client));

        ErpSimSync& sync = erp.sync();
        sync.putRow(QStringLiteral("employee"), QStringLiteral("e-41"),
                    {{"id", 41},
                     {"first_name", "Sam"},
                     {"surname", "Super"},
                     {"login_name", "sam"},
                     {"auth_code", "4455"},
                     {"enabled", 1},
                     {"administrator", 0},
                     {"level", 2}});
        // Employee 41 may authorise only through this grant of function 33; the employee row above
        // carries administrator 0.
        sync.putRow(QStringLiteral("user_function"), QStringLiteral("uf-1"),
                    {{"employee_id", 41}, {"pos_function_id", 33}, {"permission", 1}});
        sync.putRow(QStringLiteral("branch"), QStringLiteral("b-1"), {{"id", 1}, {"branch_code", "JHB01"}});
        // The code is in lower case on purpose: the tag placed in this branch still has to be
        // refused as being in transit.
        sync.putRow(QStringLiteral("branch"), QStringLiteral("b-9"), {{"id", 9}, {"branch_code", "trn"}});
        // The tag starts disabled, with a date and a reason, so a rehabilitation has something to
        // clear.
        sync.putRow(QStringLiteral("rfid_tag"), tagGuid,
                    {{"id", 700},
                     {"tag_id", "E200ABC"},
                     {"ean", "6009001"},
                     {"branch_id", 1},
                     {"enabled", 1},
                     {"disabled", 1},
                     {"date_disabled", "2026-11-21 10:02:44"},
                     {"disabled_reason", "Damaged"}});
        // This tag is enabled and not disabled, which leaves its branch as the only ground for a
        // refusal.
        sync.putRow(QStringLiteral("rfid_tag"), QStringLiteral("tag-guid-2"),
                    {{"id", 701}, {"tag_id", "E200TRN"}, {"branch_id", 9}, {"enabled", 1}, {"disabled", 0}});
    }

    void answerNext(int status, const QByteArray& body)
    {
        // This method hides the base's method of the same name, so the qualified call is needed to
        // reach it. It fixes the method and route, and hands over body and status in the base's
        // order.
        ErpSimConnection::answerNext(Method::Post, QString(routes::rfidRehab), body, status);
    }

    // The defaults carry blanks and lower case, so every run that uses them also depends on the
    // input being normalised before it is sent.
    RfidMutationResult run(const QString& code = QStringLiteral(" 4455 "),
                           const QString& tagId = QStringLiteral(" e200abc "))
    {
        // The wait turns the asynchronous call into a plain one, and a failure of the task comes
        // out here as an exception that the tests can catch.
        return test::await(rehab->rehab(code, tagId));
    }
};

// A valid answer for tag E200ABC, with the given change to its JSON text.
QByteArray answer(const QByteArray& tag = R"({"id":700,"tagId":"E200ABC","enabled":true,"disabled":false})",
                  const QByteArray& rest = R"("rehabbed":true)")
{
    // Both arguments are spliced in as raw text. The first replaces the whole tag object; the
    // second is a complete member without surrounding commas. Passing "x":1 as the second gives
    // {"success":true,"x":1,"tag":...}, an answer that lacks rehabbed.
    return R"({"success":true,)" + rest + R"(,"tag":)" + tag +
           R"(,"authoriser":{"id":41,"fullName":"Sam Super","administrator":false}})";
}

} // namespace

class TestHttpOnlineRfidRehab : public QObject {
    Q_OBJECT

private slots:
    void rehabilitatesThroughTheFeed()
    {
        Wire wire;
        const RfidMutationResult result = wire.run();
        QCOMPARE(result.outcome, RfidMutationOutcome::rehabbed);
        QCOMPARE(result.snapshot.tagId, QStringLiteral("E200ABC"));
        QCOMPARE(result.snapshot.ean, std::optional<QString>(QStringLiteral("6009001")));
        QVERIFY(result.snapshot.enabled);
        QVERIFY(!result.snapshot.dateDisabled.has_value());
        // The display name joins the seeded first_name and surname.
        QCOMPARE(result.authoriser.displayName, QStringLiteral("Sam Super"));

        const auto sent = wire.erp.journal().entries(Method::Post, QString(routes::rfidRehab)).last();
        // The whole object is compared, so an extra member would fail. The code has lost its
        // blanks, and the tag id is trimmed and in upper case.
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(),
                 QJsonObject({{"tagId", "E200ABC"}, {"authCode", "4455"}}));
        // The tag reaches the terminal through the rfid_tag feed.
        const auto row = wire.erp.sync().row(QStringLiteral("rfid_tag"), tagGuid);
        QCOMPARE(row->payload.value(QStringLiteral("disabled")).toInteger(), 0);
        // The key itself has to be gone from the feed row; a null left under it would fail here.
        QVERIFY(!row->payload.contains(QStringLiteral("date_disabled")));
        QCOMPARE(row->version, 2);

        // The same request on the same simulator now finds the tag active, which is an ordinary
        // outcome and not an error.
        QCOMPARE(wire.run().outcome, RfidMutationOutcome::alreadyActive);
    }

    void erpRefusals()
    {
        Wire wire;
        QVERIFY_THROWS_EXCEPTION(RfidTagNotFoundException, wire.run(QStringLiteral("4455"), QStringLiteral("NOPE")));
        QVERIFY_THROWS_EXCEPTION(RfidTransitBranchException,
                                 wire.run(QStringLiteral("4455"), QStringLiteral("e200trn")));
        // The tag id falls back to its valid default, so the unknown code is the only reason for
        // the refusal.
        QVERIFY_THROWS_EXCEPTION(InvalidOperationsAuthoriserException, wire.run(QStringLiteral("0000")));
        // A blank code is reported as bad input, a different exception from that for a code which
        // is filled in but not accepted.
        QVERIFY_THROWS_EXCEPTION(InvalidOperationsInputException, wire.run(QStringLiteral(" ")));
    }

    void erpDown()
    {
        Wire wire;
        // The fault applies to the rehabilitation request: the connection closes with no HTTP
        // status to judge, and that has to surface as unavailable and not as rejected.
        wire.erp.faults().push(Method::Post, QString(routes::rfidRehab), ErpSimFault::closeWithoutAnswer());
        try {
            wire.run();
            QFAIL("an unanswered request was not reported");
        } catch (const OnlineRfidRehabException& failure) {
            QCOMPARE(failure.failure(), OnlineRfidRehabFailure::unavailable);
        }
    }

    // The expected column holds text, so one table can cover returned outcomes, failure values and
    // the names of exception classes.
    void scriptedAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QString invalid = QStringLiteral("OnlineRfidRehabFailure.invalidResponse");
        const QString rejected = QStringLiteral("OnlineRfidRehabFailure.rejected");
        // Key names match in any case, 700.0 counts as the whole number 700, and the tag id is
        // compared with the requested E200ABC regardless of case. Because rehabbed is false, the
        // outcome is alreadyActive.
        QTest::newRow("keys in any case, whole float id")
            << 200
            << QByteArray(
                   R"({"SUCCESS":true,"Rehabbed":false,"TAG":{"ID":700.0,"TAGID":"e200abc","Enabled":true,)"
                   R"("Disabled":false,"BranchId":3},"Authoriser":{"Id":41,"FullName":"Sam","Administrator":true}})")
            << "RfidMutationOutcome.alreadyActive";
        // A tag just rehabilitated cannot still be sold, so a success answer with a sold date
        // contradicts itself.
        QTest::newRow("sold date")
            << 200 << answer(R"({"id":700,"tagId":"E200ABC","enabled":true,"disabled":false,"soldDate":"2026-12-01"})")
            << invalid;
        // The answer must be about the tag that was asked for: E200ABC was sent and E200XYZ came
        // back.
        QTest::newRow("another tag") << 200 << answer(R"({"id":700,"tagId":"E200XYZ","enabled":true,"disabled":false})")
                                     << invalid;
        // Text is not converted to a number: "700" fails where the number 700.0 passed above.
        QTest::newRow("numeric text id") << 200
                                         << answer(R"({"id":"700","tagId":"E200ABC","enabled":true,"disabled":false})")
                                         << invalid;
        QTest::newRow("boolean as 1") << 200 << answer(R"({"id":700,"tagId":"E200ABC","enabled":1,"disabled":false})")
                                      << invalid;
        // The date may be missing, as in the default tag, but if it is present it has to be
        // readable.
        QTest::newRow("unreadable date")
            << 200 << answer(R"({"id":700,"tagId":"E200ABC","enabled":true,"disabled":false,"dateEnabled":"soon"})")
            << invalid;
        QTest::newRow("rehabbed missing")
            << 200 << answer(R"({"id":700,"tagId":"E200ABC","enabled":true,"disabled":false})", R"("x":1)") << invalid;
        QTest::newRow("not an object") << 200 << QByteArray("[1,2]") << invalid;
        // Only the JSON value true counts as success. Anything else is a rejection, even with
        // status 200, and not an invalid response.
        QTest::newRow("success as text") << 200 << QByteArray(R"({"success":"true"})") << rejected;
        QTest::newRow("success as 1") << 200 << QByteArray(R"({"success":1})") << rejected;
        // A 404 alone does not prove that the tag is unknown. Only with an authoriser in the body,
        // as in the later 404 row, does it become RfidTagNotFoundException.
        QTest::newRow("404 without authoriser") << 404 << QByteArray(R"({"success":false})") << rejected;
        QTest::newRow("403 without tag") << 403 << QByteArray(R"({"success":false,"authoriser":{"id":1}})") << rejected;
        QTest::newRow("server error") << 500 << QByteArray(R"({"success":false,"authoriser":null})") << rejected;
        QTest::newRow("404 with authoriser")
            << 404 << QByteArray(R"({"success":false,"authoriser":{"id":1}})") << "RfidTagNotFoundException";
        // This body is the same as in the server error row; the status 401 is what turns it into a
        // refused authoriser.
        QTest::newRow("401 refused authoriser")
            << 401 << QByteArray(R"({"success":false,"authoriser":null})") << "InvalidOperationsAuthoriserException";
    }
    void scriptedAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        Wire wire;
        // The scripted answer has to be queued before the run. It takes the place of the
        // simulator's own judgement, so the seeded rows play no part.
        wire.answerNext(status, body);
        QString seen;
        // Each way a run can end is reduced to text for one comparison. An exception of a type not
        // caught here leaves the function and fails the test.
        try {
            seen = toText(wire.run().outcome);
        } catch (const OnlineRfidRehabException& failure) {
            seen = toText(failure.failure());
        } catch (const RfidTagNotFoundException&) {
            seen = QStringLiteral("RfidTagNotFoundException");
        } catch (const InvalidOperationsAuthoriserException&) {
            seen = QStringLiteral("InvalidOperationsAuthoriserException");
        }
        QCOMPARE(seen, expected);
    }
};

QTEST_GUILESS_MAIN(TestHttpOnlineRfidRehab)
#include "tst_http_online_rfid_rehab.moc"
