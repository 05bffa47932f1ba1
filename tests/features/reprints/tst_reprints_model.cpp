// The rules both reprint sources share (copies, the window under the local calendar, the
// supervisor's function), the routed source over two recording sources, and the printed captions.
// Run under TZ=UTC and under a zone east of UTC.

#include "reprints_fixture.h"
#include "support/doubles/fixed_clock.h"

#include "features/reprints/domain/reprint_labels.h"
#include "features/reprints/domain/routed_reprints_gateway.h"
#include "l10n/app_localizations.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;

namespace {

// A source that records what it was asked and answers one scripted failure, or one job.
class RecordingSource final : public ReprintsGateway {
public:
    // When set, both methods call failReprint with it after noting the call, so a refused call
    // still appears in calls. When empty, they answer with a single entry or job.
    std::optional<ReprintFailure> failure;
    // Notes in the order of the calls, as "list:invoice" or "prepare:invoice:7:4826". The routing
    // tests compare the whole list, so an extra, missing or reordered call fails them.
    QStringList calls;

    // The second argument is left out of the note, so tests on this double can tell which kind was
    // listed but not with what argument.
    QCoro::Task<QList<ReprintEntry>> list(ReprintKind kind, QString) override
    {
        calls.append(QStringLiteral("list:") + toText(kind));
        if (failure) failReprint(*failure);
        co_return QList<ReprintEntry>{ReprintEntry{QStringLiteral("N1"), QDateTime(), {}, std::nullopt}};
    }

    QCoro::Task<QList<ReprintJob>> prepare(ReprintRequest request, QString code) override
    {
        // The three-argument form of arg fills the places in one pass, so a percent sign inside a
        // number or code would not be taken for a further place.
        calls.append(QStringLiteral("prepare:%1:%2:%3").arg(toText(request.kind), request.number, code));
        if (failure) failReprint(*failure);
        co_return QList<ReprintJob>{ReprintJob{request.kind, ReprintPayload::object(), 1, ReprintFormat::slip, true}};
    }
};

// A clock standing at the local date and time given.
FixedClock localClock(QDate date, QTime time)
{
    // Built from local time, not UTC, so the calendar day stays the one given in whatever zone the
    // test runs.
    return FixedClock(QDateTime(date, time, Qt::LocalTime));
}

} // namespace

// These stand outside the namespaces because the macro specialises a template of the global
// namespace. They let the test tables carry the types as columns.
Q_DECLARE_METATYPE(valtora::ReprintKind)
Q_DECLARE_METATYPE(valtora::ReprintFailure)
Q_DECLARE_METATYPE(std::optional<valtora::ReprintFailure>)

class ReprintsModelTest : public QObject {
    Q_OBJECT

private slots:
    // Values outside the range move to the nearest end and are not refused: 0 and -3 become 1, 9
    // becomes 5, and 3 stays as it is.
    void copiesAreHeldBetweenOneAndFive()
    {
        QCOMPARE(reprintrules::clampedCopies(0), 1);
        QCOMPARE(reprintrules::clampedCopies(-3), 1);
        QCOMPARE(reprintrules::clampedCopies(3), 3);
        QCOMPARE(reprintrules::clampedCopies(9), 5);
    }

    // Nine written dates are each tried at three times of the same day, 27 rows in all. The times
    // near midnight matter: east of UTC by more than half an hour, 00:30 local still belongs to
    // the previous UTC day, so a window counted from the UTC date would give other outcomes.
    void windowFollowsTheLocalCalendar_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("outcome");
        // 2027 is not a leap year: February has 28 days.
        for (const QTime time : {QTime(0, 30), QTime(12, 0), QTime(23, 30)}) {
            const QString at = time.toString(QStringLiteral("HH:mm"));
            // The window counts today as its first day. From 3 March, seven days are 3, 2 and 1
            // March and 28, 27, 26 and 25 February, so the 25th is the last day inside and the
            // 24th is outside even one second before midnight.
            QTest::addRow("25 Feb, 7 days, %s", qPrintable(at)) << time << "2027-02-25T08:00:00" << 7 << "ok";
            QTest::addRow("24 Feb, 7 days, %s", qPrintable(at)) << time << "2027-02-24T23:59:59" << 7 << "outsideWindow";
            // A bare date without a time is accepted, and so are blanks around it. A window of one
            // day holds today alone.
            QTest::addRow("today, 1 day, %s", qPrintable(at)) << time << " 2027-03-03 " << 1 << "ok";
            QTest::addRow("yesterday, 1 day, %s", qPrintable(at)) << time << "2027-03-02T23:59:00" << 1
                                                                  << "outsideWindow";
            // The window is closed on the later side too: a date after today is refused even at
            // its first second.
            QTest::addRow("tomorrow, 7 days, %s", qPrintable(at)) << time << "2027-03-04T00:00:00" << 7
                                                                  << "outsideWindow";
            // The date as written, whatever its offset.
            QTest::addRow("written with an offset, %s", qPrintable(at)) << time << "2027-03-03T23:00:00-05:00" << 1
                                                                        << "ok";
            // Like the row above, this keeps the day as written. The row above would land on 4
            // March at 04:00 if it were converted to UTC, and would then fall outside.
            QTest::addRow("written in UTC, %s", qPrintable(at)) << time << "2027-03-03T01:00:00Z" << 1 << "ok";
            // Text that gives no date is reported as invalidPayload, not as outsideWindow, so the
            // caller can tell a broken record from an old one.
            QTest::addRow("unreadable, %s", qPrintable(at)) << time << "3 March" << 7 << "invalidPayload";
            QTest::addRow("empty, %s", qPrintable(at)) << time << "" << 7 << "invalidPayload";
        }
    }

    // checkWindow returns nothing when the date is accepted, so the outcome starts as "ok" and is
    // replaced only when a ReprintException arrives. An exception of another type is not caught
    // here and fails the test.
    void windowFollowsTheLocalCalendar()
    {
        QFETCH(QTime, time);
        QFETCH(QString, written);
        QFETCH(int, days);
        QFETCH(QString, outcome);
        const FixedClock clock = localClock(QDate(2027, 3, 3), time);
        QString actual = QStringLiteral("ok");
        try {
            reprintrules::checkWindow(written, days, clock);
        } catch (const ReprintException& e) {
            actual = toText(e.failure());
        }
        QCOMPARE(actual, outcome);
    }

    // The function number depends on the kind of slip: 7 for a shift close or a payout, 8 for the
    // five kinds in the loop. A code comes back without its surrounding blanks, so " 4826 " gives
    // "4826".
    void supervisorCodesAndFunctions()
    {
        QCOMPARE(reprintrules::supervisorFunction(ReprintKind::shiftClose), 7);
        QCOMPARE(reprintrules::supervisorFunction(ReprintKind::payout), 7);
        for (ReprintKind kind : {ReprintKind::invoice, ReprintKind::giftInvoice, ReprintKind::ibt,
                                 ReprintKind::debtorPayment, ReprintKind::laybyPayment})
            QCOMPARE(reprintrules::supervisorFunction(kind), 8);
        QCOMPARE(reprintrules::checkedSupervisorCode(QStringLiteral(" 4826 ")), QStringLiteral("4826"));
        // A null string, blanks alone and a code with a comma in it are refused by an exception.
        // The last shows that a comma is not cut off or skipped: the whole code is turned down.
        for (const QString& refused : {QString(), QStringLiteral("   "), QStringLiteral("4826,8")}) {
            QVERIFY_THROWS_EXCEPTION(ReprintException, reprintrules::checkedSupervisorCode(refused));
        }
    }

    // Each row gives the local source's scripted failure and the calls expected at both sources.
    // The rule in the rows: an invoice or gift invoice that is notFound locally is asked for again
    // online, while other local failures, and notFound for payout, ibt and laybyPayment, are
    // final.
    void routingOfPrepare_data()
    {
        QTest::addColumn<ReprintKind>("kind");
        QTest::addColumn<std::optional<ReprintFailure>>("localFailure");
        QTest::addColumn<QStringList>("localCalls");
        QTest::addColumn<QStringList>("onlineCalls");
        QTest::addColumn<QString>("outcome");
        using F = std::optional<ReprintFailure>;
        const QStringList none;
        // The 7 and 4826 are the number and code that routingOfPrepare sends. Change them in both
        // places or the comparison fails. The same text is expected from both sources, which shows
        // that the request and code reach the second one unaltered.
        const auto call = [](const char* kind) { return QStringList{QStringLiteral("prepare:%1:7:4826").arg(kind)}; };
        QTest::newRow("invoice found locally") << ReprintKind::invoice << F() << call("invoice") << none << "ok";
        QTest::newRow("invoice notFound goes online")
            << ReprintKind::invoice << F(ReprintFailure::notFound) << call("invoice") << call("invoice") << "ok";
        QTest::newRow("gift note notFound goes online") << ReprintKind::giftInvoice << F(ReprintFailure::notFound)
                                                        << call("giftInvoice") << call("giftInvoice") << "ok";
        QTest::newRow("invoice outsideWindow stays")
            << ReprintKind::invoice << F(ReprintFailure::outsideWindow) << call("invoice") << none << "outsideWindow";
        QTest::newRow("invoice unauthorised stays")
            << ReprintKind::invoice << F(ReprintFailure::unauthorised) << call("invoice") << none << "unauthorised";
        QTest::newRow("invoice invalidPayload stays")
            << ReprintKind::invoice << F(ReprintFailure::invalidPayload) << call("invoice") << none << "invalidPayload";
        QTest::newRow("payout notFound stays")
            << ReprintKind::payout << F(ReprintFailure::notFound) << call("payout") << none << "notFound";
        QTest::newRow("ibt notFound stays") << ReprintKind::ibt << F(ReprintFailure::notFound) << call("ibt") << none
                                            << "notFound";
        QTest::newRow("lay-by payment notFound stays") << ReprintKind::laybyPayment << F(ReprintFailure::notFound)
                                                       << call("laybyPayment") << none << "notFound";
        // The local failure is set although the local source must not be asked. Its empty call
        // list then shows that it was passed over, not tried first and found wanting.
        QTest::newRow("shift close is online only")
            << ReprintKind::shiftClose << F(ReprintFailure::notFound) << none << call("shiftClose") << "ok";
        QTest::newRow("debtor receipt is online only")
            << ReprintKind::debtorPayment << F(ReprintFailure::notFound) << none << call("debtorPayment") << "ok";
    }

    // The test keeps its own shared pointers to both sources so that it can read their calls after
    // the routed gateway has used them. The online source has no failure set, so "ok" with a local
    // failure means that the online answer was used.
    void routingOfPrepare()
    {
        QFETCH(ReprintKind, kind);
        QFETCH(std::optional<ReprintFailure>, localFailure);
        QFETCH(QStringList, localCalls);
        QFETCH(QStringList, onlineCalls);
        QFETCH(QString, outcome);
        auto local = std::make_shared<RecordingSource>();
        auto online = std::make_shared<RecordingSource>();
        local->failure = localFailure;
        RoutedReprintsGateway routed(local, online);
        QCOMPARE(reprintOutcome(routed.prepare(reprintRequest(kind, QStringLiteral("7")),
                                               QStringLiteral("4826"))),
                 outcome);
        QCOMPARE(local->calls, localCalls);
        QCOMPARE(online->calls, onlineCalls);
    }

    // When both sources fail, the second failure is the one reported. The local notFound gives way
    // to the online unavailable, so the user is not told that a slip is missing when one source
    // could not be asked.
    void onlineFailureAfterLocalNotFoundIsFinal()
    {
        auto local = std::make_shared<RecordingSource>();
        auto online = std::make_shared<RecordingSource>();
        local->failure = ReprintFailure::notFound;
        online->failure = ReprintFailure::unavailable;
        RoutedReprintsGateway routed(local, online);
        QCOMPARE(reprintOutcome(routed.prepare(reprintRequest(ReprintKind::invoice, QStringLiteral("9")), QStringLiteral("1"))),
                 QStringLiteral("unavailable"));
    }

    // With a third source given, listing each kind once must reach exactly one source per kind:
    // two online, one in the journal and five locally. The order inside each list follows
    // allReprintKinds, so reordering the kinds changes the expected lists as well.
    void routingOfList()
    {
        auto local = std::make_shared<RecordingSource>();
        auto online = std::make_shared<RecordingSource>();
        auto journal = std::make_shared<RecordingSource>();
        RoutedReprintsGateway routed(local, online, journal);
        for (ReprintKind kind : allReprintKinds()) await(routed.list(kind, QString()));
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(online->calls, (QStringList{QStringLiteral("list:shiftClose"), QStringLiteral("list:debtorPayment")}));
        QCOMPARE(journal->calls, QStringList{QStringLiteral("list:paidOutCardRefund")});
        QCOMPARE(local->calls, (QStringList{QStringLiteral("list:invoice"), QStringLiteral("list:giftInvoice"),
                                            QStringLiteral("list:payout"), QStringLiteral("list:ibt"),
                                            QStringLiteral("list:laybyPayment")}));
    }

    void labelsHoldEveryKeyOnceShiftKeysFirst()
    {
        const AppLocalizationsEn english;
        const ReprintLabels labels = reprintLabels(english);
        // A label added or removed changes this count, and the same number is checked again in
        // twoCallsGiveIndependentMaps.
        QCOMPARE(labels.size(), 168);
        QCOMPARE(QSet<QString>(labels.keys().begin(), labels.keys().end()).size(), 168);
        QCOMPARE(labels.keys().first(), QStringLiteral("payoutTitle"));
        // The positions are fixed as well as the content: the first group fills indexes 0 to 47,
        // which is 48 keys, and "copy" opens the next group at 48. A key inserted in the first
        // group moves this border.
        QCOMPARE(labels.keys().at(47), QStringLiteral("bankingTotal"));
        QCOMPARE(labels.keys().at(48), QStringLiteral("copy"));
        QCOMPARE(labels.keys().last(), QStringLiteral("paidOutCardRefundNote"));
        QCOMPARE(labels.text(QStringLiteral("reference")), QStringLiteral("Reference"));
        // Two keys may share one text, so a text cannot be traced back to a single key.
        QCOMPARE(labels.text(QStringLiteral("number")), labels.text(QStringLiteral("referenceNumber")));
        QCOMPARE(labels.text(QStringLiteral("total")), QStringLiteral("Invoice amount"));
        // An unknown key comes back as its own text instead of an empty string or an error.
        QCOMPARE(labels.text(QStringLiteral("missing")), QStringLiteral("missing"));
    }

    // The plain string literals become QString values read as UTF-8, which is why the accented
    // texts can be written directly.
    void labelsInBothLanguages_data()
    {
        QTest::addColumn<bool>("spanish");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("en copy") << false << "copy" << "COPY";
        QTest::newRow("en paymentReceipt") << false << "paymentReceipt" << "Payment Receipt";
        QTest::newRow("es copy") << true << "copy" << "COPIA";
        QTest::newRow("es paymentReceipt") << true << "paymentReceipt" << "Recibo de pago";
        QTest::newRow("es cashier (shift key)") << true << "cashier" << "Cajero";
        QTest::newRow("es reference (shift key)") << true << "reference" << "Referencia";
        QTest::newRow("es remainingBalance") << true << "remainingBalance" << "Saldo restante";
        QTest::newRow("es creditNoteRemainingBalance") << true << "creditNoteRemainingBalance" << "Saldo restante";
        QTest::newRow("es passport") << true << "passport" << "N.º pasaporte";
        QTest::newRow("es authorisation") << true << "authorisation" << "AUTORIZACIÓN";
        QTest::newRow("es ibtRfid") << true << "ibtRfid" << "RFID";
        QTest::newRow("es crn") << true << "crn" << "CRN";
    }

    void labelsInBothLanguages()
    {
        QFETCH(bool, spanish);
        QFETCH(QString, key);
        QFETCH(QString, text);
        const AppLocalizationsEn english;
        const AppLocalizationsEs castellano;
        // The cast gives both branches the common base type. The two language classes have no
        // conversion to each other, so the conditional would not compile without it.
        QCOMPARE(reprintLabels(spanish ? static_cast<const AppLocalizations&>(castellano) : english).text(key), text);
    }

    // Changing one result must leave alone both a result made earlier and one made afterwards. The
    // added key would raise the size of a shared map to 169, and the changed text would show up
    // under "copy".
    void twoCallsGiveIndependentMaps()
    {
        const AppLocalizationsEs castellano;
        ReprintLabels first = reprintLabels(castellano);
        const ReprintLabels second = reprintLabels(castellano);
        first.set(QStringLiteral("copy"), QStringLiteral("changed"));
        first.set(QStringLiteral("extra"), QStringLiteral("x"));
        QCOMPARE(second.text(QStringLiteral("copy")), QStringLiteral("COPIA"));
        QCOMPARE(second.size(), 168);
        QCOMPARE(reprintLabels(castellano).text(QStringLiteral("copy")), QStringLiteral("COPIA"));
    }
};

// The guiless main starts a core application without widgets, which is enough for the rules, the
// routing and the labels.
QTEST_GUILESS_MAIN(ReprintsModelTest)
#include "tst_reprints_model.moc"
