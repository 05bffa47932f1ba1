// Crash safety of posting: a child process posts sales in a loop on a database file and is killed
// with SIGKILL at random points of its work, paced by the sales it reports posted. After every
// kill the file must be intact, hold every sale the child reported, and every sale either wholly
// stored (header, lines, tenders, sold tags, debtor charge, counters) or not at all, with document
// numbers that neither skip nor repeat.
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (default 200).

#include "crash_posting_plan.h"
#include "posting_fixture.h"
#include "support/kill_run.h"
#include "support/killed_file.h"

#include "core/database/operational/operational_database.h"
#include "core/support/decimal.h"
#include "support/schema_fixture.h"

#include <QMap>
#include <QtTest>

#include <algorithm>
#include <chrono>

using namespace valtora;
using namespace valtora::test::posting;

namespace {

constexpr qint64 firstInvoice = 41;
constexpr qint64 firstPayment = 7;
constexpr qint64 firstQuotation = 3;
constexpr qint64 terminalSyncVersion = 4;
const char* const debtorOpeningBalance = "850.1";

Decimal decimalOf(const sqlite::Value& value)
{
    if (value.isNull()) return Decimal();
    if (value.type() == sqlite::Value::Type::real) return Decimal::fromDouble(value.real());
    return Decimal::parse(value.toText().value_or("0")).value_or(Decimal());
}

// The counters of a run of numbers "PREFIX<counter>", checked to run from `first` without a gap or
// a repeat; answers a description of what is wrong, or "".
QString checkSequence(const QStringList& numbers, const QString& prefix, qint64 first, const QString& what)
{
    QList<qint64> counters;
    for (const QString& number : numbers) {
        if (!number.startsWith(prefix)) return QStringLiteral("%1 %2 has another form").arg(what, number);
        counters.append(number.mid(prefix.size()).toLongLong());
    }
    std::sort(counters.begin(), counters.end());
    for (qsizetype i = 0; i < counters.size(); ++i) {
        if (counters.at(i) != first + i) {
            return QStringLiteral("%1 numbers skip or repeat at %2%3 (expected %2%4)")
                .arg(what, prefix)
                .arg(counters.at(i), 6, 10, QLatin1Char('0'))
                .arg(first + i, 6, 10, QLatin1Char('0'));
        }
    }
    return QString();
}

struct Totals {
    qint64 count = 0;
    Decimal sum;
};

QMap<QString, Totals> totalsBy(sqlite::Connection& db, const std::string& sql)
{
    QMap<QString, Totals> result;
    for (const sqlite::Row& row : db.query(sql))
        result.insert(QString::fromStdString(row.at(0).toText().value_or("")),
                      Totals{.count = row.at(1).integer(), .sum = decimalOf(row.at(2))});
    return result;
}

// Everything that must hold of the file after a kill; answers the first violation, or "".
// `documents` receives the number of stored documents.
QString verify(const QString& file, qint64& documents)
{
    sqlite::Connection db = test::openAfterKill(file);
    const auto integrity = db.query("PRAGMA integrity_check");
    if (integrity.size() != 1 || integrity.front().at(0).toText() != std::string("ok")) {
        return QStringLiteral("integrity_check: %1")
            .arg(QString::fromStdString(integrity.front().at(0).toText().value_or("")));
    }

    QStringList invoiceNumbers;
    QStringList quotationNumbers;
    QStringList paymentNumbers;
    qint64 tenderRows = 0;
    Decimal debtorCharges;
    const auto details =
        totalsBy(db, "SELECT invoice_no, count(*), SUM(total_at) FROM invoice_detail GROUP BY invoice_no");
    const auto tenders =
        totalsBy(db, "SELECT invoice_no, count(*), SUM(amount) FROM invoice_payment GROUP BY invoice_no");
    const auto quotationLines =
        totalsBy(db, "SELECT quotation_no, count(*), SUM(total_at) FROM quotation_detail GROUP BY quotation_no");

    for (const sqlite::Row& header : db.query("SELECT invoice_no, type, lines, total_at, change FROM invoice_header")) {
        const QString number = QString::fromStdString(header["invoice_no"].text());
        const QString type = QString::fromStdString(header["type"].text());
        const Decimal total = decimalOf(header["total_at"]);
        invoiceNumbers.append(number);
        const Totals lines = details.value(number);
        if (lines.count != header["lines"].integer() || lines.sum != total) {
            return QStringLiteral("invoice %1 has %2 of its %3 lines stored")
                .arg(number)
                .arg(lines.count)
                .arg(header["lines"].integer());
        }
        const Totals paid = tenders.value(number);
        if (type == QLatin1String("DRS")) {
            if (paid.count != 0) return QStringLiteral("debtor sale %1 has tender rows").arg(number);
            debtorCharges = debtorCharges + total;
        } else if (paid.count != crashInvoiceTenderRows || paid.sum != total) {
            return QStringLiteral("invoice %1 has %2 tender rows summing to %3 for a total of %4")
                .arg(number)
                .arg(paid.count)
                .arg(QString::fromStdString(paid.sum.toString()), QString::fromStdString(total.toString()));
        }
        tenderRows += paid.count;
    }
    for (const QString& number : details.keys()) {
        if (!invoiceNumbers.contains(number))
            return QStringLiteral("lines of invoice %1 without its header").arg(number);
    }
    for (const QString& number : tenders.keys()) {
        if (!invoiceNumbers.contains(number))
            return QStringLiteral("tenders of invoice %1 without its header").arg(number);
    }
    for (const sqlite::Row& header : db.query("SELECT quotation_no, lines, total_at FROM quotation_header")) {
        const QString number = QString::fromStdString(header["quotation_no"].text());
        quotationNumbers.append(number);
        const Totals lines = quotationLines.value(number);
        if (lines.count != header["lines"].integer() || lines.sum != decimalOf(header["total_at"])) {
            return QStringLiteral("quotation %1 has %2 of its lines stored").arg(number).arg(lines.count);
        }
    }
    for (const QString& number : quotationLines.keys()) {
        if (!quotationNumbers.contains(number))
            return QStringLiteral("lines of quotation %1 without its header").arg(number);
    }
    for (const sqlite::Row& row : db.query("SELECT invoice_payment_no FROM invoice_payment"))
        paymentNumbers.append(QString::fromStdString(row.at(0).text()));

    for (const QString& problem :
         {checkSequence(invoiceNumbers, QStringLiteral("INVMAIN2Z"), firstInvoice, QStringLiteral("invoice")),
          checkSequence(quotationNumbers, QStringLiteral("QTEMAIN2Z-"), firstQuotation, QStringLiteral("quotation")),
          checkSequence(paymentNumbers, QStringLiteral("PAYMAIN2Z-"), firstPayment, QStringLiteral("tender"))}) {
        if (!problem.isEmpty()) return problem;
    }

    const sqlite::Row counters =
        db.query("SELECT next_invoice, next_payment, next_quotation, sync_version FROM branch_terminal WHERE id = 20")
            .front();
    documents = invoiceNumbers.size() + quotationNumbers.size();
    if (counters["next_invoice"].toInt64() != firstInvoice + invoiceNumbers.size() ||
        counters["next_payment"].toInt64() != firstPayment + tenderRows ||
        counters["next_quotation"].toInt64() != firstQuotation + quotationNumbers.size() ||
        counters["sync_version"].toInt64() != terminalSyncVersion + documents) {
        return QStringLiteral("counters %1/%2/%3 (version %4) do not match %5 invoices, %6 tender rows, %7 quotations")
            .arg(counters["next_invoice"].toInt64().value_or(-1))
            .arg(counters["next_payment"].toInt64().value_or(-1))
            .arg(counters["next_quotation"].toInt64().value_or(-1))
            .arg(counters["sync_version"].toInt64().value_or(-1))
            .arg(invoiceNumbers.size())
            .arg(tenderRows)
            .arg(quotationNumbers.size());
    }

    // Every sold tag is on exactly one stored line, and every tagged line sold its tag.
    const auto tagProblems = db.query(R"sql(
SELECT (SELECT count(*) FROM rfid_tag r
         WHERE r.sold_date IS NOT NULL
           AND (SELECT count(*) FROM invoice_detail d WHERE d.rfidtag_id = r.id) <> 1) AS unmatched_sold,
       (SELECT count(*) FROM invoice_detail d
         WHERE d.rfidtag_id > 0
           AND NOT EXISTS (SELECT 1 FROM rfid_tag r WHERE r.id = d.rfidtag_id AND r.sold_date IS NOT NULL
                           AND r.disabled = 1 AND r.sync_status = 'PENDING')) AS unsold_lines
)sql");
    if (tagProblems.front()["unmatched_sold"].integer() != 0 || tagProblems.front()["unsold_lines"].integer() != 0) {
        return QStringLiteral("%1 sold tags without their line, %2 tagged lines without their sold tag")
            .arg(tagProblems.front()["unmatched_sold"].integer())
            .arg(tagProblems.front()["unsold_lines"].integer());
    }

    const Decimal balance = decimalOf(db.query("SELECT balance FROM customer WHERE id = 500").front().at(0));
    if (balance != *Decimal::parse(debtorOpeningBalance) + debtorCharges) {
        return QStringLiteral("debtor balance %1 is not the opening balance plus the debtor sales %2")
            .arg(QString::fromStdString(balance.toString()), QString::fromStdString(debtorCharges.toString()));
    }
    return QString();
}

} // namespace

class TestSalesPostingCrash : public QObject {
    Q_OBJECT

private slots:
    void everyPostingSurvivesAKillWholeOrNotAtAll()
    {
        // Most kills land while the child posts; some while it opens the file or posts the last
        // sale again. A posting takes a millisecond or two; every kill but the early ones waits for
        // at least two, so the run posts more documents than it kills children.
        test::KillRun run({.minReports = 2,
                           .maxReports = 8,
                           .maxDelay = std::chrono::milliseconds(3),
                           .earlyKillsBeforeReady = true,
                           .maxStartDelay = std::chrono::milliseconds(25)});
        QVERIFY(run.ready());
        const QString file =
            test::copyInto(test::schemaAssetFile(), run.folder(), QStringLiteral("valtora_pos.sqlite3"));
        {
            auto database = OperationalDatabaseFactory(file).open();
            seedStandalone(database->connection());
            seedManyTags(database->connection(), 4000);
            // The debtor may buy without end here; the limit is not what this test is about.
            database->connection().exec("UPDATE customer SET credit_limit = 1000000000 WHERE id = 500");
            database->close();
        }

        qint64 documents = 0;
        for (int kill = 1; kill <= run.kills; ++kill) {
            const test::CrashKill killed = run.killChild(QStringLiteral(VALTORA_CRASH_CHILD), {file});
            QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));

            const QString problem = test::checkAfterKill([&file, &documents] { return verify(file, documents); });
            QVERIFY2(problem.isEmpty(), qPrintable(run.after(kill, problem)));
            // A sale the child reported posted is in the file for good.
            QVERIFY2(!killed.lastMark || documents > *killed.lastMark,
                     qPrintable(run.after(kill, QStringLiteral("the child posted sale %1, the file holds %2")
                                                    .arg(killed.lastMark.value_or(0))
                                                    .arg(documents))));
        }
        qInfo("%lld documents posted across %d kills", static_cast<long long>(documents), run.kills);
        // The run must have posted, or it proved nothing.
        QVERIFY2(documents >= run.kills,
                 qPrintable(run.says(QStringLiteral("only %1 documents posted").arg(documents))));
        const QString reopened = test::openAsTheTerminalDoes(file);
        QVERIFY2(reopened.isEmpty(), qPrintable(run.afterTheLastKill(reopened)));
    }
};

QTEST_GUILESS_MAIN(TestSalesPostingCrash)
#include "tst_sales_posting_crash.moc"
