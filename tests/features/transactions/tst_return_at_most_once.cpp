// Every return reaches the ERP at most once, whatever the wire does to it, and exactly once when
// the terminal recorded it. Each seed hands one return (a refund or a credit note of some lines of
// an invoice of its own) to the normal return workflow twice at once, scripts a fault on the
// request the next attempt makes (an answer lost after the commit, a server error before or after
// it, a time-out before or after it, a return the ERP posts only later, a refusal, a supervisor
// check or a fetch that fails) and hands it in twice at once again after each fault; then, once
// the ERP has finished with every request, hands it in until it is recorded or the ERP is known
// never to have posted it. Then erp-sim's ledger holds the return at most once, the terminal
// recorded it exactly when the ERP holds it, with the ERP's number, total and lines, its goods
// went back into stock once, and no return number was given to two returns.
//
// All seeds share one erp-sim and one terminal, as a till's returns do. A failing seed is printed;
// VALTORA_RETURN_SEED=<n> replays just that seed, VALTORA_RETURN_SEEDS=<count> changes how many
// run, and VALTORA_RETURN_SHARD=k/n takes every n-th seed (ctest runs the shards side by side).

#include "return_at_most_once.h"
#include "return_workflow_wire.h"

#include "support/decimal.h"

#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QtTest>

#include <map>
#include <memory>
#include <random>
#include <set>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test::returns;
using namespace valtora::test::returnsonce;
using test::dec;

namespace {

struct SeedReturn {
    qint64 invoiceId = 0;
    QString originalNo;
    qint64 firstProduct = 0;
    qint64 secondProduct = 0;
    ReturnCommand command;
};

} // namespace

class TestReturnAtMostOnce : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The workflow logs every fault it meets; the seeds' own words say what matters.
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.returns=false\nvaltora_pos.api=false"));
        wire_ = std::make_unique<WorkflowWire>(0, returnFaultTimeouts());
        // Durability across power loss is not what this test is about (the kill test covers it).
        wire_->terminal.exec("PRAGMA synchronous = OFF");
    }

    void cleanupTestCase() { wire_.reset(); }

    void everyReturnAtMostOnceAndOnceWhenRecorded()
    {
        const int failures = runSeeds(test::seedsFromEnvironment("VALTORA_RETURN", 200), "VALTORA_RETURN_SEED",
                                      [this](quint32 seed, QStringList& history) { return runSeed(seed, history); });
        qInfo("%d returns recorded, %d never posted by the ERP", tally_.recorded, tally_.neverPosted);
        QCOMPARE(failures, 0);
    }

private:
    // The return of a seed: an original invoice and two products of its own, so that what the
    // seed finds in the ledger, the terminal and the stock is its own.
    SeedReturn makeReturn(quint32 seed, std::mt19937_64& random)
    {
        const auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        SeedReturn made;
        made.invoiceId = 100000 + seed;
        made.originalNo = QStringLiteral("INVJHB9Z%1").arg(seed, 6, 10, QLatin1Char('0'));
        made.firstProduct = 200000 + 2 * static_cast<qint64>(seed);
        made.secondProduct = made.firstProduct + 1;
        const qint64 firstLine = 300000 + 2 * static_cast<qint64>(seed);
        const qint64 customerId = pick(0, 1) == 1 ? 3301 : 0;
        wire_->erp.returns().addInvoice(
            erpOriginal(customerId, made.invoiceId, made.originalNo, firstLine, made.firstProduct, made.secondProduct));
        wire_->terminal.execute(
            "INSERT INTO stock (product_id, branch_id, on_hand, guid_stock) VALUES (?1, 10, 0, ?3), "
            "(?2, 10, 0, ?4)",
            {static_cast<long long>(made.firstProduct), static_cast<long long>(made.secondProduct),
             "stock-" + std::to_string(made.firstProduct), "stock-" + std::to_string(made.secondProduct)});

        ReturnCommand command = WorkflowWire::refund();
        command.originalInvoiceId = made.invoiceId;
        const int lines = pick(1, 3);
        command.selectedLineIds.clear();
        if (lines & 1) command.selectedLineIds.insert(firstLine);
        if (lines & 2) command.selectedLineIds.insert(firstLine + 1);
        command.transactionUuid = uuidFrom(random);
        if (pick(0, 2) == 0) {
            command = creditNoteCommand().copyWith(std::nullopt, command.selectedLineIds);
            command.originalInvoiceId = made.invoiceId;
            command.transactionUuid = uuidFrom(random);
            command.creditNoteNumber = uuidFrom(random);
        } else {
            command.refundPayment->amount = dec(lines == 1 ? "100" : lines == 2 ? "50" : "150");
        }
        made.command = command;
        return made;
    }

    QString runSeed(quint32 seed, QStringList& history)
    {
        std::mt19937_64 random(seed);
        const SeedReturn made = makeReturn(seed, random);
        ReturnInvoice invoice;
        try {
            invoice = wire_->invoice(made.originalNo);
        } catch (const std::exception& e) {
            return QStringLiteral("the original invoice was not found: ") + QString::fromUtf8(e.what());
        }
        const QString uuid = made.command.transactionUuid;
        history.append(QStringLiteral("%1 of %2 lines, %3")
                           .arg(made.command.disposition == ReturnDisposition::refund ? "refund" : "credit note")
                           .arg(made.command.selectedLineIds.size())
                           .arg(uuid));

        Next next = Next::post;
        const QString problem =
            handInThroughFaults(*wire_, random, true, history, next, [this, &made, &invoice, &history](Next& after) {
                return handInTwice<OnlineReturnOutcomeUnknownException>(wire_->workflow, made.command, invoice, true,
                                                                        history, after);
            });
        if (!problem.isEmpty()) return problem;
        return verify(made, invoice, next == Next::done);
    }

    QString verify(const SeedReturn& made, const ReturnInvoice& invoice, bool answeredRecorded)
    {
        const QString uuid = made.command.transactionUuid;
        auto& db = wire_->terminal;
        ReturnHeld held;
        if (QString problem = readHeldOnce(*wire_, db, uuid, held); !problem.isEmpty()) return problem;
        const QList<QJsonObject>& ledger = held.ledger;
        const auto& posted = held.posted;
        const auto& headers = held.headers;
        const bool recorded = held.recorded();
        tally_.count(recorded);
        if (answeredRecorded && !recorded)
            return QStringLiteral("the workflow answered a return the terminal did not record");
        if (recorded != !ledger.isEmpty()) {
            return recorded ? QStringLiteral("the terminal recorded return %1, which the ERP does not hold").arg(uuid)
                            : QStringLiteral("the ERP holds return %1 as %2, which the terminal never recorded")
                                  .arg(uuid, ledger.first().value(QStringLiteral("invoice_no")).toString());
        }

        std::map<qint64, qint64> restocked{{made.firstProduct, 0}, {made.secondProduct, 0}};
        if (recorded) {
            const QJsonObject& erp = ledger.first();
            const QString number = QString::fromStdString(headers.front()["invoice_no"].text());
            if (number != erp.value(QStringLiteral("invoice_no")).toString())
                return QStringLiteral("the terminal recorded %1 as %2, the ERP holds it as %3")
                    .arg(uuid, number, erp.value(QStringLiteral("invoice_no")).toString());
            const auto localTotal = Decimal::parseLenient(headers.front()["total_at"].toText().value_or(""));
            const Decimal erpTotal = Decimal::fromDouble(erp.value(QStringLiteral("total_at")).toDouble());
            if (!localTotal || *localTotal != erpTotal)
                return QStringLiteral("return %1 has the total %2 at the terminal and %3 in the ERP")
                    .arg(number, QString::fromStdString(headers.front()["total_at"].toText().value_or("null")),
                         QString::fromStdString(erpTotal.toString()));
            if (QString::fromStdString(headers.front()["type"].text()) != erp.value(QStringLiteral("type")).toString())
                return QStringLiteral("return %1 has another type at the terminal").arg(number);

            // The lines: the same original lines, quantities and amounts on both sides.
            std::multiset<QString> erpLines;
            for (const QJsonValue& detail : posted->details) {
                const QJsonObject line = detail.toObject();
                erpLines.insert(
                    QStringLiteral("%1 %2 %3")
                        .arg(line.value(QStringLiteral("original_invoice_detail_no")).toString(),
                             QString::fromStdString(
                                 Decimal::fromDouble(line.value(QStringLiteral("quantity")).toDouble()).toString()),
                             QString::fromStdString(
                                 Decimal::fromDouble(line.value(QStringLiteral("total_at")).toDouble()).toString())));
            }
            std::multiset<QString> localLines;
            for (const auto& row : db.connection().query(
                     "SELECT original_invoice_detail_no, quantity, total_at FROM invoice_detail WHERE invoice_no = ?",
                     {number.toStdString()})) {
                const auto decimalText = [](const sqlite::Value& value) {
                    const auto parsed = Decimal::parseLenient(value.toText().value_or(""));
                    return parsed ? QString::fromStdString(parsed->toString()) : QStringLiteral("null");
                };
                localLines.insert(QStringLiteral("%1 %2 %3")
                                      .arg(QString::fromStdString(row.at(0).toText().value_or("")),
                                           decimalText(row.at(1)), decimalText(row.at(2))));
            }
            if (localLines != erpLines)
                return QStringLiteral("return %1 has other lines at the terminal than in the ERP").arg(number);

            for (const ReturnInvoiceLine& line : invoice.lines) {
                if (made.command.selectedLineIds.contains(line.lineId))
                    restocked[line.productId] = line.quantity.toInt64().value_or(-1);
            }
        }
        for (const auto& [product, expected] : restocked) {
            const qint64 onHand = wire_->onHand(product);
            if (onHand != expected)
                return QStringLiteral("product %1 is %2 on hand after return %3, expected %4: goods restocked %5")
                    .arg(product)
                    .arg(onHand)
                    .arg(uuid)
                    .arg(expected)
                    .arg(onHand > expected ? QStringLiteral("more than once") : QStringLiteral("too little"));
        }

        // No return number went to two returns, and none that was handed out can come again.
        const auto shared = db.connection().query(
            "SELECT invoice_no, count(*) FROM invoice_header GROUP BY invoice_no HAVING count(*) > 1 LIMIT 1");
        if (!shared.empty())
            return QStringLiteral("the number %1 is recorded for %2 returns")
                .arg(QString::fromStdString(shared.front().at(0).text()))
                .arg(shared.front().at(1).integer());
        const qint64 counter = wire_->nextInvoiceCounter();
        {
            ErpSimStore& store = wire_->erp.store();
            QMutexLocker lock(&store.mutex);
            for (const ErpSimSyncRow& row : store.tables.rows(invoicetables::header)) {
                const QString number = row.payload.value(QStringLiteral("invoice_no")).toString();
                if (!number.startsWith(QLatin1String("INVJHB2Z-"))) continue;
                if (number.mid(9).toLongLong() >= counter)
                    return QStringLiteral("the ERP holds %1 while the terminal's counter stands at %2")
                        .arg(number)
                        .arg(counter);
            }
        }
        return {};
    }

    std::unique_ptr<WorkflowWire> wire_;
    ReturnTally tally_;
};

QTEST_GUILESS_MAIN(TestReturnAtMostOnce)
#include "tst_return_at_most_once.moc"
