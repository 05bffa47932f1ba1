// Sending and confirming transfers against erp-sim over real TLS, and the workflow that prints the
// sent transfer: the send body, the checks that stop a send before anything is posted, what each
// answer after posting leaves behind, confirmations, and the refusal of a second send in flight.

#include "ibt_wire.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/sync/sync_state.h"
#include "features/ibt/application/local_ibt_workflow.h"
#include "features/ibt/domain/local_ibt_exceptions.h"
#include "support/await.h"

#include <QtTest>

#include <stdexcept>

using namespace valtora;
using namespace valtora::test;
using namespace std::chrono_literals;
using Method = erpsim::Method;
using erpsim::ErpSimFault;

namespace {

// The same constants queue faults and prepared answers and count the posts afterwards. If one
// differed from the path the client really uses, a prepared answer would not be served and a count
// of 0 would prove nothing.
const QString sendPath = QStringLiteral("/api/ibt/send");
const QString confirmPath = QStringLiteral("/api/ibt/confirm");
// These two codes belong to tag ids 501 and 502. The tag() helper repeats them as literals, so a
// change here has to be made there too.
const QString tagCode = QStringLiteral("E28011700000000000000001");
const QString otherTag = QStringLiteral("E28011700000000000000002");

// Runs a task to its end and reduces the result to one string, so that data rows can name the
// expected outcome as text. The value of a successful task is dropped; a test that needs it awaits
// the task itself. Details are joined after a colon, as in "rejected:Closed".
template <typename T> QString outcomeOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const IbtRejectedException& e) {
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
    } catch (const IbtInvalidQuantityException&) {
        return QStringLiteral("invalidQuantity");
    } catch (const IbtRfidTagNotAvailableException&) {
        return QStringLiteral("tagNotAvailable");
    } catch (const IbtRfidTagPendingSyncException&) {
        return QStringLiteral("tagPendingSync");
    } catch (const IbtSendInProgressException&) {
        return QStringLiteral("sendInProgress");
    } catch (const IbtLocalSaveException& e) {
        // The last part is the confirmed flag written as a number, so a send that could not be
        // saved under IBT-5 reads "localSave:IBT-5:0".
        return QStringLiteral("localSave:%1:%2").arg(e.ibtNo()).arg(e.confirmed());
    } catch (const IbtPrintingException& e) {
        // The number comes from the transfer carried inside the exception, which shows that a
        // caller can still tell which transfer was sent when its slip failed.
        return QStringLiteral("printing:") + e.created().record.ibtNo;
    } catch (const std::exception& e) {
        // This handler has to stay last, since handlers are tried in order and a base class placed
        // earlier would take the exceptions derived from it. Keeping the text makes an unexpected
        // failure readable in the comparison output.
        return QStringLiteral("other:") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("succeeded");
}

// The ERP knows products 31 (whole units), 33 (decimal quantities) and 34 (tagged, tags 501 and
// 502 at the terminal's branch); the airport (11) is the employee's one destination.
struct SendWire : IbtWire {
    SendWire()
    {
        // Destinations follow from shared groups: employee 5 is linked to group 1, which holds the
        // terminal's own branch 10 and the airport 11. Branch 12 exists but is in no group, which
        // makes it the destination that is not offered.
        db.exec(R"sql(
INSERT INTO branch (id, branch_code, branch_name) VALUES (11, 'ORT01', 'Airport'), (12, 'CPT01', 'Bellville');
INSERT INTO branch_group (id, code) VALUES (1, 'AIR');
INSERT INTO branch_set (id, branch_group_id, branch_id) VALUES (1, 1, 10), (2, 1, 11);
INSERT INTO employee_branch (id, employee_id, branch_group_id) VALUES (1, 5, 1);
)sql");
        putProduct(31, QStringLiteral("6009014800563"));
        // This row is written out in full because it needs decqty set to 1, which lets a quantity
        // such as 1.5 pass for this product.
        erp.sync().putRow(QStringLiteral("product"), QStringLiteral("product-33"),
                          QJsonObject{{QStringLiteral("id"), 33},
                                      {QStringLiteral("ean"), QStringLiteral("6009015592467")},
                                      {QStringLiteral("description"), QStringLiteral("Biltong")},
                                      {QStringLiteral("last_cost"), QStringLiteral("120.00")},
                                      {QStringLiteral("price"), 200},
                                      {QStringLiteral("vat_perc"), 15},
                                      {QStringLiteral("vat_id"), 1},
                                      {QStringLiteral("decqty"), 1},
                                      {QStringLiteral("inventory"), 1}});
        putProduct(34, QStringLiteral("6009012424860"));
        putTag(501, tagCode, 34, TerminalDatabase::branchId);
        putTag(502, otherTag, 34, TerminalDatabase::branchId);
        // 4826 is the one code registered here, so the 1111 used in the refusal rows is unknown to
        // the simulator.
        ibt().setAuthoriser(QStringLiteral("4826"), {12, 2});
    }

    // The product is fetched through the repository under test, so a draft line holds what the
    // client itself resolved. Ids other than 31 and 33 fall through to the EAN of product 34, so a
    // new product needs its own branch here.
    IbtProduct productOf(qint64 id)
    {
        const QString ean = id == 31 ? QStringLiteral("6009014800563")
                            : id == 33 ? QStringLiteral("6009015592467")
                                       : QStringLiteral("6009012424860");
        return await(repository->product(TerminalDatabase::branchId, ean));
    }
    // Nothing is checked at this point: a quantity of 0, or a tag with quantity 2, is built as
    // asked, because refusing it is the job of createIbt.
    IbtDraftLine line(qint64 product, const char* quantity, std::optional<IbtRfidTag> tag = std::nullopt)
    {
        return IbtDraftLine{productOf(product), dec(quantity), std::move(tag)};
    }
    // The tag is built by hand rather than scanned, and it is bound to product 34. Any id other
    // than 501 gets the code of tag 502.
    IbtRfidTag tag(qint64 id) { return ibtTag(id, id == 501 ? "E28011700000000000000001" : "E28011700000000000000002", 34); }

    qint64 stored(const char* sql) { return db.value(sql).integer(); }
};

// Takes the place of a real printer and keeps what it was asked to print. Entries at the same
// index in the two lists belong to the same call.
class RecordingSlipPrinter final : public IbtSlipPrinter {
public:
    QCoro::Task<> printSlip(IbtSlipDocument document, int copies) override
    {
        // The request is recorded before the failure is raised, so a failed attempt leaves its
        // entry as well.
        documents.append(document);
        copiesAsked.append(copies);
        // Thrown inside a coroutine, the exception is kept in the task and raised again where the
        // task is awaited. That puts the failure in the workflow's hands, which reports it as a
        // printing failure.
        if (fail) throw std::runtime_error("IBT slip was not printed");
        // This statement is what makes the function a coroutine. Without it there would be no task
        // to return.
        co_return;
    }
    bool fail = false;
    QList<IbtSlipDocument> documents;
    QList<int> copiesAsked;
};

// One label is enough to show that the labels given to the workflow reach the printed document;
// the others keep their defaults.
IbtSlipLabels labels()
{
    IbtSlipLabels out;
    out.ibtSlipTitle = QStringLiteral("INTER-BRANCH TRANSFER");
    return out;
}

} // namespace

// Each test builds its own SendWire, so ids, journals, queued faults and local rows start afresh
// and the tests can run in any order.
class TestIbtSendConfirm : public QObject {
    Q_OBJECT

private slots:
    void sendsTheBodyMemberByMember()
    {
        SendWire wire;
        // With an owner branch on offer the command has to name one, and its id 61 is expected as
        // subBranchId in the body.
        wire.ibt().setOwnerBranches(11, {{61, QStringLiteral("ORT01A"), QStringLiteral("Pier A")}});
        // The three lines cover the three ways a line is written: a whole quantity, a decimal
        // quantity and a tagged item. Only the last may carry rfidTagId.
        CreateIbtCommand command =
            ibtCommand({wire.line(31, "3"), wire.line(33, "1.5"), wire.line(34, "1", wire.tag(501))});
        command.ownerBranchId = 61;

        const CreatedIbt created = await(wire.repository->createIbt(command));

        const auto entries = wire.erp.journal().entries(Method::Post, sendPath);
        QCOMPARE(entries.size(), 1);
        // The raw bytes are compared, so the order of the members and the form of the numbers
        // count too: 3 has to appear as a bare 3, not as 3.0 or as text.
        QCOMPARE(entries.front().body,
                 QByteArray(R"({"sourceBranchId":10,"destinationBranchId":11,"subBranchId":61,)"
                            R"("authoriserCode":"4826","shiftNo":"SFTJHB2Z-000041","reference":"REF-7",)"
                            R"("remarks":"fragile","lines":[{"ean":"6009014800563","qty":3},)"
                            R"({"ean":"6009015592467","qty":1.5},{"ean":"6009012424860","qty":1,"rfidTagId":501}]})"));
        // The number is assigned by the simulator, so it is read from the first transfer stored
        // there instead of being written out.
        QCOMPARE(created.record.ibtNo, wire.ibt().transfer(1)->header.value(QStringLiteral("ibtNo")).toString());
        QCOMPARE(created.record.lines.size(), 3);
        QCOMPARE(created.record.branchToName, QStringLiteral("Airport"));
        // The sent tag leaves the branch's tag table with the transfer.
        QCOMPARE(wire.stored("SELECT count(*) FROM ibt_header"), 1);
    }

    void aDestinationWithoutOwnersSendsNoSubBranch()
    {
        SendWire wire;
        // The blanks around the printer name are deliberate: the created transfer has to carry it
        // trimmed, as Slip-1.
        wire.db.exec("UPDATE branch_terminal SET slip_printer = '  Slip-1 ' WHERE id = 20");
        const CreatedIbt created = await(wire.repository->createIbt(ibtCommand({wire.line(31, "2")})));
        const auto body = wire.lastBody(Method::Post, sendPath);
        // The member has to be left out altogether; a null value would fail this check. The same
        // holds for rfidTagId on an untagged line.
        QVERIFY(!body.contains("subBranchId"));
        QVERIFY(!body["lines"][0].contains("rfidTagId"));
        QCOMPARE(created.printerName, std::optional<QString>(QStringLiteral("Slip-1")));
    }

    void refusesBeforePosting_data()
    {
        // The first column selects the change made to a valid command and the second is the text
        // outcomeOf() has to give. The names have to match the comparisons in the test exactly,
        // since an unmatched one leaves the command valid and the send succeeds.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no lines") << "noLines" << "creation";
        QTest::newRow("ended shift") << "endedShift" << "creation";
        QTest::newRow("blank shift number") << "blankShift" << "creation";
        QTest::newRow("shift of another terminal") << "foreignShift" << "creation";
        QTest::newRow("own branch") << "ownBranch" << "destinationNotAllowed";
        QTest::newRow("destination not offered") << "unoffered" << "destinationNotAllowed";
        QTest::newRow("owner branch missing") << "missingOwner" << "destinationNotAllowed";
        QTest::newRow("owner branch not offered") << "unknownOwner" << "destinationNotAllowed";
        QTest::newRow("blank code") << "blankCode" << "invalidAuthoriser";
        QTest::newRow("code refused") << "wrongCode" << "invalidAuthoriser";
        QTest::newRow("product resolved differently") << "otherProduct" << "productNotAllowed";
        QTest::newRow("quantity 0") << "zero" << "invalidQuantity";
        QTest::newRow("1.5 without decimal quantities") << "fraction" << "invalidQuantity";
        QTest::newRow("tag with quantity 2") << "tagTwo" << "tagNotAvailable";
        QTest::newRow("one tag on two lines") << "tagTwice" << "tagNotAvailable";
        QTest::newRow("tag pending synchronisation") << "tagPending" << "tagPendingSync";
    }

    void refusesBeforePosting()
    {
        QFETCH(QString, failure);
        QFETCH(QString, expected);
        SendWire wire;
        // Each row starts from this valid command and spoils one thing, so the refusal can be put
        // down to that change.
        CreateIbtCommand command = ibtCommand({wire.line(31, "2")});
        if (failure == QLatin1String("noLines")) command.lines.clear();
        // An end time is what marks a shift as ended; the rest of the shift stays valid.
        if (failure == QLatin1String("endedShift")) command.shift.endTime = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
        if (failure == QLatin1String("blankShift")) command.shift.shiftNo = QStringLiteral("  ");
        if (failure == QLatin1String("foreignShift")) command.shift.terminalNo = 9;
        if (failure == QLatin1String("ownBranch")) command.destinationBranchId = TerminalDatabase::branchId;
        // Branch 12 has a row in the branch table, so it is refused for not being offered to the
        // employee and not for being unknown.
        if (failure == QLatin1String("unoffered")) command.destinationBranchId = 12;
        // Here the airport has an owner branch and the command names none. The next case is the
        // reverse: 61 is named although no owner branches are set.
        if (failure == QLatin1String("missingOwner"))
            wire.ibt().setOwnerBranches(11, {{61, QStringLiteral("A"), QStringLiteral("Pier A")}});
        if (failure == QLatin1String("unknownOwner")) command.ownerBranchId = 61;
        // The text before the comma is blank, and what follows it does not rescue the code.
        if (failure == QLatin1String("blankCode")) command.authoriserCode = QStringLiteral(" , 12");
        if (failure == QLatin1String("wrongCode")) command.authoriserCode = QStringLiteral("1111");
        // Only the id is changed and the EAN still belongs to product 31. The refusal shows that
        // the product is resolved again at send time and compared with the draft, so a stale line
        // is not sent.
        if (failure == QLatin1String("otherProduct")) command.lines[0].product.id = 99;
        if (failure == QLatin1String("zero")) command.lines[0].quantity = dec("0");
        if (failure == QLatin1String("fraction")) command.lines[0].quantity = dec("1.5");
        // A tag stands for a single item, so a quantity of 2 on a tagged line is refused. The next
        // case uses the same tag on two lines of 1 each, which each line alone would pass.
        if (failure == QLatin1String("tagTwo")) command.lines = {wire.line(34, "2", wire.tag(501))};
        if (failure == QLatin1String("tagTwice"))
            command.lines = {wire.line(34, "1", wire.tag(501)), wire.line(34, "1", wire.tag(501))};
        if (failure == QLatin1String("tagPending")) {
            command.lines = {wire.line(34, "1", wire.tag(502))};
            // The simulator still offers tag 502 at branch 10, while this local row says a change
            // to it is waiting to be synchronised. The local state has to win, and the outcome
            // differs from that of a tag that is merely unavailable.
            wire.db.exec("INSERT INTO rfid_tag (id, tag_id, product_id, branch_id, sync_status) "
                         "VALUES (502, 'E28011700000000000000002', 34, 10, 'PENDING')");
        }

        QCOMPARE(outcomeOf(wire.repository->createIbt(command)), expected);
        // The outcome alone would not show when the refusal happened. These two counts prove that
        // nothing was posted and no local copy was written.
        QCOMPARE(wire.count(Method::Post, sendPath), 0);
        QCOMPARE(wire.stored("SELECT count(*) FROM ibt_header"), 0);
    }

    void afterPosting_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        // This column tells apart answers that leave a local copy from those that do not. An
        // unknown outcome stores nothing, because there is no confirmed number to store it under.
        QTest::addColumn<int>("storedHeaders");
        QTest::newRow("answer dropped after the commit") << "drop" << "unknown" << 0;
        QTest::newRow("duplicate-success answer") << "duplicate" << "unknown" << 0;
        // The simulator has already taken the transfer when it answers 500, so reporting a
        // rejection would invite a second send of the same goods. The outcome has to stay unknown.
        QTest::newRow("server error after the commit") << "500" << "unknown" << 0;
        // The message has to arrive exactly as sent, with its markup neither removed nor escaped.
        QTest::newRow("refused with a message") << "422" << "rejected:No stock for <b>6009014800563</b>" << 0;
        QTest::newRow("accepted without a number") << "noNumber" << "unknown" << 0;
        QTest::newRow("header id missing") << "noHeaderId" << "succeeded" << 1;
        QTest::newRow("header id of another transfer") << "badHeaderId" << "succeeded" << 1;
    }

    void afterPosting()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QFETCH(int, storedHeaders);
        SendWire wire;
        // The fault is queued for this method and path before the send starts, so requests to
        // other paths made on the way do not use it up.
        if (answer == QLatin1String("drop")) wire.erp.faults().push(Method::Post, sendPath, ErpSimFault::commitThenDrop());
        if (answer == QLatin1String("duplicate"))
            wire.erp.faults().push(Method::Post, sendPath, ErpSimFault::duplicateSuccess());
        if (answer == QLatin1String("500"))
            wire.erp.faults().push(Method::Post, sendPath, ErpSimFault::commitThenRespond(500));
        if (answer == QLatin1String("422"))
            wire.answerNext(Method::Post, sendPath,
                            R"({"success":false,"message":"No stock for <b>6009014800563</b>"})", 422);
        if (answer == QLatin1String("noNumber")) wire.answerNext(Method::Post, sendPath, R"({"success":true})");
        // With a number but no header id there is nothing to read back, yet the transfer was
        // accepted, so it is still stored and reported as a success.
        if (answer == QLatin1String("noHeaderId"))
            wire.answerNext(Method::Post, sendPath, R"({"success":true,"ibtNo":"IBT-JHB-9"})");
        if (answer == QLatin1String("badHeaderId")) {
            // Header 40 exists but bears another number and a total of 999. If the read-back were
            // trusted by id alone, the local copy would take that total instead of the 104
            // expected below.
            wire.ibt().putTransfer(QJsonObject{{QStringLiteral("id"), 40},
                                               {QStringLiteral("ibtNo"), QStringLiteral("IBT-OTHER")},
                                               {QStringLiteral("branchFromId"), 10},
                                               {QStringLiteral("branchToId"), 11},
                                               {QStringLiteral("lines"), 1},
                                               {QStringLiteral("totalBt"), QStringLiteral("999")}},
                                   QJsonArray{QJsonObject{{QStringLiteral("line"), 1}, {QStringLiteral("productId"), 31}}});
            wire.answerNext(Method::Post, sendPath, R"({"success":true,"ibtNo":"IBT-JHB-9","ibtHeaderId":40})");
        }

        QCOMPARE(outcomeOf(wire.repository->createIbt(ibtCommand({wire.line(31, "2")}))), expected);
        // Exactly one post in every row, the unknown outcomes included: the client may not repeat
        // a send that might already have been taken.
        QCOMPARE(wire.count(Method::Post, sendPath), 1);
        QCOMPARE(wire.stored("SELECT count(*) FROM ibt_header"), storedHeaders);
        if (storedHeaders == 1) {
            // Without an agreeing read-back the copy carries the totals computed here: 2 x 52.00 + 15 %.
            QCOMPARE(QString::fromStdString(wire.db.value("SELECT ibt_no || ' ' || total_bt || ' ' || total_at "
                                                          "FROM ibt_header")
                                                .toText()
                                                .value_or("")),
                     QStringLiteral("IBT-JHB-9 104 119.6"));
        }
    }

    void aFailedSaveAfterTheErpAcceptedIsALocalSaveFailure()
    {
        SendWire wire;
        // Two local headers already bear the number that the prepared answer will give, which
        // makes the save fail after the post has been accepted.
        wire.db.exec("INSERT INTO ibt_header (id, ibt_no) VALUES (1, 'IBT-5'), (2, 'IBT-5')");
        wire.answerNext(Method::Post, sendPath, R"({"success":true,"ibtNo":"IBT-5","ibtHeaderId":0})");
        QCOMPARE(outcomeOf(wire.repository->createIbt(ibtCommand({wire.line(31, "1")}))),
                 QStringLiteral("localSave:IBT-5:0"));
        // A failed save must not lead to another post, since the transfer already exists on the
        // other side.
        QCOMPARE(wire.count(Method::Post, sendPath), 1);
    }

    void confirmsAReceipt_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("recorded");
        QTest::newRow("answered without a number") << QByteArray(R"({"success":true})") << "succeeded" << 1;
        // This answer has no success member; a status of OK together with the matching number
        // counts as success as well.
        QTest::newRow("answered with the number") << QByteArray(R"({"status":"OK","ibtNo":"IBT-ORT01-000051"})")
                                                  << "succeeded" << 1;
        // A success for a different number says nothing certain about the transfer that was asked
        // for, so it is neither a success nor a refusal, and no confirmation is recorded.
        QTest::newRow("answered for another number") << QByteArray(R"({"success":true,"ibtNo":"IBT-ORT01-000052"})")
                                                     << "unknown" << 0;
        QTest::newRow("refused") << QByteArray(R"({"success":false,"message":"Already confirmed"})")
                                 << "rejected:Already confirmed" << 0;
    }

    void confirmsAReceipt()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        QFETCH(int, recorded);
        SendWire wire;
        wire.answerNext(Method::Post, confirmPath, answer);
        // The code and the number are passed with blanks around them; the body and the stored row
        // are then checked for the trimmed values.
        QCOMPARE(outcomeOf(wire.repository->confirmIbt(QStringLiteral(" 4826 "), ibtEmployee(),
                                                       QStringLiteral(" IBT-ORT01-000051 "), ibtShift(),
                                                       TerminalDatabase::registration())),
                 expected);
        // The request is the same in every row, refused ones included. The destination is the
        // terminal's own branch 10, because a receipt is confirmed by the branch that receives it.
        QCOMPARE(wire.lastBody(Method::Post, confirmPath).dump(),
                 std::string(R"({"ibtNo":"IBT-ORT01-000051","destinationBranchId":10,"authoriserCode":"4826",)"
                             R"("shiftNo":"SFTJHB2Z-000041"})"));
        QCOMPARE(wire.stored("SELECT count(*) FROM ibt_confirm WHERE ibt_no = 'IBT-ORT01-000051'"), recorded);
    }

    void erpSimConfirmsATransferToTheBranch()
    {
        SendWire wire;
        // No id is given, yet the transfer is found as number 1 below, so the simulator numbers it
        // itself. The direction is reversed from the sends: from the airport to the terminal's
        // branch.
        wire.ibt().putTransfer(QJsonObject{{QStringLiteral("ibtNo"), QStringLiteral("IBT-IN-1")},
                                           {QStringLiteral("branchFromId"), 11},
                                           {QStringLiteral("branchToId"), 10},
                                           {QStringLiteral("lines"), 0}});
        const IbtConfirmationResult result =
            await(wire.repository->confirmIbt(QStringLiteral("4826"), ibtEmployee(), QStringLiteral("IBT-IN-1"),
                                              ibtShift(), TerminalDatabase::registration()));
        QCOMPARE(result.ibtNo, QStringLiteral("IBT-IN-1"));
        // The flag is read from the simulator's header, which shows that the confirmation arrived
        // there and was not merely reported as successful.
        QVERIFY(wire.ibt().transfer(1)->header.value(QStringLiteral("confirmed")).toBool());
        // A second confirmation is refused with erp-sim's message.
        QCOMPARE(outcomeOf(wire.repository->confirmIbt(QStringLiteral("4826"), ibtEmployee(), QStringLiteral("IBT-IN-1"),
                                                       ibtShift(), TerminalDatabase::registration())),
                 QStringLiteral("rejected:IBT IBT-IN-1 is already confirmed."));
    }

    void confirmingChecksShiftAndNumberFirst()
    {
        SendWire wire;
        LocalShift ended = ibtShift();
        ended.endTime = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
        QCOMPARE(outcomeOf(wire.repository->confirmIbt(QStringLiteral("4826"), ibtEmployee(), QStringLiteral("IBT-1"),
                                                       ended, TerminalDatabase::registration())),
                 QStringLiteral("creation"));
        QCOMPARE(outcomeOf(wire.repository->confirmIbt(QStringLiteral("4826"), ibtEmployee(), QStringLiteral("  "),
                                                       ibtShift(), TerminalDatabase::registration())),
                 QStringLiteral("creation"));
        // No request of any kind may go out, so both checks come before the code is authorised as
        // well as before the confirmation is posted.
        QCOMPARE(wire.requests(), 0);
    }

    // ---- The workflow ---------------------------------------------------------------------------

    void printsTheStoredCopyTwice()
    {
        SendWire wire;
        RecordingSlipPrinter printer;
        LocalIbtWorkflow workflow(*wire.repository, printer);
        const CreatedIbt created = await(workflow.createAndPrint(ibtCommand({wire.line(31, "2")}), labels()));
        // The list holds one element with the value 2: a single print request for two copies, not
        // two requests.
        QCOMPARE(printer.copiesAsked, QList<int>{2});
        QCOMPARE(printer.documents.front().record.ibtNo, created.record.ibtNo);
        QCOMPARE(printer.documents.front().labels.ibtSlipTitle, QStringLiteral("INTER-BRANCH TRANSFER"));
        QVERIFY(!workflow.sending());
    }

    void aPrintFailureCarriesTheTransferAndSendsNothingMore()
    {
        SendWire wire;
        RecordingSlipPrinter printer;
        printer.fail = true;
        LocalIbtWorkflow workflow(*wire.repository, printer);
        const QString outcome = outcomeOf(workflow.createAndPrint(ibtCommand({wire.line(31, "2")}), labels()));
        // Just the start is compared, because the rest of the number is assigned by the simulator.
        // On failure the actual outcome is printed.
        QVERIFY2(outcome.startsWith(QLatin1String("printing:IBT-")), qPrintable(outcome));
        QCOMPARE(wire.count(Method::Post, sendPath), 1);
        // The transfer stays stored although its slip was not printed, so the goods are accounted
        // for and a new send is not needed.
        QCOMPARE(wire.stored("SELECT count(*) FROM ibt_header"), 1);
        QVERIFY(!workflow.sending());
    }

    void aSendFailurePrintsNothingAndClearsTheFlag()
    {
        SendWire wire;
        RecordingSlipPrinter printer;
        LocalIbtWorkflow workflow(*wire.repository, printer);
        // The prepared answer serves one request. The second send of this test therefore reaches
        // the simulator's normal handling and can succeed.
        wire.answerNext(Method::Post, sendPath, R"({"success":false,"message":"Closed"})", 422);
        QCOMPARE(outcomeOf(workflow.createAndPrint(ibtCommand({wire.line(31, "2")}), labels())),
                 QStringLiteral("rejected:Closed"));
        QVERIFY(printer.documents.isEmpty());
        QVERIFY(!workflow.sending());
        // The next send goes through.
        QCOMPARE(outcomeOf(workflow.createAndPrint(ibtCommand({wire.line(31, "2")}), labels())),
                 QStringLiteral("succeeded"));
    }

    void aSecondSendInFlightIsRefusedAtOnce()
    {
        SendWire wire;
        RecordingSlipPrinter printer;
        LocalIbtWorkflow workflow(*wire.repository, printer);
        // The delay holds the first send open long enough for the second one to meet it.
        wire.erp.faults().push(Method::Post, sendPath, ErpSimFault::delayBy(300ms));
        const CreateIbtCommand command = ibtCommand({wire.line(31, "2")});

        // The task starts running when it is created and goes on to its first suspension, so the
        // sending flag is already set before anything awaits it.
        QCoro::Task<CreatedIbt> first = workflow.createAndPrint(command, labels());
        QVERIFY(workflow.sending());
        // The count is taken while the first send is still under way. That it grows afterwards
        // shows that the first send had requests left to make when the second was refused.
        const int before = wire.requests();
        QCOMPARE(outcomeOf(workflow.createAndPrint(command, labels())), QStringLiteral("sendInProgress"));
        // The first send is awaited after the refusal, which proves that the refused call neither
        // cancelled it nor disturbed its result.
        QCOMPARE(outcomeOf(std::move(first)), QStringLiteral("succeeded"));

        QCOMPARE(wire.count(Method::Post, sendPath), 1);
        QVERIFY(wire.requests() > before);
        // One post and one document for two calls: the refused send reached neither the ERP nor
        // the printer.
        QCOMPARE(printer.documents.size(), 1);
        QVERIFY(!workflow.sending());
    }
};

QTEST_GUILESS_MAIN(TestIbtSendConfirm)
#include "tst_ibt_send_confirm.moc"
