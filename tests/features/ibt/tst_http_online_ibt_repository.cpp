// The ERP transfer client against erp-sim over real TLS: how answers are read and accepted, how
// failed requests become transfer failures, the supervisor check, scans, history paging, owner
// branches and pending receipts.

#include "ibt_wire.h"

#include "erp-sim/erp_sim_routes.h"
#include "features/ibt/domain/local_ibt_exceptions.h"
#include "support/await.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <vector>

using namespace valtora;
using namespace valtora::test;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using Method = erpsim::Method;
using erpsim::ErpSimFault;

namespace {

const QString sendPath = QStringLiteral("/api/ibt/send");
// Exactly 24 characters long, the length at which a scanned code is looked up as a tag; the scan
// tests cut or lengthen it to get product codes.
const QString tagCode = QStringLiteral("E28011700000000000000001");

// The transfer failure a task ends with, in a word ("rejected" with its message), or "succeeded".
template <typename T> QString outcomeOf(QCoro::Task<T> task)
{
    // Handlers are tried in the order written, so a type derived from another has to stand before
    // it. The std::exception handler stays last and turns an unforeseen error into readable text
    // that shows up in the failed comparison.
    try {
        await(std::move(task));
    } catch (const IbtRejectedException& e) {
        // A refusal without a message gives the bare text "rejected:", which several rows expect.
        return QStringLiteral("rejected:") + e.message();
    } catch (const IbtOutcomeUnknownException&) {
        return QStringLiteral("unknown");
    } catch (const IbtOnlineRequiredException&) {
        return QStringLiteral("onlineRequired");
    } catch (const IbtInvalidAuthoriserException&) {
        return QStringLiteral("invalidAuthoriser");
    } catch (const IbtCreationException&) {
        return QStringLiteral("creation");
    } catch (const IbtDestinationNotAllowedException&) {
        return QStringLiteral("destinationNotAllowed");
    } catch (const IbtProductNotAllowedException&) {
        return QStringLiteral("productNotAllowed");
    } catch (const IbtProductNotFoundException&) {
        return QStringLiteral("productNotFound");
    } catch (const IbtRfidTagNotAvailableException&) {
        return QStringLiteral("tagNotAvailable");
    } catch (const IbtRfidTagPendingSyncException&) {
        return QStringLiteral("tagPendingSync");
    } catch (const std::exception& e) {
        return QStringLiteral("other:") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("succeeded");
}

// A listener that accepts connections and never says a word: the TLS handshake never ends.
class SilentServer {
public:
    SilentServer()
    {
        // Port 0 lets the system choose a free port, so url() is only meaningful after this call.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // The accepted sockets are children of the server and go away with it; held_ keeps
            // pointers and owns nothing. The lambda holds this object's address, so the object
            // must not move.
            while (auto* socket = server_.nextPendingConnection())
                held_.push_back(socket);
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server_.serverPort())); }

private:
    QTcpServer server_;
    std::vector<QTcpSocket*> held_;
};

// The amounts agree with two lines of details(): 2 x 52 = 104, plus 15.6 VAT = 119.6. The lines
// argument is only the count the header claims, so a test can make it differ from the details it
// passes. VAT is a number while the totals are text.
QJsonObject header(qint64 id, const QString& number, qint64 from, qint64 to, qint64 lines, bool confirmed = false)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("ibtNo"), number},
            {QStringLiteral("shiftNo"), QStringLiteral("SFTORT1-3")},
            {QStringLiteral("branchFromId"), from},
            {QStringLiteral("branchToId"), to},
            {QStringLiteral("date"), QStringLiteral("2026-02-27T12:00:00Z")},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("confirmed"), confirmed},
            {QStringLiteral("totalBt"), QStringLiteral("104")},
            {QStringLiteral("vat"), 15.6},
            {QStringLiteral("totalAt"), QStringLiteral("119.6")}};
}

QJsonArray details(int count)
{
    QJsonArray out;
    for (int n = 1; n <= count; ++n) {
        out.append(QJsonObject{{QStringLiteral("line"), n},
                               {QStringLiteral("productId"), 30 + n},
                               {QStringLiteral("ean"), QStringLiteral("600901480056%1").arg(n)},
                               {QStringLiteral("quantity"), 2},
                               {QStringLiteral("cost"), QStringLiteral("26")},
                               {QStringLiteral("totalBt"), 52},
                               {QStringLiteral("rfidTagId"), n == 1 ? 0 : 900 + n}});
    }
    return out;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. Each test
// builds its own IbtWire, so simulator, database and queued answers are not shared, and the tests
// do not depend on their order.
class TestHttpOnlineIbtRepository : public QObject {
    Q_OBJECT

private slots:
    // ---- Reading and accepting answers --------------------------------------------------------

    void acceptsOrRefusesAnAnswer_data()
    {
        // The purpose picks the call: mutation and read both go through post() and differ only in
        // its last argument, while supervisor goes through authorise().
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("status OK, no success") << "mutation" << QByteArray(R"({"status":"OK"})") << "succeeded";
        QTest::newRow("success as text true") << "read" << QByteArray(R"({"success":"true"})") << "succeeded";
        QTest::newRow("success 1") << "mutation" << QByteArray(R"({"success":1})") << "succeeded";
        QTest::newRow("success as text false, mutation")
            << "mutation" << QByteArray(R"({"success":"false","message":"No stock"})") << "rejected:No stock";
        // As text only "true" counts as success; the text "1" is a refusal although the number 1
        // is accepted.
        QTest::newRow("success as text 1") << "read" << QByteArray(R"({"success":"1"})") << "rejected:";
        // When success and status disagree, the negative one wins, whichever of the two it is; the
        // next row has them the other way round.
        QTest::newRow("success true with status error")
            << "mutation" << QByteArray(R"({"success":true,"status":"error","message":"Closed"})") << "rejected:Closed";
        QTest::newRow("success false with status ok")
            << "read" << QByteArray(R"({"success":false,"status":"ok"})") << "rejected:";
        // An answer with neither field says nothing about whether the transfer was booked, so a
        // mutation ends as unknown rather than as rejected. A caller must not take it for a
        // failure that can simply be sent again.
        QTest::newRow("mutation without status and success")
            << "mutation" << QByteArray(R"({"ibtNo":"X"})") << "unknown";
        QTest::newRow("mutation answered with a list") << "mutation" << QByteArray("[1,2]") << "unknown";
        QTest::newRow("mutation with status error only")
            << "mutation" << QByteArray(R"({"status":"ERROR","message":"Bad"})") << "rejected:Bad";
        // The same body that leaves a mutation unknown refuses the supervisor: a code counts only
        // when the ERP clearly accepts it.
        QTest::newRow("supervisor check without status and success")
            << "supervisor" << QByteArray(R"({"ibtNo":"X"})") << "invalidAuthoriser";
        QTest::newRow("supervisor check refused")
            << "supervisor" << QByteArray(R"({"success":false})") << "invalidAuthoriser";
        // Field name and value are compared without regard to case: "Status" with "ok" works like
        // "status" with "OK".
        QTest::newRow("supervisor check accepted") << "supervisor" << QByteArray(R"({"Status":"ok"})") << "succeeded";
    }
    void acceptsOrRefusesAnAnswer()
    {
        QFETCH(QString, purpose);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        IbtWire wire;
        if (purpose == QLatin1String("supervisor")) {
            // The given body replaces erp-sim's own answer to the next request with this method
            // and path, so the code and the number 12 do not influence the outcome here.
            wire.answerNext(Method::Post, erpsim::routes::validateAuthorizer, body);
            QCOMPARE(outcomeOf(wire.repository->authorise(QStringLiteral("4826"), 12)), expected);
        } else {
            wire.answerNext(Method::Post, sendPath, body);
            QCOMPARE(outcomeOf(wire.repository->post(sendPath, Json{{"x", 1}}, purpose == QLatin1String("mutation"))),
                     expected);
        }
    }

    void readsRecordsLeniently()
    {
        IbtWire wire;
        // Field names match regardless of case and underscores, so IBT_NO and ibtno both mean
        // ibtNo. Numbers arrive as text, as decimals and with an exponent, and one entry of the
        // details is not an object at all.
        wire.answerNext(Method::Get, QStringLiteral("/api/ibt/7"), QByteArray(R"({
  "header": {"ID": "7.0", "IBT_NO": " IBT-77 ", "ibtno": "second", "Branch_From_Id": "10", "branchToId": 12.0,
             "lines": "12.5", "confirmed": "true", "totalBt": "1.5e1", "vat": null, "totalAt": 17.25,
             "date": "2026-02-27T12:00:00Z", "reference": 42},
  "details": [{"line": "1", "product_id": 31, "quantity": "2.50", "rfid_tag_id": 0, "confirmed": "1"},
              {"line": 2, "rfidTagId": "905", "confirmed": 1},
              "not an object"]
})"));
        const auto found = await(wire.repository->findById(7));
        QVERIFY(found.has_value());
        QCOMPARE(found->id, 7);
        // The first matching field wins, so the later ibtno with "second" is ignored; the blanks
        // around the number are trimmed.
        QCOMPARE(found->ibtNo, QStringLiteral("IBT-77"));
        QCOMPARE(found->branchFromId, 10);
        QCOMPARE(found->branchToId, 12);
        // "12.5" is not a whole number and reads as 0 instead of being cut to 12, whereas "7.0"
        // and 12.0 above are whole and are accepted.
        QCOMPARE(found->lineCount, 0);
        QVERIFY(found->confirmed);
        // "1.5e1" is 1.5 x 10 = 15. The null VAT on the next line reads as zero, not as an error.
        QCOMPARE(found->totalBt, dec("15"));
        QCOMPARE(found->vat, dec("0"));
        QCOMPARE(found->totalAt, dec("17.25"));
        QCOMPARE(found->reference, QStringLiteral("42"));
        QCOMPARE(found->date, QDateTime(QDate(2026, 2, 27), QTime(12, 0), Qt::UTC));
        // The text among the details still yields a line, filled with defaults, so the number of
        // lines stays equal to the number of entries sent.
        QCOMPARE(found->lines.size(), 3);
        QCOMPARE(found->lines.at(0).productId, 31);
        QCOMPARE(found->lines.at(0).quantity, dec("2.5"));
        // Tag id 0 stands for no tag and becomes an empty optional, not the id 0.
        QVERIFY(!found->lines.at(0).rfidTagId.has_value());
        // The text "1" does not confirm a line, while the number 1 does for the second line and
        // the text "true" does for the header.
        QVERIFY(!found->lines.at(0).confirmed);
        QCOMPARE(found->lines.at(1).rfidTagId, std::optional<qint64>(905));
        QVERIFY(found->lines.at(1).confirmed);
        QCOMPARE(found->lines.at(2).line, 0);
    }

    void aTransferTheErpDoesNotHoldIsNone()
    {
        // Here 404 is a transfer id that was never put into erp-sim. The result is an empty
        // optional rather than an exception, which lets a caller tell an absent transfer from a
        // failed request.
        IbtWire wire;
        QVERIFY(!await(wire.repository->findById(404)).has_value());
    }

    // ---- Failed requests ----------------------------------------------------------------------

    void mapsAFailedRequest_data()
    {
        // The fault is "silent", "slow", "drop" or an HTTP status written as text. The expected
        // outcome depends on whether the request can have reached the ERP and on what is at stake
        // if it did.
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected");
        // No connection came about, so the ERP cannot have booked anything, and even a mutation
        // may safely be reported as needing to be online.
        QTest::newRow("mutation, connection time-out") << "mutation"
                                                       << "silent"
                                                       << "onlineRequired";
        // Here the request went out and only the answer is missing. The transfer may exist, so the
        // outcome is unknown; a read with the same fault changes nothing and is just
        // onlineRequired.
        QTest::newRow("mutation, receive time-out") << "mutation"
                                                    << "slow"
                                                    << "unknown";
        QTest::newRow("mutation, dropped") << "mutation"
                                           << "drop"
                                           << "unknown";
        // A 503 does not prove that nothing was booked, so it is treated like a lost answer,
        // unlike the 422 below, which is a clear refusal and keeps the ERP's message.
        QTest::newRow("mutation, 503") << "mutation"
                                       << "503"
                                       << "unknown";
        QTest::newRow("mutation, 422") << "mutation"
                                       << "422"
                                       << "rejected:Quantity too high";
        QTest::newRow("read, connection time-out") << "read"
                                                   << "silent"
                                                   << "onlineRequired";
        QTest::newRow("read, dropped") << "read"
                                       << "drop"
                                       << "onlineRequired";
        QTest::newRow("read, receive time-out") << "read"
                                                << "slow"
                                                << "onlineRequired";
        // A read that gets a 500 reports the ERP's message as a rejection, while the supervisor
        // check turns the same status into onlineRequired, so a server fault is not mistaken for a
        // wrong code.
        QTest::newRow("read, 500") << "read"
                                   << "500"
                                   << "rejected:Database down";
        QTest::newRow("supervisor, 500") << "supervisor"
                                         << "500"
                                         << "onlineRequired";
        QTest::newRow("supervisor, 503") << "supervisor"
                                         << "503"
                                         << "onlineRequired";
        // A 400 is taken as a verdict on the code itself, unlike the 5xx answers and the dropped
        // connection around it.
        QTest::newRow("supervisor, 400") << "supervisor"
                                         << "400"
                                         << "invalidAuthoriser";
        QTest::newRow("supervisor, dropped") << "supervisor"
                                             << "drop"
                                             << "onlineRequired";
    }
    void mapsAFailedRequest()
    {
        QFETCH(QString, purpose);
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        // Declared before the wire so that it outlives the client that connects to it. It listens
        // in every case but is used only for "silent".
        SilentServer silent;
        // Only the time-out a case is about is short, so a loaded machine cannot turn a prompt
        // answer into a time-out.
        const HttpTimeouts timeouts{fault == QLatin1String("silent") ? 300ms : 10s, 10s,
                                    fault == QLatin1String("slow") ? 500ms : 10s};
        // An empty URL keeps erp-sim's own address.
        IbtWire wire(timeouts, fault == QLatin1String("silent") ? silent.url() : QUrl());
        const Method method = purpose == QLatin1String("read") ? Method::Get : Method::Post;
        // Method and path must be those of the call made further down: a fault queued for another
        // path would not touch the request, and erp-sim would answer normally.
        const QString path = purpose == QLatin1String("read")         ? QStringLiteral("/api/ibt/7")
                             : purpose == QLatin1String("supervisor") ? QString(erpsim::routes::validateAuthorizer)
                                                                      : sendPath;
        if (fault == QLatin1String("slow")) {
            // The 3 s delay lies well beyond the 500 ms receive time-out set for this case, so the
            // client gives up first.
            wire.erp.faults().push(method, path, ErpSimFault::delayBy(3s));
        } else if (fault == QLatin1String("drop")) {
            // The network stack sends an idempotent GET again on a dropped connection (twice in Qt
            // 6.4): every attempt is dropped.
            for (int attempt = 0; attempt < (method == Method::Get ? 5 : 1); ++attempt)
                wire.erp.faults().push(method, path, ErpSimFault::closeWithoutAnswer());
        } else if (fault != QLatin1String("silent")) {
            // What remains is a status as text, such as "422". Only 422 and 500 have messages of
            // their own that the table expects back; the other statuses share one.
            const int status = fault.toInt();
            const QString message = status == 422   ? QStringLiteral("Quantity too high")
                                    : status == 500 ? QStringLiteral("Database down")
                                                    : QStringLiteral("Unavailable");
            wire.erp.faults().push(method, path,
                                   ErpSimFault::respond(erpsim::ErpSimResponse::error(status, QString(), message)));
        }

        QString outcome;
        if (purpose == QLatin1String("read")) {
            outcome = outcomeOf(wire.repository->findById(7));
        } else if (purpose == QLatin1String("supervisor")) {
            outcome = outcomeOf(wire.repository->authorise(QStringLiteral("4826"), 12));
        } else {
            // The last argument marks the request as a mutation, which is what separates unknown
            // from onlineRequired in the table.
            outcome = outcomeOf(wire.repository->post(sendPath, Json{{"lines", Json::array()}}, true));
        }
        QCOMPARE(outcome, expected);
    }

    // ---- The supervisor check -----------------------------------------------------------------

    void sendsOnlyTheCodeBeforeTheComma()
    {
        IbtWire wire;
        // The code is valid for 12 only; the last check below asks for 2 and is refused.
        wire.ibt().setAuthoriser(QStringLiteral("1234"), {12});
        // The text is cut at the comma and trimmed, so " 1234 , x" becomes "1234". That bare code
        // is returned, while the request carries it joined with the number, as "1234,12".
        QCOMPARE(await(wire.repository->authorise(QStringLiteral(" 1234 , x"), 12)), QStringLiteral("1234"));
        QCOMPARE(QString::fromStdString(wire.lastBody(Method::Post, erpsim::routes::validateAuthorizer).dump()),
                 QStringLiteral(R"({"authCode":"1234,12"})"));
        // The same code does not authorise confirming.
        QCOMPARE(outcomeOf(wire.repository->authorise(QStringLiteral("1234"), 2)), QStringLiteral("invalidAuthoriser"));
    }

    void aBlankCodeIsRefusedWithoutAsking_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("blank") << "   ";
        // The part before the comma is what counts, and here it is blank; the digits behind it are
        // not used instead.
        QTest::newRow("comma first") << " , 1234";
    }
    void aBlankCodeIsRefusedWithoutAsking()
    {
        QFETCH(QString, code);
        IbtWire wire;
        QCOMPARE(outcomeOf(wire.repository->authorise(code, 12)), QStringLiteral("invalidAuthoriser"));
        // The refusal must come from the client itself, before any request goes out.
        QCOMPARE(wire.requests(), 0);
    }

    // ---- Scans --------------------------------------------------------------------------------

    void resolvesACodeByItsLength_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("asTag");
        // A tag may be scanned in lower case; the request and the result carry it in upper case.
        QTest::newRow("24 characters, lower case") << tagCode.toLower() << true;
        QTest::newRow("23 characters") << tagCode.left(23) << false;
        QTest::newRow("25 characters") << tagCode + QLatin1Char('9') << false;
    }
    void resolvesACodeByItsLength()
    {
        QFETCH(QString, code);
        QFETCH(bool, asTag);
        IbtWire wire;
        // The 23 and 25 character codes are seeded as product codes, so a lookup as a product
        // succeeds and the test can tell which way the code was taken. Product 1 is the one the
        // tag belongs to.
        wire.putProduct(1, QStringLiteral("6009012424860"));
        wire.putProduct(2, tagCode.left(23));
        wire.putProduct(3, tagCode + QLatin1Char('9'));
        wire.putTag(501, tagCode, 1, TerminalDatabase::branchId);

        // The leading blank must be trimmed before the length is measured, or the 24 character tag
        // would count as 25 and the 23 character code as 24.
        const IbtScanResult result =
            await(wire.repository->resolveScan(QStringLiteral(" ") + code, 11, TerminalDatabase::registration()));

        // One request to the tag route for a tag and none for the other lengths: the length alone
        // decides, without trying the tag route first.
        QCOMPARE(wire.count(Method::Get, erpsim::routes::ibtScanTag), asTag ? 1 : 0);
        QCOMPARE(result.tag.has_value(), asTag);
        QVERIFY(result.candidateTags.isEmpty());
        if (asTag) {
            // The tag is looked up in the terminal's own branch 10, not in the destination 11.
            QCOMPARE(wire.lastQuery(Method::Get, erpsim::routes::ibtScanTag),
                     QStringLiteral("branchId=10&tagId=") + tagCode);
            QCOMPARE(result.tag->tagId, tagCode);
            QCOMPARE(result.tag->id, 501);
            QCOMPARE(result.product.id, 1);
        } else {
            QCOMPARE(result.product.ean, code);
        }
        // The last lookup asks the destination for the source product's code.
        QCOMPARE(wire.lastQuery(Method::Get, erpsim::routes::ibtScanProduct),
                 QStringLiteral("branchId=11&code=") + result.product.ean);
        // These are the values putProduct writes, with the cost sent as the text "52.00" and the
        // price as a number.
        QCOMPARE(result.product.cost, dec("52"));
        QCOMPARE(result.product.price, dec("100"));
        QCOMPARE(result.product.vatPerc, dec("15"));
    }

    void aTagWithoutProductTakesTheProductsId()
    {
        IbtWire wire;
        // The product has no EAN, only an internal one, so the client has to fall back to that for
        // the lookup at the destination, which erp-sim answers from this row.
        wire.putProduct(1, QString(), QStringLiteral("2100000000012"));
        // Only the tag lookup is answered by hand. Its tag names no product, but the answer
        // carries product 1 beside it, and the tag takes its product id from there.
        wire.answerNext(Method::Get, erpsim::routes::ibtScanTag,
                        QByteArray(R"({"success":true,"tag":{"id":501,"tagId":"e28011700000000000000001"},)"
                                   R"("product":{"id":1,"ean":"","intEan":"2100000000012"}})"));
        const IbtScanResult result = await(wire.repository->resolveScan(tagCode, 11, TerminalDatabase::registration()));
        QCOMPARE(result.tag->productId, 1);
        QCOMPARE(result.product.ean, QStringLiteral("2100000000012"));
    }

    void refusesAScan_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("destination");
        QTest::addColumn<QString>("expected");
        // The first three rows are decided from the arguments alone, without asking the ERP.
        QTest::newRow("blank code") << "  " << qint64(11) << "productNotFound";
        QTest::newRow("own branch") << "6009012424860" << TerminalDatabase::branchId << "destinationNotAllowed";
        QTest::newRow("no destination") << "6009012424860" << qint64(0) << "destinationNotAllowed";
        QTest::newRow("missing at the destination") << "6009014800563" << qint64(11) << "productNotAllowed";
        QTest::newRow("not an inventory item") << "6009015671650" << qint64(11) << "productNotAllowed";
        // A code the ERP does not know ends as productNotAllowed, the same as one the destination
        // lacks; productNotFound is the outcome for a blank code.
        QTest::newRow("unknown code") << "6000000000000" << qint64(11) << "productNotAllowed";
        QTest::newRow("tag of another branch") << "E28011700000000000000002" << qint64(11) << "tagNotAvailable";
    }
    void refusesAScan()
    {
        QFETCH(QString, code);
        QFETCH(qint64, destination);
        QFETCH(QString, expected);
        IbtWire wire;
        wire.putProduct(1, QStringLiteral("6009012424860"));
        wire.putProduct(31, QStringLiteral("6009014800563"));
        wire.putProduct(42, QStringLiteral("6009015671650"), QString(), false);
        // This tag lies in branch 11 while the terminal is in branch 10, so it cannot be sent from
        // here.
        wire.putTag(502, QStringLiteral("E28011700000000000000002"), 1, 11);
        // Product 31 stays in the catalogue, but branch 11 does not carry it.
        wire.ibt().setNotCarried(11, 31);

        QCOMPARE(outcomeOf(wire.repository->resolveScan(code, destination, TerminalDatabase::registration())), expected);
        // The other outcomes, for a blank code or an unusable destination, must appear before any
        // request is made.
        if (expected != QLatin1String("productNotAllowed") && expected != QLatin1String("tagNotAvailable"))
            QCOMPARE(wire.requests(), 0);
    }

    void aTagWithAnUnsyncedLocalRowIsHeldBack_data()
    {
        QTest::addColumn<QString>("localRow");
        QTest::addColumn<QString>("expected");
        // Only a synced row, or none at all, lets the tag through. A failed row holds it back just
        // like a pending one, since the ERP's view of the tag may be out of date in both cases.
        QTest::newRow("pending") << "PENDING"
                                 << "tagPendingSync";
        QTest::newRow("failed") << "FAILED"
                                << "tagPendingSync";
        QTest::newRow("synced") << "SYNCED"
                                << "succeeded";
        QTest::newRow("no row") << ""
                                << "succeeded";
    }
    void aTagWithAnUnsyncedLocalRowIsHeldBack()
    {
        QFETCH(QString, localRow);
        QFETCH(QString, expected);
        IbtWire wire;
        wire.putProduct(1, QStringLiteral("6009012424860"));
        wire.putTag(501, tagCode, 1, TerminalDatabase::branchId);
        // The tag exists in erp-sim in each case; this adds the terminal's own row for it. An
        // empty state inserts nothing.
        if (!localRow.isEmpty()) {
            wire.db.execute(
                "INSERT INTO rfid_tag (id, tag_id, product_id, branch_id, sync_status) VALUES (501, ?, 1, ?, ?)",
                {tagCode.toStdString(), TerminalDatabase::branchId, localRow.toStdString()});
        }
        QCOMPARE(outcomeOf(wire.repository->resolveScan(tagCode, 11, TerminalDatabase::registration())), expected);
    }

    // ---- History, owner branches and receipts -------------------------------------------------

    void readsTheHistoryPageByPage()
    {
        IbtWire wire;
        // With 1000 records a page, 2500 transfers need three requests, for 1000, 1000 and 500
        // records, so both full and partly filled pages occur.
        for (int n = 1; n <= 2500; ++n)
            wire.ibt().putTransfer(header(0, QStringLiteral("IBT-%1").arg(n), TerminalDatabase::branchId, 11, 1));
        // Sent from branch 12, so it must not appear in the history of branch 10.
        wire.ibt().putTransfer(header(0, QStringLiteral("IBT-OTHER"), 12, 11, 1));

        const QList<IbtRecord> history = await(wire.repository->loadHistory(TerminalDatabase::registration()));

        QCOMPARE(history.size(), 2500);
        QCOMPARE(history.front().ibtNo, QStringLiteral("IBT-1"));
        QCOMPARE(history.back().ibtNo, QStringLiteral("IBT-2500"));
        // The history holds headers only: the line list stays empty while lineCount still gives
        // the number from the header.
        QVERIFY(history.back().lines.isEmpty());
        QCOMPARE(history.back().lineCount, 1);
        QCOMPARE(wire.count(Method::Get, erpsim::routes::ibtHistory), 3);
        QCOMPARE(wire.lastQuery(Method::Get, erpsim::routes::ibtHistory),
                 QStringLiteral("branchFromId=10&page=3&pageSize=1000"));
    }

    void stopsPagingWithoutATotalOrAtAnEmptyPage_data()
    {
        QTest::addColumn<QByteArray>("firstPage");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("pages");
        // Without a total the client cannot know of further pages, so it keeps the two records it
        // got and stops.
        QTest::newRow("no total") << QByteArray(R"({"items":[{"ibtNo":"A"},{"ibtNo":"B"}]})") << 2 << 1;
        // An empty page ends the reading even though the total promises 5000 records; relying on
        // the total alone would keep asking for pages that bring nothing.
        QTest::newRow("empty page, larger total") << QByteArray(R"({"items":[],"total":5000})") << 0 << 1;
    }
    void stopsPagingWithoutATotalOrAtAnEmptyPage()
    {
        QFETCH(QByteArray, firstPage);
        QFETCH(int, records);
        QFETCH(int, pages);
        IbtWire wire;
        // Only the first answer is made by hand. A needless second request would reach erp-sim,
        // which holds these transfers, and would show in the page count.
        for (int n = 1; n <= 3; ++n)
            wire.ibt().putTransfer(header(0, QStringLiteral("IBT-%1").arg(n), TerminalDatabase::branchId, 11, 1));
        wire.answerNext(Method::Get, erpsim::routes::ibtHistory, firstPage);

        QCOMPARE(await(wire.repository->loadHistory(TerminalDatabase::registration())).size(), records);
        QCOMPARE(wire.count(Method::Get, erpsim::routes::ibtHistory), pages);
    }

    void readsOwnerBranches_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        // The id may be a number or text, the name is trimmed, and a missing code or name reads as
        // empty, so the second branch becomes "4::".
        QTest::newRow("list") << QByteArray(R"([{"ID":3,"code":"HQ","name":" Head office "},{"id":"4"}])")
                              << "3:HQ:Head office,4::";
        QTest::newRow("empty list") << QByteArray("[]") << "";
        // The answer must be a bare list. An object, even one with an empty items list, is an
        // error and not the same as having no owners.
        QTest::newRow("an object") << QByteArray(R"({"items":[]})") << "creation";
    }
    void readsOwnerBranches()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        IbtWire wire;
        wire.answerNext(Method::Get, QStringLiteral("/api/ibt/owner-branches/11"), answer);
        QString seen;
        // outcomeOf drops the result of a task, so this test catches the one expected exception
        // itself and keeps the branches for comparison.
        try {
            QStringList names;
            for (const IbtBranch& branch : await(wire.repository->loadOwnerBranches(11)))
                names.append(QStringLiteral("%1:%2:%3").arg(branch.id).arg(branch.code, branch.name));
            seen = names.join(QLatin1Char(','));
        } catch (const IbtCreationException&) {
            seen = QStringLiteral("creation");
        }
        QCOMPARE(seen, expected);
    }

    void erpSimServesOwnerBranches()
    {
        IbtWire wire;
        wire.ibt().setOwnerBranches(11, {{3, QStringLiteral("HQ"), QStringLiteral("Head office")}});
        const QList<IbtBranch> owners = await(wire.repository->loadOwnerBranches(11));
        QCOMPARE(owners.size(), 1);
        QCOMPARE(owners.front().name, QStringLiteral("Head office"));
        // A branch without owners gives an empty list, not a failure.
        QVERIFY(await(wire.repository->loadOwnerBranches(12)).isEmpty());
    }

    void storesAndAnswersPendingReceipts()
    {
        IbtWire wire;
        // The sender's name comes from this local row; the transfer headers carry only branch ids.
        wire.db.exec("INSERT INTO branch (id, branch_code, branch_name) VALUES (11, 'ORT01', 'Airport')");
        // Header and details must agree on the number of lines, here 2, for the transfer to be
        // stored.
        wire.ibt().putTransfer(header(70, QStringLiteral("IBT-A"), 11, TerminalDatabase::branchId, 2), details(2));
        wire.ibt().putTransfer(header(71, QStringLiteral("IBT-DONE"), 11, TerminalDatabase::branchId, 1, true),
                               details(1));
        wire.ibt().putTransfer(header(72, QStringLiteral("IBT-B"), 11, TerminalDatabase::branchId, 1), details(1));

        const QList<IbtRecord> pending = await(wire.repository->loadPendingReceipts(TerminalDatabase::registration()));

        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending.at(0).ibtNo, QStringLiteral("IBT-A"));
        QCOMPARE(pending.at(1).ibtNo, QStringLiteral("IBT-B"));
        QCOMPARE(pending.at(0).branchFromName, QStringLiteral("Airport"));
        QCOMPARE(pending.at(0).lines.size(), 2);
        QVERIFY(!pending.at(0).lines.at(0).rfidTagId.has_value());
        QCOMPARE(pending.at(0).lines.at(1).rfidTagId, std::optional<qint64>(902));
        // The id handed back is that of the local ibt_header row, so a caller must not take it for
        // the ERP's id 70.
        QCOMPARE(pending.at(0).id, wire.db.value("SELECT id FROM ibt_header WHERE ibt_no = 'IBT-A'").integer());
        // Only the two open transfers are stored. The confirmed one is dropped on the strength of
        // its header, and its details are not even requested.
        QCOMPARE(wire.db.value("SELECT count(*) FROM ibt_header").integer(), 2);
        QCOMPARE(wire.count(Method::Get, QStringLiteral("/api/ibt/71")), 0);
    }

    void oneBadPendingTransferFailsTheList()
    {
        IbtWire wire;
        wire.ibt().putTransfer(header(70, QStringLiteral("IBT-A"), 11, TerminalDatabase::branchId, 2), details(2));
        // The header claims 3 lines but only 2 details follow. A transfer that arrives incomplete
        // must not be offered for receipt, and it fails the whole list instead of being left out
        // quietly.
        wire.ibt().putTransfer(header(72, QStringLiteral("IBT-B"), 11, TerminalDatabase::branchId, 3), details(2));

        QCOMPARE(outcomeOf(wire.repository->loadPendingReceipts(TerminalDatabase::registration())),
                 QStringLiteral("creation"));
        // What was stored before the bad one stays stored.
        QCOMPARE(wire.db.value("SELECT group_concat(ibt_no) FROM ibt_header").text(), std::string("IBT-A"));
    }

    void aDeviceOfAnotherBranchIsRefused()
    {
        IbtWire wire;
        // The ERP now places the device in branch 11 while the terminal is registered for branch
        // 10, and this mismatch is what both calls refuse.
        wire.ibt().setDeviceBranch(11);
        QCOMPARE(outcomeOf(wire.repository->loadPendingReceipts(TerminalDatabase::registration())),
                 QStringLiteral("destinationNotAllowed"));
        QCOMPARE(outcomeOf(wire.repository->loadDestinationBranches(ibtEmployee(), TerminalDatabase::registration())),
                 QStringLiteral("destinationNotAllowed"));
        // The branch is checked before any transfers are requested.
        QCOMPARE(wire.count(Method::Get, erpsim::routes::ibtHistory), 0);
    }

    void destinationsComeFromTheDatabaseOnceTheErpPlacesTheDevice()
    {
        IbtWire wire;
        // Employee 5 reaches branches 10 and 11 through group 1. Branch 10 is the terminal's own
        // and is not a destination, which leaves only Airport.
        wire.db.exec(R"sql(
INSERT INTO branch (id, branch_code, branch_name) VALUES (11, 'ORT01', 'Airport');
INSERT INTO branch_group (id, code) VALUES (1, 'ALL');
INSERT INTO branch_set (id, branch_group_id, branch_id) VALUES (1, 1, 10), (2, 1, 11);
INSERT INTO employee_branch (id, employee_id, branch_group_id) VALUES (1, 5, 1);
)sql");
        wire.ibt().setDeviceBranch(std::nullopt);
        // This answer serves a single request and places the device in branch 10, with the id as
        // text under a differently spelled name. The second call below gets erp-sim's own answer
        // and is refused, so the device's place is asked for again on each call.
        wire.answerNext(Method::Get, erpsim::routes::ibtBranchCapabilities, QByteArray(R"({"Branch_Id":"10"})"));

        const QList<IbtBranch> branches =
            await(wire.repository->loadDestinationBranches(ibtEmployee(), TerminalDatabase::registration()));

        QCOMPARE(branches.size(), 1);
        QCOMPARE(branches.front().name, QStringLiteral("Airport"));
        // Without a device branch of its own, erp-sim places no registered device anywhere.
        QCOMPARE(outcomeOf(wire.repository->loadDestinationBranches(ibtEmployee(), TerminalDatabase::registration())),
                 QStringLiteral("destinationNotAllowed"));
    }
};

// Creates a QCoreApplication, whose event loop the network code needs, without requiring a
// display.
QTEST_GUILESS_MAIN(TestHttpOnlineIbtRepository)
#include "tst_http_online_ibt_repository.moc"
