/*
 * Checks payout and shift-close slips from their data to the print job. The builder turns a
 * document into PDF bytes, whose text, fonts, page size and margins are read back; the printer
 * sends its slips to a recording print service, whose jobs are then inspected. The sample
 * documents are made afresh on each call, so a test can change its copy freely. Caption and value
 * are compared through showsPair, which ignores the width of the gap between them. The time zone
 * is fixed before the first test, because the expected end time depends on it.
 */
#include "core/printing/pdf_inspection.h"
#include "core/printing/roll_edges.h"
#include "support/doubles/recording_print_service.h"
#include "features/shift/data/slips/native_pdf_shift_slip_printer.h"
#include "features/shift/data/slips/shift_slip_pdf_builder.h"
#include "l10n/app_localizations.h"
#include "support/await.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPdfDocument>
#include <QtTest>

#include <ctime>
#include <memory>

using namespace valtora;
using valtora::test::PdfInspection;
using Job = RecordingPrintService::Job;

namespace {

ShiftSlipLabels english()
{
    return shiftSlipLabels(AppLocalizationsEn());
}

ShiftSlipLabels spanish()
{
    return shiftSlipLabels(AppLocalizationsEs());
}

// Reference and supplier are padded with spaces and the time has seconds, so the tests can see
// that the slip trims the first two and prints the time to the minute.
PayoutSlipDocument payoutSlip(const ShiftSlipLabels& labels)
{
    PayoutSlipDocument document;
    document.payout = LocalPayout{QStringLiteral("POTHM2Z-000007"), Decimal::fromInt(150), PayoutType::purchase};
    document.shift.shiftNo = QStringLiteral("SFTHM2Z-000031");
    document.shift.branchName = QStringLiteral("Harbour Mall");
    document.terminal.terminalNo = 2;
    document.employee.displayName = QStringLiteral("Maria Lopez");
    document.reference = QStringLiteral("  INV-5521  ");
    document.supplier = QStringLiteral(" Island Cleaning Ltd ");
    document.printedAt = QDateTime(QDate(2025, 2, 3), QTime(9, 5, 42));
    document.labels = labels;
    return document;
}

// Mixes the forms the slip has to cope with: amounts as numbers and as text, a time with and
// without a UTC mark, a print time that is no date, a tender without a difference, a row that is
// not an object, and an empty job name. Several tests depend on these very values, so a change
// here has to be carried into their expectations.
QJsonObject shiftClosePayload()
{
    return QJsonDocument::fromJson(R"json({
        "header": {"shiftNo": "SFTHM2Z-000031", "branchName": "Harbour Mall", "terminalNo": 2,
                   "cashier": " Maria Lopez ", "startDateTime": "2025-02-03T08:00:00",
                   "endDateTime": "2025-02-03T17:45:00Z", "printTime": "not a date"},
        "sales": {"totalSales": 15230.5, "nonDebtorSales": "14000", "debtorSales": 1230.5, "cashSales": 8000,
                  "totalReturns": 0, "vatReceived": "1986.59"},
        "reconciliation": [
            {"label": "cash", "expected": 8000, "actual": 7990.5, "difference": -9.5},
            {"label": "CREDIT NOTE", "expected": 300, "actual": 300, "difference": 0},
            {"label": "Gift card", "expected": 50, "actual": 50},
            "not a row"
        ],
        "generalInfo": {"totalDiscounts": 120, "totalPayouts": "150", "totalPayoutCount": 12,
                        "laybyPayments": "12.5", "ibtOut": 1, "transactionCount": 87, "itemsSold": 140},
        "paymentBreakdown": [{"paytype": "Card", "amount": 6000},
                             {"paytype": "Banking total (cash+cheque-payout)", "amount": 7840.5}],
        "jobname": "",
        "printernamecontains": "  slip  "
    })json")
        .object();
}

// Walks objects and arrays and changes names only: "shiftNo" becomes "SHIFTNO", while a value such
// as "cash" keeps its case.
QJsonValue upperCaseKeys(const QJsonValue& value)
{
    if (value.isObject()) {
        QJsonObject upper;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            upper.insert(it.key().toUpper(), upperCaseKeys(*it));
        return upper;
    }
    if (value.isArray()) {
        QJsonArray upper;
        for (const QJsonValue& item : value.toArray())
            upper.append(upperCaseKeys(item));
        return upper;
    }
    return value;
}

// Collapses the spaces of each line and then checks both ends, so "Amount" followed by a wide gap
// and "150.00" is a match. Checking the end as well matters for captions that begin alike: looking
// for "Payout" with "150.00" passes over the line "Payout count 12".
bool showsPair(const QString& text, const QString& label, const QString& value)
{
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString flat = line.simplified();
        if (flat.startsWith(label + QLatin1Char(' ')) && flat.endsWith(QLatin1Char(' ') + value)) return true;
    }
    return false;
}

} // namespace

// Label and value must be string literals, because QStringLiteral is applied to them. On failure
// the whole slip text is printed, and QVERIFY2 returns from the function it stands in, so use this
// directly in a test method.
#define QVERIFY_PAIR(text, label, value)                                                                               \
    QVERIFY2(                                                                                                          \
        showsPair(text, QStringLiteral(label), QStringLiteral(value)),                                                 \
        qPrintable(                                                                                                    \
            QStringLiteral("no pair \"%1 ... %2\" in:\n%3").arg(QStringLiteral(label), QStringLiteral(value), text)))

class TestShiftSlips : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone away from UTC, so that a UTC end time visibly becomes local time.
        qputenv("TZ", "Indian/Mauritius");
        // The C library may hold on to the zone it read earlier; this makes it read TZ again.
        tzset();
    }

    void payoutSlip()
    {
        // The leading :: is needed, since inside the class the test method of the same name hides
        // the helper function.
        const ShiftSlipPdf slip = ShiftSlipPdfBuilder::buildPayout(::payoutSlip(english()));
        QCOMPARE(slip.format, PageFormat::roll(76, 150, 2));
        const QString text = PdfInspection::text(slip.bytes);
        QVERIFY(text.contains(QLatin1String("Harbour Mall")));
        QVERIFY(text.contains(QLatin1String("PAYOUT SLIP")));
        QVERIFY_PAIR(text, "Payout number", "POTHM2Z-000007");
        QVERIFY_PAIR(text, "Shift number", "SFTHM2Z-000031");
        QVERIFY_PAIR(text, "Terminal number", "2");
        QVERIFY_PAIR(text, "Cashier", "Maria Lopez");
        // The document's time is 09:05:42; the seconds are dropped.
        QVERIFY_PAIR(text, "Printed", "2025-02-03 09:05");
        QVERIFY_PAIR(text, "Type", "Purchase");
        QVERIFY_PAIR(text, "Amount", "150.00");
        QVERIFY_PAIR(text, "Reference", "INV-5521");
        QVERIFY_PAIR(text, "Supplier / reason", "Island Cleaning Ltd");

        const auto info = PdfInspection::info(slip.bytes);
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("POTHM2Z-000007"));
        QCOMPARE(info.value(QStringLiteral("Author")), QStringLiteral("Valtora Point of Sale"));
        const auto sizes = PdfInspection::pageSizes(slip.bytes);
        QCOMPARE(sizes.size(), 1);
        // The roll's size in points, at 72 to the inch: 76 / 25.4 * 72 is 215.433 and 150 / 25.4 *
        // 72 is 425.197. The tolerance leaves room for rounding in the PDF.
        QVERIFY(qAbs(sizes.first().width() - 215.433) < 0.6 && qAbs(sizes.first().height() - 425.197) < 0.6);
        // With its fonts embedded, the slip looks the same on a machine that has not installed
        // them.
        for (const auto& font : PdfInspection::fonts(slip.bytes))
            QVERIFY2(font.embedded, qPrintable(font.name));
    }

    // The type is switched to expense so that the caption of the other payout type is covered too.
    // The amount keeps its decimal point in Spanish.
    void payoutSlipInSpanish()
    {
        PayoutSlipDocument document = ::payoutSlip(spanish());
        document.payout.type = PayoutType::expense;
        const QString text = PdfInspection::text(ShiftSlipPdfBuilder::buildPayout(document).bytes);
        QVERIFY(text.contains(QLatin1String("COMPROBANTE DE PAGO")));
        QVERIFY_PAIR(text, "Número de pago", "POTHM2Z-000007");
        QVERIFY_PAIR(text, "Tipo", "Gasto");
        QVERIFY_PAIR(text, "Importe", "150.00");
        QVERIFY_PAIR(text, "Proveedor / motivo", "Island Cleaning Ltd");
    }

    void shiftCloseSlip()
    {
        const ShiftSlipPdf slip = ShiftSlipPdfBuilder::buildShiftClose({shiftClosePayload(), english(), 1});
        QCOMPARE(slip.format, (PageFormat{76, 297, 2, 0, 2, 0}));
        const QString text = PdfInspection::text(slip.bytes);
        QVERIFY(text.contains(QLatin1String("SHIFT CLOSE")));
        QVERIFY_PAIR(text, "Shift number", "SFTHM2Z-000031");
        QVERIFY_PAIR(text, "Terminal number", "2");
        QVERIFY_PAIR(text, "Cashier", "Maria Lopez");
        // The start time carries no zone, so it is taken as local and printed unchanged, unlike
        // the end time below.
        QVERIFY_PAIR(text, "Started", "2025-02-03 08:00");
        // 17:45 UTC is 21:45 in Mauritius.
        QVERIFY_PAIR(text, "Ended", "2025-02-03 21:45");
        // A time that cannot be read is printed as it came instead of being dropped.
        QVERIFY_PAIR(text, "Printed", "not a date");
        QVERIFY(text.contains(QLatin1String("Sales summary")));
        QVERIFY_PAIR(text, "Total sales", "15230.50");
        // Sent as the text "14000", yet printed with two decimals like the numbers around it.
        QVERIFY_PAIR(text, "Non-debtor sales", "14000.00");
        QVERIFY_PAIR(text, "Returns", "0.00");
        QVERIFY_PAIR(text, "VAT received", "1986.59");
        QVERIFY(text.contains(QLatin1String("Reconciliation")));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Expected\\s+Actual\\s+Difference"))));
        // The tender arrives as "cash" and prints under its own caption. The amounts are shown as
        // sent, with two decimals, and the difference of 7990.5 - 8000 keeps its minus sign.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Cash\\s+8000.00\\s+7990.50\\s+-9.50"))));
        // The ERP's "CREDIT NOTE" still finds its caption, so the match does not depend on case.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Credit note\\s+300.00\\s+300.00\\s+0.00"))));
        // A tender the slip does not know prints as the ERP named it; a missing amount is an empty cell.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Gift card\\s+50.00\\s+50.00\\s*\\n"))));
        QVERIFY(text.contains(QLatin1String("Other activity")));
        QVERIFY_PAIR(text, "Discounts", "120.00");
        QVERIFY_PAIR(text, "Payout", "150.00");
        // Counts print as whole numbers, without the two decimals that amounts get.
        QVERIFY_PAIR(text, "Payout count", "12");
        QVERIFY_PAIR(text, "Lay-by payments", "12.50");
        QVERIFY_PAIR(text, "Transfers out", "1");
        QVERIFY_PAIR(text, "Items sold", "140");
        // The payload has no such figure, and the slip then leaves out the caption too instead of
        // printing a zero.
        QVERIFY(!text.contains(QLatin1String("Vouchers sold")));
        QVERIFY(text.contains(QLatin1String("Payment breakdown")));
        QVERIFY_PAIR(text, "Card", "6000.00");
        // The long caption wraps within its half of the line.
        QVERIFY(text.contains(
            QRegularExpression(QStringLiteral("Banking total \\(cash \\+\\s+7840.50\\s*\\n\\s*cheque - payouts\\)"))));
        // The title in the PDF's properties is the shift number from the header.
        QCOMPARE(PdfInspection::info(slip.bytes).value(QStringLiteral("Title")), QStringLiteral("SFTHM2Z-000031"));
    }

    void payoutSlipKeepsClearOfTheRollsEdges()
    {
        // The result names the text that comes too close to an edge, so it doubles as the failure
        // message; empty means there is none.
        const QString past = test::textPastTheRollsEdges(ShiftSlipPdfBuilder::buildPayout(::payoutSlip(english())).bytes, 2);
        QVERIFY2(past.isEmpty(), qPrintable(past));
    }

    // Every text of the shift-close slip, the right-aligned amounts and "Difference" included,
    // stays 2 mm clear of the roll's right edge, as the captions are of its left edge.
    void shiftCloseSlipKeepsClearOfTheRollsEdges()
    {
        const ShiftSlipPdf slip = ShiftSlipPdfBuilder::buildShiftClose({shiftClosePayload(), english(), 1});
        // Written before the checks, so the picture is there to look at when one of them fails.
        PdfInspection::renderPng(slip.bytes, PdfInspection::artefactFolder(QStringLiteral("documents")) +
                                                 QStringLiteral("/shift_close_edges.png"));
        // The document reads from this buffer, so the buffer is declared first and thereby
        // destroyed last.
        QBuffer bytes;
        bytes.setData(slip.bytes);
        QVERIFY(bytes.open(QIODevice::ReadOnly));
        QPdfDocument document;
        document.load(&bytes);
        QCOMPARE(document.status(), QPdfDocument::Status::Ready);
        // 2 mm is about 5.67 points. With the half point allowed below, text on a page 215.43
        // points wide has to lie between about 5.17 and 210.26.
        const qreal margin = 2 * PageFormat::pointsPerMillimetre;
        for (int page = 0; page < document.pageCount(); ++page) {
            const qreal edge = document.pagePointSize(page).width();
            // One rectangle around the whole page's text, so a single line that sticks out is
            // enough to fail the check.
            const QRectF text = document.getAllText(page).boundingRectangle();
            QVERIFY(!text.isEmpty());
            QVERIFY2(text.left() >= margin - 0.5, qPrintable(QStringLiteral("text starts at %1 pt").arg(text.left())));
            QVERIFY2(text.right() <= edge - margin + 0.5,
                     qPrintable(QStringLiteral("text ends at %1 pt of %2").arg(text.right()).arg(edge)));
        }
    }

    // The terminal's own count of card refunds paid out by releases, which the ERP's slip data cannot
    // hold, prints in a section of its own; a slip without it has none.
    void shiftCloseSlipCountsCardRefundsPaidOut_data()
    {
        QTest::addColumn<bool>("spanishSlip");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("countCaption");
        QTest::addColumn<QString>("amountCaption");
        QTest::newRow("English") << false << "Card refunds paid out" << "Refunds" << "Amount";
        QTest::newRow("Spanish") << true << "Reembolsos con tarjeta pagados" << "Reembolsos" << "Importe";
    }

    // Builds the same document twice, first without the count and then with it, so the caption is
    // shown to depend on the count alone.
    void shiftCloseSlipCountsCardRefundsPaidOut()
    {
        QFETCH(bool, spanishSlip);
        QFETCH(QString, caption);
        QFETCH(QString, countCaption);
        QFETCH(QString, amountCaption);
        const ShiftSlipLabels labels = spanishSlip ? spanish() : english();
        ShiftCloseSlipDocument document{shiftClosePayload(), labels, 1};
        QVERIFY(!PdfInspection::text(ShiftSlipPdfBuilder::buildShiftClose(document).bytes).contains(caption));
        document.cardRefundsPaidOut = PaidOutCardRefundTotals{2, Decimal::parse("909.97").value()};
        const QByteArray pdf = ShiftSlipPdfBuilder::buildShiftClose(document).bytes;
        const QString text = PdfInspection::text(pdf);
        // Searching starts at the caption, because lines higher up could match too: "Importe" or
        // "Amount" is a common caption, and "2" is also the terminal number.
        const QString section = text.mid(text.indexOf(caption));
        QVERIFY2(text.contains(caption), qPrintable(text));
        QVERIFY2(showsPair(section, countCaption, QStringLiteral("2")), qPrintable(section));
        QVERIFY2(showsPair(section, amountCaption, QStringLiteral("909.97")), qPrintable(section));
        PdfInspection::keep(pdf, PdfInspection::artefactFolder(QStringLiteral("documents")) +
                                     QStringLiteral("/shift-close-slip-paid-out-") +
                                     QLatin1String(spanishSlip ? "es" : "en"));
    }

    // Tenders the slip knows are translated, while "Gift card" stays as the ERP sent it in this
    // language too.
    void shiftCloseSlipInSpanish()
    {
        const QString text =
            PdfInspection::text(ShiftSlipPdfBuilder::buildShiftClose({shiftClosePayload(), spanish(), 1}).bytes);
        QVERIFY(text.contains(QLatin1String("CIERRE DE TURNO")));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Nota de crédito\\s+300.00"))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Efectivo\\s+8000.00"))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Gift card\\s+50.00"))));
        QVERIFY_PAIR(text, "Cantidad de pagos", "12");
        // The long caption wraps within its half of the line.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Total bancario \\(efectivo \\+\\s+7840.50"))));
    }

    // The ERP's field names are matched whatever their case, at each level of the payload. The
    // text is compared and not the bytes, since equal print is all that matters here.
    void upperCaseKeysPrintLikeCamelCase()
    {
        const QByteArray camel = ShiftSlipPdfBuilder::buildShiftClose({shiftClosePayload(), english(), 1}).bytes;
        const QByteArray upper =
            ShiftSlipPdfBuilder::buildShiftClose({upperCaseKeys(shiftClosePayload()).toObject(), english(), 1}).bytes;
        QCOMPARE(PdfInspection::text(upper), PdfInspection::text(camel));
    }

    // Shift number and end time are the two header fields tested as required. An empty key marks
    // the row that replaces the whole header.
    void headerWithoutShiftNumberOrEndCannotBeBuilt_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("blank shift number") << "shiftNo" << QJsonValue(QStringLiteral("  "));
        QTest::newRow("no end time") << "endDateTime" << QJsonValue(QJsonValue::Null);
        QTest::newRow("header not an object") << "" << QJsonValue();
    }

    void headerWithoutShiftNumberOrEndCannotBeBuilt()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject payload = shiftClosePayload();
        if (key.isEmpty()) {
            payload.insert(QStringLiteral("header"), QStringLiteral("SFT1"));
        } else {
            // toObject returns a copy, so the changed header has to be put back into the payload
            // to take effect.
            QJsonObject header = payload.value(QStringLiteral("header")).toObject();
            header.insert(key, value);
            payload.insert(QStringLiteral("header"), header);
        }
        // The builder refuses such a payload with the exception callers already handle for
        // printing, and gives no half-filled slip.
        QVERIFY_THROWS_EXCEPTION(ShiftSlipPrintingException,
                                 ShiftSlipPdfBuilder::buildShiftClose({payload, english(), 1}));
    }

    // A lost caption does not stop the slip: the key itself is printed in its place, so the value
    // still has a name beside it.
    void missingCaptionPrintsItsKey()
    {
        ShiftSlipLabels labels = english();
        labels.texts.remove(QStringLiteral("reference"));
        QCOMPARE(labels.text(QStringLiteral("reference")), QStringLiteral("reference"));
        const QString text = PdfInspection::text(ShiftSlipPdfBuilder::buildPayout(::payoutSlip(labels)).bytes);
        QVERIFY_PAIR(text, "reference", "INV-5521");
        // The full number of captions. Adding or removing one means changing this figure, which is
        // a reminder to supply it in the other language as well.
        QCOMPARE(english().texts.size(), 50);
    }

    // Each row gives one JSON value with its plain text and its text as an amount. Text that holds
    // a number is treated as that number, other text is only trimmed, and null gives an empty
    // string in both.
    void valueForms_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("amount");
        QTest::newRow("whole number") << QJsonValue(12) << "12"
                                      << "12.00";
        QTest::newRow("numeric text") << QJsonValue(QStringLiteral(" 12.5 ")) << "12.5"
                                      << "12.50";
        // The plain text keeps the three decimals. As an amount the half cent goes up to 2.35,
        // where rounding to even would give 2.34.
        QTest::newRow("half cent") << QJsonValue(2.345) << "2.345"
                                   << "2.35";
        QTest::newRow("other text") << QJsonValue(QStringLiteral(" n/a ")) << "n/a"
                                    << "n/a";
        QTest::newRow("none") << QJsonValue(QJsonValue::Null) << ""
                              << "";
    }

    void valueForms()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QFETCH(QString, amount);
        QCOMPARE(ShiftSlipPdfBuilder::valueText(value), text);
        QCOMPARE(ShiftSlipPdfBuilder::amountText(value), amount);
    }

    // The number of copies is held between 1 and 5, so a zero from the ERP still prints a slip and
    // a large number does not empty the roll.
    void shiftCloseCopiesAreSeparateJobs_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("jobs");
        QTest::newRow("0 prints one") << 0 << 1;
        QTest::newRow("3 prints three") << 3 << 3;
        QTest::newRow("9 prints five") << 9 << 5;
    }

    // The copies are sent as jobs of their own and not as a copy count on one job. The service is
    // shared with the printer, so the test can read the jobs afterwards.
    void shiftCloseCopiesAreSeparateJobs()
    {
        QFETCH(int, copies);
        QFETCH(int, jobs);
        auto service = std::make_shared<RecordingPrintService>();
        service->printers = {PrinterEntry{QStringLiteral("SLIP"), true, false}};
        NativePdfShiftSlipPrinter printer(makeSlipPrintJob(service));
        test::await(printer.printShiftClose({shiftClosePayload(), english(), copies}));
        QCOMPARE(service->jobs.size(), jobs);
        for (const Job& job : service->jobs) {
            // An empty job name from the ERP gives the shift's own.
            QCOMPARE(job.jobName, QStringLiteral("SHIFT CLOSE SFTHM2Z-000031"));
            // The payload asks for a printer whose name contains "  slip  ", padded and in lower
            // case, and SLIP still gets the job.
            QCOMPARE(job.printerName, QStringLiteral("SLIP"));
            QCOMPARE(job.format, (PageFormat{76, 297, 2, 0, 2, 0}));
            // The copies are identical down to the byte.
            QCOMPARE(job.bytes, service->jobs.first().bytes);
        }
    }

    void shiftCloseUsesTheErpsJobName()
    {
        auto service = std::make_shared<RecordingPrintService>();
        service->printers = {PrinterEntry{QStringLiteral("slip"), true, false}};
        NativePdfShiftSlipPrinter printer(makeSlipPrintJob(service));
        QJsonObject payload = shiftClosePayload();
        // The old key goes first; otherwise the payload would hold two names that differ only in
        // case, one of them empty.
        payload.remove(QStringLiteral("jobname"));
        payload.insert(QStringLiteral("JobName"), QStringLiteral("Close of shift 31"));
        test::await(printer.printShiftClose({payload, english(), 1}));
        QCOMPARE(service->jobNames(), QStringList{QStringLiteral("Close of shift 31")});
    }

    // Copies are sent one after another and the first refusal ends the run with an exception.
    // Copies already printed cannot be taken back, so a retry of the whole call prints them again.
    void aCopyThatDoesNotPrintFailsTheRestKeepsWhatPrinted()
    {
        auto service = std::make_shared<RecordingPrintService>();
        service->printers = {PrinterEntry{QStringLiteral("slip"), true, false}};
        int printed = 0;
        // The first call compares 1 < 2 and succeeds, the second compares 2 < 2 and is refused.
        service->answer = [&printed](const Job&) { return ++printed < 2; };
        NativePdfShiftSlipPrinter printer(makeSlipPrintJob(service));
        QVERIFY_THROWS_EXCEPTION(ShiftSlipPrintingException,
                                 test::await(printer.printShiftClose({shiftClosePayload(), english(), 4})));
        // The refused job is recorded as well, so two jobs mean that copies three and four were
        // never sent.
        QCOMPARE(service->jobs.size(), 2);
    }

    // A stored name is matched whatever its case. A missing, empty or blank one falls back to the
    // default printer, so a terminal that was never set up can still print.
    void payoutPrintsOnTheStoredSlipPrinter_data()
    {
        QTest::addColumn<QString>("stored"); // "-" for none
        QTest::addColumn<QString>("printer");
        QTest::newRow("stored name, other case") << "Slip-2"
                                                 << "slip-2";
        QTest::newRow("none stored: default printer") << "-"
                                                      << "Office";
        QTest::newRow("empty name: default printer") << ""
                                                     << "Office";
        QTest::newRow("blank name: default printer") << "   "
                                                     << "Office";
    }

    void payoutPrintsOnTheStoredSlipPrinter()
    {
        QFETCH(QString, stored);
        QFETCH(QString, printer);
        auto service = std::make_shared<RecordingPrintService>();
        // Office is the entry with the last flag set and is the one used as the default.
        service->printers = {PrinterEntry{QStringLiteral("slip-2"), true, false},
                             PrinterEntry{QStringLiteral("Office"), true, true}};
        const SlipPrinterLookup lookup = [stored](TerminalRegistration terminal) {
            // The inner lambda captures nothing and takes the terminal and name as parameters,
            // which the coroutine copies into its frame. Captures would belong to the temporary
            // lambda object, which is gone once the call returns.
            return [](TerminalRegistration asked, QString name) -> QCoro::Task<std::optional<QString>> {
                // Fails the test if the lookup is asked about any terminal but the one on the
                // payout document, number 2.
                if (asked.terminalNo != 2) throw std::logic_error("asked for another terminal");
                if (name == QLatin1String("-")) co_return std::nullopt;
                co_return name;
            }(terminal, stored);
        };
        NativePdfShiftSlipPrinter slipPrinter(makeSlipPrintJob(service), lookup);
        test::await(slipPrinter.printPayout(::payoutSlip(english())));
        QCOMPARE(service->jobs.size(), 1);
        QCOMPARE(service->jobs.first().printerName, printer);
        QCOMPARE(service->jobs.first().jobName, QStringLiteral("PAYOUT POTHM2Z-000007"));
        QCOMPARE(service->jobs.first().format, PageFormat::roll(76, 150, 2));
    }

    // Whatever goes wrong underneath, callers see one exception type. Two causes are tried: a job
    // that is not accepted, and a printer list that cannot be read.
    void payoutFailuresBecomeShiftSlipPrintingException()
    {
        auto service = std::make_shared<RecordingPrintService>();
        service->printers = {PrinterEntry{QStringLiteral("Office"), false, true}};
        service->answer = [](const Job&) { return false; }; // the dialog is cancelled
        NativePdfShiftSlipPrinter printer(makeSlipPrintJob(service));
        QVERIFY_THROWS_EXCEPTION(ShiftSlipPrintingException, test::await(printer.printPayout(::payoutSlip(english()))));
        // Shows that the job did get as far as the dialog, so the exception came from the refusal
        // and not from an earlier step.
        QCOMPARE(service->dialogJobs().size(), 1);

        // A plain runtime_error from the service, which must not pass through to the caller
        // unchanged.
        service->listFailure = std::make_exception_ptr(std::runtime_error("cups is down"));
        QVERIFY_THROWS_EXCEPTION(ShiftSlipPrintingException, test::await(printer.printPayout(::payoutSlip(english()))));
    }

    // Writes both slips in both languages for viewing. The content is checked by the other tests;
    // here it is enough that the files come out.
    void rendersForAPersonToLookAt()
    {
        const QString folder = PdfInspection::artefactFolder(QStringLiteral("documents"));
        for (const auto& [language, labels] :
             {std::pair{QStringLiteral("en"), english()}, std::pair{QStringLiteral("es"), spanish()}}) {
            PdfInspection::keep(ShiftSlipPdfBuilder::buildPayout(::payoutSlip(labels)).bytes,
                                folder + QStringLiteral("/payout-slip-%1").arg(language));
            PdfInspection::keep(ShiftSlipPdfBuilder::buildShiftClose({shiftClosePayload(), labels, 1}).bytes,
                                folder + QStringLiteral("/shift-close-slip-%1").arg(language));
        }
        // keep is given a path without an extension and leaves a .png there. This is the last slip
        // the loop writes.
        QVERIFY(QFile::exists(folder + QStringLiteral("/shift-close-slip-es.png")));
    }
};

// Fonts and PDF pages need a GUI application, so the guiless variant would not do here.
QTEST_MAIN(TestShiftSlips)
#include "tst_shift_slips.moc"
