// The reprint printer over a recording printing service: every job is checked before anything is
// printed, each copy is a print job of its own named after the copy mark and the document number,
// the slip printer is the caller's or the payload's hint, and a copy that does not print stops the
// call. The A4 print job goes through the print dialog with the document's own page.

#include "reprint_payloads.h"
#include "reprints_fixture.h"

#include "support/doubles/recording_print_service.h"
#include "features/reprints/data/native_pdf_reprint_printer.h"
#include "features/reprints/domain/reprint_labels.h"
#include "l10n/app_localizations.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;

namespace {

// The name is listed by service(), passed as the caller's printer in most cases and compared with
// the recorded printerName, so the three uses must stay the same.
const QString slipPrinter = QStringLiteral("SlipPrinter");

// A fresh recording for each test row, so job and listing counts start from nothing and no
// scripted answer or failure carries over.
std::shared_ptr<RecordingPrintService> service()
{
    auto recording = std::make_shared<RecordingPrintService>();
    // Only Office A4 has its last flag set, and it is the printer expected when neither a name nor
    // a hint is given. The other two have different names, so a case can tell the caller's choice
    // from the hint's.
    recording->printers = {PrinterEntry{QStringLiteral("Office A4"), true, true},
                           PrinterEntry{slipPrinter, true, false},
                           PrinterEntry{QStringLiteral("SlipMaster 80"), true, false}};
    return recording;
}

ReprintLabels english()
{
    return reprintLabels(AppLocalizationsEn());
}

ReprintLabels spanish()
{
    return reprintLabels(AppLocalizationsEs());
}

// The number overwrites the fixture's header/invoiceNo so that a case can recognise the job by its
// print name. Copies are passed on unchecked, which is how the 0 and 6 of the refusal table reach
// the printer; isCopy decides whether the name opens with the copy mark or with the receipt title.
ReprintJob invoiceJob(const char* number, int copies = 1, bool isCopy = true)
{
    ReprintPayload payload = invoicePayload();
    payload["header"]["invoiceNo"] = number;
    return reprintJob(ReprintKind::invoice, std::move(payload), copies, isCopy);
}

// The payload with `value` set at a path of keys ("header/amount", "payments/0/amount"); a null
// value removes the entry.
ReprintPayload patched(ReprintPayload payload, const QString& path, const ReprintPayload& value)
{
    // The pointer walks into this function's own by-value copy, so the fixture or job the caller
    // holds is not changed.
    ReprintPayload* at = &payload;
    const QStringList keys = path.split(QLatin1Char('/'));
    // Traced for "payments/0/amount" with "abc": the pointer moves to payments, then to element 0,
    // then to amount, and the value is written after the loop. Traced for "lines/0/price" with
    // null: it stops at lines[0] and erases price there.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        bool index = false;
        // A key that parses as a whole number is taken as a list position, so an object entry
        // whose name is made of digits cannot be reached by a path.
        const int n = keys[i].toInt(&index);
        const bool last = i == keys.size() - 1;
        if (last && value.is_null() && !index) {
            at->erase(keys[i].toStdString());
        } else {
            // Indexing a non-const JSON object with an absent key creates that key, so a
            // misspelled path adds a new entry instead of failing. Check the spelling against the
            // fixture when a patched row behaves as if nothing had changed.
            at = index ? &(*at)[std::size_t(n)] : &(*at)[keys[i].toStdString()];
        }
    }
    // After an erase the pointer still rests on the parent object, so writing here as well would
    // overwrite the whole parent with null.
    if (!value.is_null()) *at = value;
    return payload;
}

// Malformed text throws from parse, so a typing slip in a literal surfaces as an exception and not
// as a wrong payload. The text "null" gives the null value that patched() takes as a removal.
ReprintPayload json(const char* text)
{
    return ReprintPayload::parse(text);
}

// Whether the payment documents render yet: until they do, every call fails as a print failure,
// and the cases that need them are skipped.
} // namespace

// The tables below use these types as columns, and addColumn and QFETCH carry their values through
// Qt's meta-type system.
Q_DECLARE_METATYPE(valtora::ReprintJob)
Q_DECLARE_METATYPE(QList<valtora::ReprintJob>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestReprintPrinter : public QObject {
    Q_OBJECT

private slots:
    // Nothing is sent to the printer when any job of the call cannot be read, whatever its place.
    void refusesUnreadableJobsBeforePrinting_data()
    {
        // Jobs are the only column because the expected outcome is the same for each row:
        // invalidPayload, with nothing recorded.
        QTest::addColumn<QList<ReprintJob>>("jobs");
        const ReprintJob good = invoiceJob("1001");
        // Changes a single entry of a fixture and leaves the rest alone. The same fixtures print
        // with "ok" in namesEachCopy and routesThePaymentDocuments, so a refusal here can be put
        // down to the patched entry. Keep such a printing row for a kind when adding refusals for
        // it.
        const auto with = [](ReprintKind kind, ReprintPayload payload, const char* path, ReprintPayload value) {
            return reprintJob(kind, patched(std::move(payload), QString::fromLatin1(path), value));
        };
        QTest::newRow("no job") << QList<ReprintJob>{};
        // With the next row this fixes the range of copies from outside: 0 and 6 are refused,
        // while 1 and 5 print in namesEachCopy.
        QTest::newRow("copies 0") << QList<ReprintJob>{invoiceJob("1001", 0)};
        QTest::newRow("copies 6") << QList<ReprintJob>{invoiceJob("1001", 6)};
        // The readable job comes first on purpose. A printer that checked and printed job by job
        // would have recorded one job before it met the blank number.
        QTest::newRow("second job without a number")
            << QList<ReprintJob>{good, with(ReprintKind::invoice, invoicePayload(), "header/invoiceNo", json("\"\""))};
        QTest::newRow("payload not a map") << QList<ReprintJob>{reprintJob(ReprintKind::invoice, json("[1, 2]"))};
        QTest::newRow("header not a map")
            << QList<ReprintJob>{with(ReprintKind::invoice, invoicePayload(), "header", json("\"INV\""))};
        QTest::newRow("invoice total not a number")
            << QList<ReprintJob>{with(ReprintKind::invoice, invoicePayload(), "header/totalAt", json("\"abc\""))};
        QTest::newRow("invoice vat infinite")
            << QList<ReprintJob>{with(ReprintKind::invoice, invoicePayload(), "header/vat", json("\"inf\""))};
        QTest::newRow("invoice payment amount abc")
            << QList<ReprintJob>{with(ReprintKind::invoice, invoicePayload(), "payments/0/amount", json("\"abc\""))};
        // The null makes patched() erase the price, so this row covers an absent key, where the
        // rows above it cover a present key with bad text.
        QTest::newRow("invoice line without a price")
            << QList<ReprintJob>{with(ReprintKind::invoice, invoicePayload(), "lines/0/price", json("null"))};
        // It takes two patches to make this line unreadable: the description becomes a single
        // blank and the code an empty text. It is the second line, so checking only the first
        // would let it through.
        QTest::newRow("invoice line neither described nor coded") << QList<ReprintJob>{
            with(ReprintKind::invoice, patched(invoicePayload(), QStringLiteral("lines/1/description"), json("\" \"")),
                 "lines/1/ean", json("\"\""))};
        QTest::newRow("invoice without lines")
            << QList<ReprintJob>{with(ReprintKind::invoice, invoicePayload(), "lines", json("[]"))};
        QTest::newRow("lines not a list")
            << QList<ReprintJob>{with(ReprintKind::giftInvoice, giftInvoicePayload(), "lines", json("{}"))};
        // Present but blank is refused, yet a gift note with no giftNoteNo at all prints under its
        // invoice number in namesEachCopy. The check must therefore tell a missing key from an
        // empty one.
        QTest::newRow("gift note number present but blank") << QList<ReprintJob>{
            with(ReprintKind::giftInvoice, giftInvoicePayload(), "header/giftNoteNo", json("\" \""))};
        QTest::newRow("shift close with a blank end") << QList<ReprintJob>{
            with(ReprintKind::shiftClose, shiftClosePayload(), "header/endDateTime", json("\"\""))};
        // The null removes the whole sales entry, so this is a missing section and not an empty
        // one.
        QTest::newRow("shift close without sales")
            << QList<ReprintJob>{with(ReprintKind::shiftClose, shiftClosePayload(), "sales", json("null"))};
        // The damaged row is the second one, which shows that the check goes past the first row of
        // the list.
        QTest::newRow("shift close reconciliation row without a difference") << QList<ReprintJob>{
            with(ReprintKind::shiftClose, shiftClosePayload(), "reconciliation/1/difference", json("null"))};
        QTest::newRow("payout amount abc")
            << QList<ReprintJob>{with(ReprintKind::payout, payoutPayload(), "header/amount", json("\"abc\""))};
        // The quantity is present here as the text "x", so what is refused is text that does not
        // read as a number.
        QTest::newRow("transfer line without a quantity")
            << QList<ReprintJob>{with(ReprintKind::ibt, ibtPayload(), "lines/0/quantity", json("\"x\""))};
        // The format is the only thing wrong: this payload prints as a slip in
        // routesThePaymentDocuments. A4 is open to the same kind when it carries the receipt
        // payload, so the rule depends on the payload's shape as well as on the kind.
        QTest::newRow("debtor slip in a4") << QList<ReprintJob>{
            reprintJob(ReprintKind::debtorPayment, debtorSlipPayload(), 1, true, ReprintFormat::a4)};
        QTest::newRow("debtor slip opening balance missing") << QList<ReprintJob>{
            with(ReprintKind::debtorPayment, debtorSlipPayload(), "header/openingBalance", json("null"))};
        QTest::newRow("debtor slip allocation not a number") << QList<ReprintJob>{
            with(ReprintKind::debtorPayment, debtorSlipPayload(), "allocations/1/amountAllocated", json("\"two\""))};
        QTest::newRow("lay-by payment number present but blank") << QList<ReprintJob>{
            with(ReprintKind::laybyPayment, laybyPaymentPayload(), "header/paymentNo", json("\"\""))};
        // Like "inf", the text "nan" can pass a plain conversion to a double, so it needs the
        // finite check.
        QTest::newRow("lay-by payment balance not a number") << QList<ReprintJob>{
            with(ReprintKind::laybyPayment, laybyPaymentPayload(), "header/remainingBalance", json("\"nan\""))};
    }

    void refusesUnreadableJobsBeforePrinting()
    {
        QFETCH(QList<ReprintJob>, jobs);
        const auto recording = service();
        NativePdfReprintPrinter printer(recording);
        // A printer that exists is named, so the refusal cannot come from the choice of printer.
        QCOMPARE(reprintOutcome(printer.printJobs(jobs, english(), slipPrinter)), QStringLiteral("invalidPayload"));
        QCOMPARE(recording->jobs.size(), 0);
        // The printer list is not asked for either, which places the checks before the printer is
        // looked up and not merely before the first print.
        QCOMPARE(recording->listCalls, 0);
    }

    // Each copy is its own job on the slip printer, named after the copy mark, the number and the copy.
    void namesEachCopy_data()
    {
        QTest::addColumn<ReprintJob>("job");
        QTest::addColumn<bool>("inSpanish");
        QTest::addColumn<QStringList>("names");
        // Copies count from 1, and five is the highest count a row prints; six is refused above. A
        // name is built as mark, number, copy, so the third is "COPY 1001 3".
        QTest::newRow("five copies") << invoiceJob("1001", 5) << false
                                     << QStringList{"COPY 1001 1", "COPY 1001 2", "COPY 1001 3", "COPY 1001 4",
                                                    "COPY 1001 5"};
        QTest::newRow("copies in Spanish")
            << invoiceJob("1001", 2) << true << QStringList{"COPIA 1001 1", "COPIA 1001 2"};
        // With isCopy false the receipt title takes the place of the copy mark, while the copy
        // number is still appended.
        QTest::newRow("a first print") << invoiceJob("1001", 1, false) << false
                                       << QStringList{"Payment Receipt 1001 1"};
        QTest::newRow("a first print in Spanish")
            << invoiceJob("1001", 1, false) << true << QStringList{"Recibo de pago 1001 1"};
        // The whole header is replaced, so no lower-case key of the fixture is left to be found
        // instead. The total is a JSON number and the VAT is text, so both accepted forms of an
        // amount are read in one row.
        ReprintPayload camel = invoicePayload();
        camel["header"] = json(R"({"InvoiceNo": "1002", "TotalAT": 299.70, "VAT": "39.09", "Date": "2026-12-14"})");
        QTest::newRow("keys in any case")
            << reprintJob(ReprintKind::invoice, camel) << false << QStringList{"COPY 1002 1"};
        // With its own number erased the gift note falls back to the invoice number. That number
        // is set as a JSON integer, so the document number must also be readable when it is not
        // text.
        ReprintPayload gift = giftInvoicePayload();
        gift["header"].erase("giftNoteNo");
        gift["header"]["invoiceNo"] = 1001;
        QTest::newRow("a gift note without its own number")
            << reprintJob(ReprintKind::giftInvoice, gift) << false << QStringList{"COPY 1001 1"};
        // The same amount "abc" refuses an invoice in the table above. Here it must be ignored, so
        // the payment check may not be shared blindly between the two kinds.
        ReprintPayload giftPaidBadly = giftInvoicePayload();
        giftPaidBadly["payments"] = json(R"([{"amount": "abc"}])");
        QTest::newRow("a gift note's payments are not read")
            << reprintJob(ReprintKind::giftInvoice, giftPaidBadly) << false << QStringList{"COPY GNJHB1Z001001 1"};
        QTest::newRow("a payout") << reprintJob(ReprintKind::payout, payoutPayload(), 2) << false
                                  << QStringList{"COPY PORB000031 1", "COPY PORB000031 2"};
        QTest::newRow("a shift close") << reprintJob(ReprintKind::shiftClose, shiftClosePayload()) << false
                                       << QStringList{"COPY 7 1"};
        // Spanish labels with isCopy false, to show that the title is translated for a transfer as
        // it is for an invoice.
        QTest::newRow("a transfer") << reprintJob(ReprintKind::ibt, ibtPayload(), 1, false) << true
                                    << QStringList{"Recibo de pago IBTRB000012 1"};
    }

    void namesEachCopy()
    {
        QFETCH(ReprintJob, job);
        QFETCH(bool, inSpanish);
        QFETCH(QStringList, names);
        const auto recording = service();
        NativePdfReprintPrinter printer(recording);
        QCOMPARE(reprintOutcome(printer.printJobs({job}, inSpanish ? spanish() : english(), slipPrinter)),
                 QStringLiteral("ok"));
        QCOMPARE(recording->jobNames(), names);
        // Runs over each recorded copy. The name comparison above has already fixed how many there
        // are, so the loop cannot pass by being empty.
        for (const RecordingPrintService::Job& printed : recording->jobs) {
            QCOMPARE(printed.route, RecordingPrintService::Job::Route::direct);
            QCOMPARE(printed.printerName, slipPrinter);
            // The copies must match the first byte for byte, so nothing that differs between
            // copies, such as the copy number, may enter the document; it belongs in the job name
            // only.
            QCOMPARE(printed.bytes, recording->jobs.front().bytes);
            QVERIFY(printed.bytes.startsWith("%PDF"));
            // Both bounds are exclusive, in millimetres. They leave room for the exact roll width
            // but rule out an A4 page, which is 210 wide.
            QVERIFY(printed.format.widthMm > 70 && printed.format.widthMm < 80);
        }
    }

    // Only the receipt title is set, and the job is a copy by default. The missing "copy" label
    // then yields its own key, so the name starts with lower-case "copy" and the job still prints.
    void aLabelMapWithoutTheCopyMarkNamesTheJobByTheKey()
    {
        ReprintLabels labels;
        labels.set(QStringLiteral("paymentReceipt"), QStringLiteral("Payment Receipt"));
        const auto recording = service();
        NativePdfReprintPrinter printer(recording);
        QCOMPARE(reprintOutcome(printer.printJobs({invoiceJob("1001")}, labels, slipPrinter)), QStringLiteral("ok"));
        QCOMPARE(recording->jobNames(), QStringList{QStringLiteral("copy 1001 1")});
    }

    // A copy that does not print ends the call: earlier copies stay printed, later ones and later
    // jobs are not sent.
    void stopsAtTheFirstCopyThatDoesNotPrint()
    {
        const auto recording = service();
        // The blank in " 2" makes the test look at the copy number alone. "COPY 1001 2" is
        // answered false, while a document number that ends in 2, as in "COPY 1002 1", does not
        // match.
        recording->answer = [](const RecordingPrintService::Job& job) {
            return !job.jobName.endsWith(QLatin1String(" 2"));
        };
        NativePdfReprintPrinter printer(recording);
        QCOMPARE(
            reprintOutcome(printer.printJobs({invoiceJob("1001", 3), invoiceJob("1002", 1)}, english(), slipPrinter)),
            QStringLiteral("printing"));
        // The failed copy is in the record because it was sent and then answered false. Copy 3 and
        // invoice 1002 are absent: the first false ended both the loop over copies and the loop
        // over jobs.
        QCOMPARE(recording->jobNames(), (QStringList{QStringLiteral("COPY 1001 1"), QStringLiteral("COPY 1001 2")}));
    }

    // Without a printer name the payload's hint names the printer (any letter case, on both sides);
    // a named printer that is not there is a failure, never another printer.
    void choosesThePrinter_data()
    {
        QTest::addColumn<std::optional<QString>>("printerName");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("printedOn");
        // The blanks around the name and its lower case are deliberate: the match trims and
        // ignores case, and the job is sent under the name as the service lists it.
        QTest::newRow("the caller's printer over the hint") << std::optional<QString>(QStringLiteral(" slipprinter "))
                                                            << QStringLiteral("SlipMaster 80") << slipPrinter;
        // A name of blanks counts as no name at all; if it were looked up as given, it would match
        // no printer and the call would fail.
        QTest::newRow("the hint under a blank name")
            << std::optional<QString>(QStringLiteral("  ")) << QStringLiteral("slipmaster 80")
            << QStringLiteral("SlipMaster 80");
        QTest::newRow("the hint without a name")
            << std::optional<QString>() << QStringLiteral("SLIPMASTER 80") << QStringLiteral("SlipMaster 80");
        QTest::newRow("neither: the default printer")
            << std::optional<QString>() << QString() << QStringLiteral("Office A4");
        // An empty printedOn marks the row that has to fail. The default printer is available, but
        // a hint that matches nothing must not fall back to it.
        QTest::newRow("a hint that names no printer")
            << std::optional<QString>() << QStringLiteral("Kitchen") << QString();
    }

    void choosesThePrinter()
    {
        QFETCH(std::optional<QString>, printerName);
        QFETCH(QString, hint);
        QFETCH(QString, printedOn);
        ReprintPayload payload = payoutPayload();
        // The hint is a top-level entry of the payload, not part of its header. For an empty hint
        // no key is added, so those rows do not test a blank hint.
        if (!hint.isEmpty()) payload["PrinterNameContains"] = hint.toStdString();
        const auto recording = service();
        NativePdfReprintPrinter printer(recording);
        const QString outcome =
            reprintOutcome(printer.printJobs({reprintJob(ReprintKind::payout, payload)}, english(), printerName));
        // A printer that cannot be found is reported as a print failure and not as a bad payload.
        // The return is needed because no job was recorded, and the checks below read jobs[0].
        if (printedOn.isEmpty()) {
            QCOMPARE(outcome, QStringLiteral("printing"));
            QCOMPARE(recording->jobs.size(), 0);
            return;
        }
        QCOMPARE(outcome, QStringLiteral("ok"));
        QCOMPARE(recording->jobs.size(), 1);
        QCOMPARE(recording->jobs[0].printerName, printedOn);
    }

    // A render failure of an adapter (a transfer's line count that does not match) stops the call
    // before the first print, even of an earlier job that rendered.
    void aJobThatCannotBeRenderedPrintsNothing()
    {
        ReprintPayload transfer = ibtPayload();
        // Only the stated count changes; the transfer's lines stay as they are. The job therefore
        // passes as readable fields and fails on the disagreement between the two.
        transfer["header"]["lineCount"] = 3;
        const auto recording = service();
        NativePdfReprintPrinter printer(recording);
        // The good invoice comes first, so a record of zero jobs shows that all documents are
        // rendered before the first is sent.
        QCOMPARE(reprintOutcome(printer.printJobs({invoiceJob("1001"), reprintJob(ReprintKind::ibt, transfer)},
                                                  english(), slipPrinter)),
                 QStringLiteral("invalidPayload"));
        QCOMPARE(recording->jobs.size(), 0);
    }

    // A failure of the printing service itself is a print failure.
    void aFailingPrintServiceIsAPrintFailure()
    {
        const auto recording = service();
        // A plain runtime_error, not the printer's own exception type, so the outcome shows that a
        // foreign exception is turned into the printing failure and does not escape the call.
        recording->printFailure = std::make_exception_ptr(std::runtime_error("spooler gone"));
        NativePdfReprintPrinter printer(recording);
        QCOMPARE(reprintOutcome(printer.printJobs({invoiceJob("1001")}, english(), slipPrinter)),
                 QStringLiteral("printing"));
    }

    // Debtor receipts (without a header) go to their own document in either format, named after the
    // number that document gives them; payment slips go to the payment slip.
    void routesThePaymentDocuments_data()
    {
        QTest::addColumn<ReprintJob>("job");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("throughTheDialog");
        QTest::newRow("a debtor receipt on A4")
            << reprintJob(ReprintKind::debtorPayment, debtorReceiptPayload(), 1, true, ReprintFormat::a4)
            << "COPY DPRB000009 1" << true;
        // Two copies are sent and the check reads the last recorded name, hence the 2 at its end.
        QTest::newRow("a debtor receipt on the roll")
            << reprintJob(ReprintKind::debtorPayment, debtorReceiptPayload(), 2, false)
            << "Payment Receipt DPRB000009 2" << false;
        // The number is set to JSON null, not removed. The receipt then takes a number made of DP,
        // the customer number and its posting time.
        ReprintPayload unnumbered = debtorReceiptPayload();
        unnumbered["paymentNumber"] = nullptr;
        // The trailing Z fixes the moment in UTC, so the expected number does not depend on the
        // zone of the machine running the test. The result is 1797237000000 milliseconds, giving
        // "COPY DP-C0002-1797237000000 1".
        const qint64 posted =
            QDateTime::fromString(QStringLiteral("2026-12-14T08:30:00Z"), Qt::ISODate).toMSecsSinceEpoch();
        QTest::newRow("a debtor receipt without its number")
            << reprintJob(ReprintKind::debtorPayment, unnumbered, 1, true, ReprintFormat::a4)
            << QStringLiteral("COPY DP-C0002-%1 1").arg(posted) << true;
        QTest::newRow("a debtor payment slip")
            << reprintJob(ReprintKind::debtorPayment, debtorSlipPayload()) << "COPY DPRB000010 1" << false;
        QTest::newRow("a lay-by payment slip") << reprintJob(ReprintKind::laybyPayment, laybyPaymentPayload(), 1, false)
                                               << "Payment Receipt LBPRB000005 1" << false;
    }

    void routesThePaymentDocuments()
    {
        QFETCH(ReprintJob, job);
        QFETCH(QString, name);
        QFETCH(bool, throughTheDialog);
        const auto recording = service();
        NativePdfReprintPrinter printer(recording);
        QCOMPARE(reprintOutcome(printer.printJobs({job}, english(), slipPrinter)), QStringLiteral("ok"));
        QCOMPARE(recording->jobNames().last(), name);
        const RecordingPrintService::Job& printed = recording->jobs.last();
        QCOMPARE(printed.route, throughTheDialog ? RecordingPrintService::Job::Route::dialog
                                                 : RecordingPrintService::Job::Route::direct);
        // slipPrinter is passed in each row, so the empty name shows that an A4 receipt leaves the
        // configured printer out and lets the dialog choose.
        QCOMPARE(printed.printerName, throughTheDialog ? QString() : slipPrinter);
        QVERIFY(printed.bytes.startsWith("%PDF"));
    }

    // A debtor receipt that cannot be read is refused before anything prints.
    void refusesAnUnreadableDebtorReceipt()
    {
        ReprintPayload receipt = debtorReceiptPayload();
        // Zero is a valid number but not a valid customer, so being readable as a number is not
        // enough for this field. The invoice ahead of it must not print either.
        receipt["customerId"] = 0;
        const auto recording = service();
        NativePdfReprintPrinter printer(recording);
        QCOMPARE(reprintOutcome(printer.printJobs({invoiceJob("1001"), reprintJob(ReprintKind::debtorPayment, receipt)},
                                                  english(), slipPrinter)),
                 QStringLiteral("invalidPayload"));
        QCOMPARE(recording->jobs.size(), 0);
    }

    // The A4 job opens the dialog with the document's own page, whatever printer is configured, and a
    // cancelled dialog answers false.
    void theA4PrintJobGoesThroughTheDialog_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("printed") << true;
        QTest::newRow("cancelled") << false;
    }

    void theA4PrintJobGoesThroughTheDialog()
    {
        QFETCH(bool, confirmed);
        const auto recording = service();
        // The lambda copies the flag, so it does not depend on a local variable when the service
        // calls it.
        recording->answer = [confirmed](const RecordingPrintService::Job&) { return confirmed; };
        const PageFormat a4 = PageFormat::millimetres(210, 297);
        // The request names slipPrinter although the job must not use it: the route has to be the
        // dialog, and the page the A4 passed in.
        const bool printed = await(nativeA4DebtorReceiptPrintJob(
            recording, SlipPrintRequest{QByteArray("%PDF-1.4"), QStringLiteral("COPY DP-1 1"), a4, slipPrinter}));
        QCOMPARE(printed, confirmed);
        QCOMPARE(recording->jobs.size(), 1);
        QCOMPARE(recording->jobs[0].route, RecordingPrintService::Job::Route::dialog);
        QCOMPARE(recording->jobs[0].jobName, QStringLiteral("COPY DP-1 1"));
        QCOMPARE(recording->jobs[0].format, a4);
        // The configured printer is not even looked up, so an A4 print does not depend on that
        // printer being present.
        QCOMPARE(recording->listCalls, 0);
    }

    // The checks' readers: keys in any case, numbers as numbers or numeric text.
    void readsFoldedMapsRowsAndNumbers()
    {
        namespace reader = native_pdf_reprint_printer;
        // Folding is one level deep: "TOTALAT" becomes "totalat" but "Inner" keeps its capital. A
        // nested map has to be passed through map() itself before its keys are looked up in lower
        // case.
        const ReprintPayload object = json(R"({"InvoiceNo": "A", "TOTALAT": {"Inner": 1}})");
        QCOMPARE(reader::map(&object).dump(), std::string(R"({"invoiceno":"A","totalat":{"Inner":1}})"));
        // A missing list and a JSON null both read as no rows. A caller that needs at least one
        // row, as an invoice does, has to check that itself.
        QCOMPARE(reader::rows(nullptr).size(), 0);
        const ReprintPayload nullValue;
        QCOMPARE(reader::rows(&nullValue).size(), 0);
        // Each row is folded like a map, so callers can ask for "amount" directly.
        const ReprintPayload list = json(R"([{"Amount": 1}])");
        QCOMPARE(reader::rows(&list)[0].dump(), std::string(R"({"amount":1})"));
        const ReprintPayload text = json("\" 12.5 \"");
        QCOMPARE(reader::number(&text), 12.5);
        const ReprintPayload seven = json("7");
        QCOMPARE(reader::number(&seven), 7.0);
        // True only for a ReprintException that carries invalidPayload. No exception, or another
        // failure value, gives false, and an exception of another type leaves the lambda and fails
        // the test.
        const auto refused = [](const std::function<void()>& read) {
            try {
                read();
            } catch (const ReprintException& e) {
                return e.failure() == ReprintFailure::invalidPayload;
            }
            return false;
        };
        // The JSON true must not pass as 1, and an empty text must not pass as 0; either would
        // print a wrong amount instead of refusing the document.
        for (const char* bad : {"null", "\"\"", "\"abc\"", "\"inf\"", "\"nan\"", "true", "[]"}) {
            const ReprintPayload value = json(bad);
            QVERIFY2(refused([&value] { reader::number(&value); }), bad);
        }
        // A missing number is refused, whereas a missing list just above is read as empty.
        QVERIFY(refused([] { reader::number(nullptr); }));
        // A list whose element is not a map is refused as a whole; the element is not skipped.
        const ReprintPayload numbers = json("[1]");
        QVERIFY(refused([&numbers] { reader::rows(&numbers); }));
        const ReprintPayload word = json("\"x\"");
        QVERIFY(refused([&word] { reader::map(&word); }));
    }
};

// The test class is declared in this source file, so the generated moc file is included right
// after for its slots to be known to Qt.
QTEST_MAIN(TestReprintPrinter)
#include "tst_reprint_printer.moc"
