// What the local reprint source rebuilds from the operational database prints through the reprint
// printer: an invoice with its cash tender and change, its gift note, a payout and a received
// transfer, each as copies named after the document, with the stored figures on the page.

#include "reprints_fixture.h"

#include "core/printing/pdf_inspection.h"
#include "features/reprints/data/native_pdf_reprint_printer.h"
#include "features/reprints/data/sqlite_reprints_gateway.h"
#include "features/reprints/domain/reprint_labels.h"
#include "l10n/app_localizations.h"
#include "support/doubles/fixed_clock.h"
#include "support/doubles/recording_print_service.h"
#include "support/terminal_database.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;

// Each data row goes through the same path: init seeds a new database, the gateway turns stored
// rows into jobs, and the printer sends PDFs to a recording service whose text is then searched.
// The gateway is built on the database connection and the clock, so it is declared after both and
// destroyed before them.
class TestLocalReprintsPrinted : public QObject {
    Q_OBJECT

    std::unique_ptr<TerminalDatabase> db;
    std::unique_ptr<FixedClock> clock;
    std::unique_ptr<SqliteReprintsGateway> gateway;

private slots:
    void init()
    {
        db = std::make_unique<TerminalDatabase>();
        // Noon on 3 March 2027 makes the invoice and the payout one day old. The transfer, dated 1
        // January 2026, is fourteen months old and is still expected to print.
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2027, 3, 3), QTime(12, 0), Qt::LocalTime));
        gateway = std::make_unique<SqliteReprintsGateway>(
            db->connection(),
            []() -> QCoro::Task<std::optional<TerminalRegistration>> { co_return TerminalDatabase::registration(); },
            *clock);
        // This is the employee whose code the test gives to prepare; the next statements set that
        // code and grant functions 7 and 8.
        db->addEmployee(1, "sup1", sqlite::Value("x"));
        // The figures fit together: lines of 81.0 and 40.0 make the total of 121.0, and the tender
        // of 129.75 less the change row of -8.75 makes the same 121.0. The transfer is sent by
        // branch 11 to branch 10, so branch 11 needs its own row for the name Pretoria to be
        // found.
        db->exec("UPDATE employee SET auth_code = '5150', first_name = 'Sam', surname = 'Super' WHERE id = 1;"
                 "INSERT INTO pos_function (id, description) VALUES (7, 'Reprint shift'), (8, 'Reprint');"
                 "INSERT INTO user_function (employee_id, pos_function_id, permission) VALUES (1, 7, 1), (1, 8, 1);"
                 "INSERT INTO pay_type (id, description) VALUES (1, 'Cash');"
                 "INSERT INTO branch (id, branch_code, branch_name, company_id) VALUES (11, 'PTA', 'Pretoria', 1);"
                 "INSERT INTO invoice_header (invoice_no, branch_id, type, status, date, created_by, shift_no, "
                 "  terminal, first_name, surname, total_at, total_bt, vat, change) VALUES "
                 "  ('INVRB0000301', 10, 'INV', 'I', '2027-03-02T09:15:00', 'cashier1', 41, 2, 'Ana', 'Lopez', "
                 "   121.0, 105.22, 15.78, 8.75);"
                 "INSERT INTO invoice_detail (invoice_no, branch_id, line, description, quantity, price, discount, "
                 "  total_at, total_bt, vat) VALUES "
                 "  ('INVRB0000301', 10, 1, 'Enamel mug', 2, 40.5, 3, 81.0, 70.43, 10.57),"
                 "  ('INVRB0000301', 10, 2, 'Tea towel', 1, 40.0, 0, 40.0, 34.78, 5.22);"
                 "INSERT INTO invoice_payment (invoice_no, invoice_payment_no, referrence, amount, pay_type, "
                 "  pay_type_id, branch_id, date, curr_code_id, created_by, lbpayment, debtor_payment) VALUES "
                 "  ('INVRB0000301', 'P1', '', 129.75, 'CA', 1, 10, '2027-03-02T09:15:00', 1, 'cashier1', 0, 0),"
                 "  ('INVRB0000301', 'P2', '', -8.75, 'CA', 1, 10, '2027-03-02T09:15:00', 1, 'cashier1', 0, 0);"
                 "INSERT INTO pay_out (id, pay_out_no, branch_id, date, created_by, shift_no, terminal, amount, type, "
                 "  supplier, reference) VALUES "
                 "  (1, 'PO7', 10, '2027-03-02T10:00:00', 'sup1', '41', 2, 2.675, 'EXPENSE', 'Shop', 'Milk');"
                 "INSERT INTO ibt_header (ibt_no, branch_id, branch_to, date, created_by, lines, reference) VALUES "
                 "  ('IBT9', 11, '10', '2026-01-01T10:00:00', 'clerk', 2, 'Top-up');"
                 "INSERT INTO ibt_detail (ibt_no, branch_id, line, description, quantity) VALUES "
                 "  ('IBT9', 11, 1, 'Mug', 2), ('IBT9', 11, 2, 'Jug', 1.5);");
    }

    void printsWhatTheLocalSourceRebuilds_data()
    {
        // The kind travels as an int, which Qt's test tables take as it is, and is cast back when
        // the row runs.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("an invoice") << int(ReprintKind::invoice) << "INVRB0000301"
                                    << QStringList{"Enamel mug", "121.00", "8.75", "Tea towel"};
        QTest::newRow("its gift note") << int(ReprintKind::giftInvoice) << "INVRB0000301"
                                       << QStringList{"GIFT INVOICE", "Enamel mug"};
        // The stored 2.675 must print as 2.68. As a binary double it lies slightly below 2.675, so
        // rounding that double directly to two places would give 2.67.
        QTest::newRow("a payout") << int(ReprintKind::payout) << "PO7" << QStringList{"PAYOUT SLIP", "2.68", "Milk"};
        // A quantity keeps its own decimals: 1.5 jugs print as 1.5, unlike money, which is padded
        // to two places.
        QTest::newRow("a transfer received")
            << int(ReprintKind::ibt) << "IBT9" << QStringList{"INTER-BRANCH TRANSFER", "Pretoria", "Jug", "1.5"};
    }

    void printsWhatTheLocalSourceRebuilds()
    {
        QFETCH(int, kind);
        QFETCH(QString, number);
        QFETCH(QStringList, printed);
        // Two copies are asked for under the seeded supervisor code, and the job names further
        // down must show both.
        const QList<ReprintJob> jobs =
            await(gateway->prepare(reprintRequest(ReprintKind(kind), number, 2), QStringLiteral("5150")));
        auto service = std::make_shared<RecordingPrintService>();
        service->printers = {PrinterEntry{QStringLiteral("Slip"), true, true}};
        NativePdfReprintPrinter printer(service);
        QCOMPARE(reprintOutcome(printer.printJobs(jobs, reprintLabels(AppLocalizationsEn()), std::nullopt)),
                 QStringLiteral("ok"));
        // Each copy is a print job of its own, numbered from 1. This check also guards the next
        // step: a mismatch ends the test here, so front() is never called on an empty list.
        QCOMPARE(service->jobNames(),
                 (QStringList{QStringLiteral("COPY %1 1").arg(number), QStringLiteral("COPY %1 2").arg(number)}));
        const QString text = PdfInspection::flatText(service->jobs.front().bytes);
        // On a miss the message carries the whole page text, so the log shows what was printed
        // instead.
        for (const QString& expected : printed)
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" is not on the page: ") + text));
    }
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included after
// it in the same file.
QTEST_MAIN(TestLocalReprintsPrinted)
#include "tst_local_reprints_printed.moc"
