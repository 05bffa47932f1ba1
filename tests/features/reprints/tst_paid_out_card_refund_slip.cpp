// The slip of a card refund a release paid out: it prints in English and Spanish with what it was
// given for, the amount, the card terminal's whole transaction id, the command, the supervisor and
// the reason; Reprints lists the terminal's slips of the last 30 days and prints one again for a
// supervisor holding the shift slips' reprint right; the routed source sends the kind to it alone.

#include "reprints_fixture.h"

#include "core/printing/pdf_inspection.h"
#include "features/reprints/data/native_pdf_reprint_printer.h"
#include "features/reprints/domain/paid_out_card_refund_slip.h"
#include "features/reprints/domain/reprint_labels.h"
#include "features/reprints/domain/routed_reprints_gateway.h"
#include "l10n/app_localizations.h"
#include "support/decimal.h"
#include "support/doubles/fixed_clock.h"
#include "support/doubles/recording_print_service.h"
#include "till/pos_functions.h"
#include "till/supervisor_authoriser.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;

namespace {

// Longer than a slip's half column: it must still print whole.
const QString longTransactionId = QStringLiteral("VTX-JHB01-T1-20270303-0000000042-7F3A9C");
// Every age in these tests is counted back from this one instant, which is also what the fixed
// clock starts with, so results do not depend on the day the tests run.
const QDateTime now(QDate(2027, 3, 3), QTime(12, 0), Qt::LocalTime);

// Builds a complete slip in which only the id, the time, the document kind and the shift vary. The
// document number follows the kind: LB1-00007 for a lay-by, INVJHB1Z000101 for an invoice.
PaidOutCardRefundSlip slip(const QString& id, const QDateTime& at,
                           PaidOutCardRefundSlip::Document document = PaidOutCardRefundSlip::Document::invoice,
                           const QString& shiftNo = QStringLiteral("SFTJHB011Z-000007"))
{
    // Designated initialisers must follow the order in which the struct declares its fields, so a
    // field added here has to go in its declared place.
    return PaidOutCardRefundSlip{
        .transactionId = id,
        .commandId = QStringLiteral("0b7d2a3e-5f41-4c7a-9e2b-6d1f8a3c5e70"),
        .document = document,
        .documentNo = document == PaidOutCardRefundSlip::Document::layby ? QStringLiteral("LB1-00007")
                                                                          : QStringLiteral("INVJHB1Z000101"),
        .amount = dec("409.97"),
        .supervisor = QStringLiteral("Pieter Botha"),
        .reason = QStringLiteral("The ERP refused the return."),
        .shiftNo = shiftNo,
        .terminalNo = 1,
        .cashier = QStringLiteral("Thandi Mokoena"),
        .branchName = QStringLiteral("Rosebank"),
        .paidOutAt = at,
    };
}

// Stands in for the journal and hands back every slip whatever its age or shift, so the filtering
// seen in the tests is done by PaidOutCardRefundReprints.
class ListedRefunds final : public PaidOutCardRefunds {
public:
    // Refilled by init before each test row, so a change made by one row does not reach the next.
    QList<PaidOutCardRefundSlip> slips;
    QCoro::Task<QList<PaidOutCardRefundSlip>> paidOutCardRefunds() override
    {
        // A copy: the task moves from what it is given.
        QList<PaidOutCardRefundSlip> listed = slips;
        co_return listed;
    }
};

// Code 5150 holds the shift slips' reprint right; 8888 only the other documents'.
class Supervisors final : public SupervisorAuthoriser {
public:
    // The answer depends on the function asked for as well as the code. 8888 passes for
    // reprintDocument alone, so a refusal of 8888 shows that the slip asks for a different right.
    Supervisor authorise(const QString& code, int posFunction) override
    {
        if (code == QLatin1String("5150") ||
            (code == QLatin1String("8888") && posFunction == PosFunction::reprintDocument))
            return Supervisor{1, QStringLiteral("sup1"), {}, {}, {}, {}};
        // A refusal is an exception and not an empty supervisor; the tests expect the caller to
        // report it as unauthorised.
        throw SupervisorRefusedException(SupervisorRefusal::noOne);
    }
};

// A source that must never be asked.
class Untouched final : public ReprintsGateway {
public:
    // Neither method is a coroutine, so a wrongly routed call fails as soon as it is made. Its
    // invalidPayload differs from both outcomes the routing test expects, ok and unavailable, so a
    // wrong route cannot pass unnoticed.
    QCoro::Task<QList<ReprintEntry>> list(ReprintKind, QString) override { failReprint(ReprintFailure::invalidPayload); }
    QCoro::Task<QList<ReprintJob>> prepare(ReprintRequest, QString) override
    {
        failReprint(ReprintFailure::invalidPayload);
    }
};

} // namespace

// The tests cover the printed slip first, then the listing, the reprint and the routing. The
// clock, refunds and supervisors are members because each test builds its own
// PaidOutCardRefundReprints from them, and they outlive those local objects.
class TestPaidOutCardRefundSlip : public QObject {
    Q_OBJECT

    FixedClock clock{now};
    ListedRefunds refunds;
    Supervisors supervisors;

private slots:
    void init()
    {
        // The ages sit on both sides of the limit. Today counts as the first of the 30 days, so
        // from 3 March the window reaches back to 2 February: 29 days back is inside, and 30 days
        // back, 1 February, is outside. The middle slip is also the only lay-by and the only one
        // from shift 000006.
        refunds.slips = {slip(QStringLiteral("TXN-TODAY"), now.addSecs(-3600)),
                         slip(longTransactionId, now.addDays(-29), PaidOutCardRefundSlip::Document::layby,
                              QStringLiteral("SFTJHB011Z-000006")),
                         slip(QStringLiteral("TXN-OLD"), now.addDays(-30))};
    }

    // The rows hold only what changes with language or document; the values common to all four are
    // added in the test itself.
    void printsWhatItWasPaidOutFor_data()
    {
        QTest::addColumn<bool>("spanish");
        QTest::addColumn<bool>("layby");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("English, a return") << false << false
                                           << QStringList{"CARD REFUND PAID OUT", "Invoice", "INVJHB1Z000101",
                                                          "Card transaction ID", "Released by supervisor", "Reason"};
        QTest::newRow("English, a lay-by refund") << false << true
                                                  << QStringList{"CARD REFUND PAID OUT", "Lay-by", "LB1-00007"};
        // The caption for the transaction id is given only in part, so the rest of its wording is
        // not checked here.
        QTest::newRow("Spanish, a return")
            << true << false
            << QStringList{"REEMBOLSO CON TARJETA PAGADO", "Factura", "INVJHB1Z000101", "transacción de tarjeta",
                           "Liberado por el supervisor", "Motivo"};
        QTest::newRow("Spanish, a lay-by refund") << true << true
                                                  << QStringList{"REEMBOLSO CON TARJETA PAGADO", "LB1-00007"};
    }

    void printsWhatItWasPaidOutFor()
    {
        QFETCH(bool, spanish);
        QFETCH(bool, layby);
        QFETCH(QStringList, captions);
        const auto document = layby ? PaidOutCardRefundSlip::Document::layby : PaidOutCardRefundSlip::Document::invoice;
        // The false marks this as the first print and not a copy. The slip carries the long id, so
        // every row also checks that an id of 39 characters comes out whole.
        const ReprintJob job = paidOutCardRefundJob(slip(longTransactionId, now, document), false);
        auto service = std::make_shared<RecordingPrintService>();
        service->printers = {PrinterEntry{QStringLiteral("Slip"), true, true}};
        NativePdfReprintPrinter printer(service);
        const ReprintLabels labels =
            spanish ? reprintLabels(AppLocalizationsEs()) : reprintLabels(AppLocalizationsEn());
        QCOMPARE(reprintOutcome(printer.printJobs({job}, labels, std::nullopt)), QStringLiteral("ok"));
        // Checked before front() is used, and it also shows that a first print sends one job.
        QCOMPARE(service->jobs.size(), 1);
        const QByteArray& pdf = service->jobs.front().bytes;
        // Language and document both go into the name, as in card_refund_paid_out_es_layby, so the
        // four rows leave four separate files.
        PdfInspection::keep(pdf, PdfInspection::artefactFolder(QStringLiteral("reprint-documents")) +
                                     QStringLiteral("/card_refund_paid_out_") + QLatin1String(spanish ? "es" : "en") +
                                     QLatin1String(layby ? "_layby" : "_return"));
        const QString text = PdfInspection::flatText(pdf);
        QStringList printed = captions;
        // These values must read the same in both languages, as only the captions are translated.
        printed << longTransactionId << QStringLiteral("409.97") << QStringLiteral("0b7d2a3e-5f41-4c7a-9e2b-6d1f8a3c5e70")
                << QStringLiteral("Pieter Botha") << QStringLiteral("The ERP refused the return.")
                << QStringLiteral("Thandi Mokoena") << QStringLiteral("SFTJHB011Z-000007") << QStringLiteral("Rosebank");
        for (const QString& expected : printed)
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" is not on the slip: ") + text));
        // Finding the Spanish title does not rule out an English one beside it, so its absence is
        // checked separately.
        if (spanish) QVERIFY2(!text.contains(QStringLiteral("CARD REFUND")), qPrintable(text));
    }

    // Each row names one header key to remove. The slip is built for an invoice by default, which
    // is why the document number is under invoiceNo.
    void aSlipWithoutItsIdDocumentOrAmountIsRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("transaction id") << "transactionId";
        QTest::newRow("invoice") << "invoiceNo";
        QTest::newRow("amount") << "amount";
    }

    void aSlipWithoutItsIdDocumentOrAmountIsRefused()
    {
        QFETCH(QString, key);
        ReprintJob job = paidOutCardRefundJob(slip(longTransactionId, now), false);
        // Erasing a key that is not there does nothing. If a key were renamed in the payload, the
        // job would stay complete and the expected refusal would not come, so the row would fail
        // and show it.
        job.payload["header"].erase(key.toStdString());
        auto service = std::make_shared<RecordingPrintService>();
        NativePdfReprintPrinter printer(service);
        QCOMPARE(reprintOutcome(printer.printJobs({job}, reprintLabels(AppLocalizationsEn()), std::nullopt)),
                 QStringLiteral("invalidPayload"));
        // The refusal has to come before anything is sent: no half-filled slip may reach the print
        // service.
        QVERIFY(service->jobs.isEmpty());
    }

    void listsTheTerminalsSlipsOfTheLast30Days()
    {
        PaidOutCardRefundReprints reprints(refunds, supervisors, clock);
        // An empty shift number means no shift filter, so only the 30 days limit the list.
        const QList<ReprintEntry> listed = await(reprints.list(ReprintKind::paidOutCardRefund, QString()));
        QCOMPARE(listed.size(), 2);
        // The slips are stored newest first, so this order holds whether the source keeps the
        // given order or sorts by date.
        QCOMPARE(listed[0].number, QStringLiteral("TXN-TODAY"));
        // An entry's number is the card transaction id, which is what prepare looks for; the
        // document number serves only as its description.
        QCOMPARE(listed[0].description, QStringLiteral("INVJHB1Z000101"));
        QCOMPARE(listed[0].amount, std::optional<double>(409.97));
        QCOMPARE(listed[1].number, longTransactionId);
        QCOMPARE(listed[1].description, QStringLiteral("LB1-00007"));
        // A typed shift number lists that shift's alone.
        const QList<ReprintEntry> ofShift =
            await(reprints.list(ReprintKind::paidOutCardRefund, QStringLiteral(" SFTJHB011Z-000006 ")));
        // The shift number was typed with a blank on each side and still matches, so it is trimmed
        // before it is compared.
        QCOMPARE(ofShift.size(), 1);
        QCOMPARE(ofShift[0].number, longTransactionId);
    }

    // Three different refusals are kept apart: unauthorised for the code, notFound for an id the
    // journal does not hold, and outsideWindow for one it holds but that is too old.
    void reprintsForASupervisorWithinTheWindow_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("reprinted") << longTransactionId << "5150" << "ok";
        QTest::newRow("typed with blanks") << QStringLiteral(" TXN-TODAY ") << "5150" << "ok";
        QTest::newRow("no code") << longTransactionId << " " << "unauthorised";
        // This code is accepted for other documents, so the row fails if the source ever asks for
        // the general reprint right instead.
        QTest::newRow("a code without the shift slips' right") << longTransactionId << "8888" << "unauthorised";
        QTest::newRow("an unknown code") << longTransactionId << "1234" << "unauthorised";
        QTest::newRow("not paid out here") << QStringLiteral("TXN-ELSEWHERE") << "5150" << "notFound";
        QTest::newRow("blank number") << QStringLiteral("  ") << "5150" << "notFound";
        // Paid out 30 days before now, which is the 31st day when today is counted as the first.
        QTest::newRow("31 days old") << QStringLiteral("TXN-OLD") << "5150" << "outsideWindow";
    }

    void reprintsForASupervisorWithinTheWindow()
    {
        QFETCH(QString, number);
        QFETCH(QString, code);
        QFETCH(QString, outcome);
        PaidOutCardRefundReprints reprints(refunds, supervisors, clock);
        // This call yields only the outcome as text. Accepted rows call prepare again below to get
        // the jobs themselves.
        QCOMPARE(reprintOutcome(reprints.prepare(reprintRequest(ReprintKind::paidOutCardRefund, number, 9), code)),
                 outcome);
        if (outcome != QLatin1String("ok")) return;
        const QList<ReprintJob> jobs =
            await(reprints.prepare(reprintRequest(ReprintKind::paidOutCardRefund, number, 9), code));
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].kind, ReprintKind::paidOutCardRefund);
        QVERIFY(jobs[0].isCopy);
        // Nine copies were asked for; the request is cut to five and not refused.
        QCOMPARE(jobs[0].copies, 5);
        // The id in the payload comes without the blanks of the typed number, hence the trim on
        // the expected side.
        QCOMPARE(QString::fromStdString(jobs[0].payload["header"]["transactionId"].get<std::string>()),
                 number.trimmed());
        // The reprint is the first print's job, marked as a copy.
        for (const PaidOutCardRefundSlip& first : refunds.slips) {
            if (first.transactionId != number.trimmed()) continue;
            // The payloads are equal although one job is a copy and the other is not, so the copy
            // mark lives in isCopy and not in the payload.
            QCOMPARE(jobs[0].payload, paidOutCardRefundJob(first, false).payload);
        }
    }

    void theRoutedSourceSendsTheKindToTheJournalsSourceAlone()
    {
        auto journal = std::make_shared<PaidOutCardRefundReprints>(refunds, supervisors, clock);
        // The other two sources fail on any call, so a good result can only have come from the
        // journal's source.
        RoutedReprintsGateway routed(std::make_shared<Untouched>(), std::make_shared<Untouched>(), journal);
        QCOMPARE(await(routed.list(ReprintKind::paidOutCardRefund, QString())).size(), 2);
        QCOMPARE(reprintOutcome(routed.prepare(reprintRequest(ReprintKind::paidOutCardRefund, longTransactionId),
                                               QStringLiteral("5150"))),
                 QStringLiteral("ok"));
        // Without a journal source the kind must be reported as unavailable. Falling back to one
        // of the other sources would give invalidPayload instead.
        RoutedReprintsGateway without(std::make_shared<Untouched>(), std::make_shared<Untouched>());
        QCOMPARE(reprintOutcome(without.list(ReprintKind::paidOutCardRefund, QString())), QStringLiteral("unavailable"));
        QCOMPARE(reprintOutcome(without.prepare(reprintRequest(ReprintKind::paidOutCardRefund, longTransactionId),
                                                QStringLiteral("5150"))),
                 QStringLiteral("unavailable"));
    }
};

// The test class lives in this .cpp file, so the generated meta-object code is included below it.
QTEST_MAIN(TestPaidOutCardRefundSlip)
#include "tst_paid_out_card_refund_slip.moc"
