// Reprinted times on a till two hours ahead of UTC: a time that carries a zone (rows copied from the
// ERP, and the ERP's own answers, are UTC) prints and lists in the till's local time; a time
// without one is the till's local time already.

#include "payment_documents_fixture.h"
#include "reprint_payloads.h"
#include "reprints_fixture.h"
#include "reprints_wire.h"

#include "core/printing/pdf_inspection.h"
#include "features/ibt/data/ibt_slip_pdf_builder.h"
#include "ui/format/pos_formatters.h"
#include "features/reprints/data/ibt_reprint_pdf_builder.h"
#include "features/reprints/data/receipt_reprint_pdf_builder.h"
#include "features/reprints/data/shift_reprint_pdf_builder.h"
#include "features/reprints/domain/reprint_labels.h"
#include "l10n/app_localizations.h"

#include "erp-sim/reprints/erp_sim_reprints.h"

#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::test;

namespace {

ReprintLabels english()
{
    return reprintLabels(AppLocalizationsEn());
}

// The job's slip as its reader sees it, blanks folded.
QString printedText(const ReprintJob& job)
{
    // Builds the document straight from the builders, with no printing service in between. A
    // transfer is built and rendered in two direct calls, while the other two builders return
    // tasks that have to be awaited.
    QByteArray bytes;
    switch (job.kind) {
    case ReprintKind::ibt:
        bytes = IbtSlipPdfBuilder::render(IbtReprintPdfBuilder::buildDocument(job, english())).bytes;
        break;
    case ReprintKind::payout:
        bytes = await(ShiftReprintPdfBuilder::build(job, english())).bytes;
        break;
    // Invoices come this way. A row of another kind added to the table would also land in the
    // receipt builder, so give it a case of its own first if it has a different one.
    default:
        bytes = await(ReceiptReprintPdfBuilder::build(job, english())).bytes;
        break;
    }
    // Runs of blanks and line breaks become single spaces, so an expected text such as "2026-12-14
    // 14:00" is found however the layout spaces its parts.
    return PdfInspection::flatText(bytes).simplified();
}

} // namespace

// The zone is set once, before the first case, and held until the last one has run. Each expected
// time below counts on it, so a case must not replace the zone.
class TestReprintZones : public QObject {
    Q_OBJECT

    std::unique_ptr<ZoneScope> zone_;

private slots:
    // Johannesburg is two hours ahead of UTC all year, without daylight saving, so the December
    // and March times below need the same shift.
    void initTestCase() { zone_ = std::make_unique<ZoneScope>("Africa/Johannesburg"); }
    void cleanupTestCase() { zone_.reset(); }

    // Each slip's "date" as stored or answered, and the local time its reprint must show.
    void slipsPrintTheLocalTime_data()
    {
        // The kind travels as an int, which needs no meta-type declaration, and is cast back in
        // the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("shown");
        const auto ibt = int(ReprintKind::ibt);
        const auto invoice = int(ReprintKind::invoice);
        const auto payout = int(ReprintKind::payout);
        QTest::newRow("a transfer in UTC") << ibt << "2026-12-14T12:00:00.000Z"
                                           << "2026-12-14 14:00:00.000";
        // 17:30 at +05:30 is 12:00 UTC, which is 14:00 on the till. Ignoring the offset would
        // print 17:30, and treating the time as UTC would print 19:30.
        QTest::newRow("a transfer with an offset") << ibt << "2026-12-14T17:30:00+05:30"
                                                   << "2026-12-14 14:00:00.000";
        // 23:30 plus two hours is 01:30 on the next day, so the date has to move along with the
        // time.
        QTest::newRow("a transfer in UTC the day before") << ibt << "2026-12-13T23:30:00Z"
                                                          << "2026-12-14 01:30:00.000";
        // Without a zone the time is printed as it stands; shifting it as if it were UTC would
        // give 16:00.
        QTest::newRow("a transfer in local time") << ibt << "2026-12-14T14:00:00"
                                                  << "2026-12-14 14:00:00.000";
        // Only the time of day is looked for on an invoice, so these rows say nothing about how
        // its date is printed.
        QTest::newRow("an invoice in UTC") << invoice << "2026-12-14T12:00:00Z"
                                           << "14:00:00";
        QTest::newRow("an invoice in local time") << invoice << "2026-12-14 14:00:00"
                                                  << "14:00:00";
        QTest::newRow("a payout in UTC") << payout << "2026-12-14T12:00:00Z"
                                         << "2026-12-14 14:00";
        QTest::newRow("a payout in local time") << payout << "2026-12-14T14:00:00"
                                                << "2026-12-14 14:00";
    }

    void slipsPrintTheLocalTime()
    {
        QFETCH(int, kind);
        QFETCH(QString, date);
        QFETCH(QString, shown);
        const auto reprintKind = ReprintKind(kind);
        ReprintPayload payload = reprintKind == ReprintKind::ibt      ? ibtPayload()
                                 : reprintKind == ReprintKind::payout ? payoutPayload()
                                                                      : invoicePayload();
        // Overwrites the date of whichever fixture was picked, so each row tests its own text.
        payload["header"]["date"] = date.toStdString();
        const QString printed = printedText(reprintJob(reprintKind, payload));
        QVERIFY2(printed.contains(shown), qPrintable(printed));
    }

    // The ERP's recent slips list in local time.
    void recentSlipsListInLocalTime()
    {
        // The wire gets a fixed local moment, two days after both slips, so the listing does not
        // depend on the day the test runs.
        ReprintsWire wire(QDateTime(QDate(2027, 3, 3), QTime(12, 0), Qt::LocalTime));
        // Two different texts for the same local time: 10:00 UTC becomes 12:00 on the till, and
        // 12:00 without a zone stays 12:00.
        for (const auto& [number, date] :
             {std::pair{"INV1", "2027-03-01T10:00:00Z"}, std::pair{"INV2", "2027-03-01T12:00:00"}}) {
            wire.erp.reprints().putInvoice(erpsim::ErpSimReprintInvoice{
                QString::fromLatin1(number), QString::fromLatin1(date), QStringLiteral("Thandi"), 100.0, {}});
        }
        QStringList listed;
        for (const ReprintEntry& entry : await(wire.gateway->list(ReprintKind::invoice, QString())))
            listed.append(entry.number + QLatin1Char(' ') + formatPosDate(entry.date));
        // Sorted because the two slips fall on the same moment, and their order in the list is not
        // what is tested.
        listed.sort();
        QCOMPARE(listed,
                 (QStringList{QStringLiteral("INV1 2027-03-01 12:00"), QStringLiteral("INV2 2027-03-01 12:00")}));
    }
};

QTEST_MAIN(TestReprintZones)
#include "tst_reprint_zones.moc"
