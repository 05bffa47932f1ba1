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

#include "return_workflow_wire.h"

#include "features/transactions/domain/return_failures.h"
#include "support/await.h"
#include "support/decimal.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QUuid>
#include <QtTest>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <set>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test::returns;
using namespace std::chrono_literals;
using test::dec;

namespace {

// Longer than any prompt answer of erp-sim on a loaded machine, shorter than the slow answers the
// faults script.
constexpr auto receiveTimeout = 300ms;
constexpr auto slowAnswer = 600ms;

QString uuidFrom(std::mt19937_64& random)
{
    QByteArray bytes(16, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

// What one call answered, in words a failing seed prints.
QString outcomeOf(QCoro::Task<ReturnResult>& task)
{
    try {
        const ReturnResult result = test::await(std::move(task));
        return QStringLiteral("recorded %1 (row %2)").arg(result.invoiceNo).arg(result.invoiceId);
    } catch (const OnlineReturnOutcomeUnknownException&) {
        return QStringLiteral("outcome unknown");
    } catch (const OnlineReturnPersistenceException& e) {
        return QStringLiteral("accepted, %1 failed").arg(toText(e.stage()));
    } catch (const ReturnOperationException& e) {
        return QStringLiteral("%1 failed").arg(toText(e.stage()));
    } catch (const std::exception& e) {
        return QStringLiteral("unexpected failure: ") + QString::fromUtf8(e.what());
    }
}

// Where the workflow stands after a call, as far as the next request goes.
enum class Next { post, fetch, done };

Next nextAfter(const QString& outcome)
{
    if (outcome.startsWith(QLatin1String("recorded"))) return Next::done;
    if (outcome.startsWith(QLatin1String("outcome unknown")) || outcome.startsWith(QLatin1String("accepted")))
        return Next::fetch;
    return Next::post;
}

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
        HttpTimeouts timeouts;
        timeouts.receive = receiveTimeout;
        wire_ = std::make_unique<WorkflowWire>(0, timeouts);
        // Durability across power loss is not what this test is about (the kill test covers it).
        wire_->terminal.exec("PRAGMA synchronous = OFF");
    }

    void cleanupTestCase() { wire_.reset(); }

    void everyReturnAtMostOnceAndOnceWhenRecorded()
    {
        std::vector<quint32> seeds;
        const QByteArray single = qgetenv("VALTORA_RETURN_SEED");
        if (!single.isEmpty()) {
            seeds.push_back(single.toUInt());
        } else {
            const QByteArray countText = qgetenv("VALTORA_RETURN_SEEDS");
            const int count = countText.isEmpty() ? 200 : countText.toInt();
            int shard = 0;
            int shards = 1;
            const QList<QByteArray> shardText = qgetenv("VALTORA_RETURN_SHARD").split('/');
            if (shardText.size() == 2 && shardText.at(1).toInt() > 0) {
                shard = shardText.at(0).toInt();
                shards = shardText.at(1).toInt();
            }
            for (int i = 1; i <= count; ++i) {
                if (i % shards == shard % shards) seeds.push_back(static_cast<quint32>(i));
            }
        }
        qInfo("%zu seeds", seeds.size());
        int failures = 0;
        for (const quint32 seed : seeds) {
            QStringList history;
            const QString problem = runSeed(seed, history);
            if (problem.isEmpty()) continue;
            ++failures;
            qWarning().noquote() << QStringLiteral(
                                        "seed %1 failed (replay with VALTORA_RETURN_SEED=%1): %2\n  calls: %3")
                                        .arg(seed)
                                        .arg(problem, history.join(QStringLiteral(" | ")));
            if (failures >= 5) break;
        }
        qInfo("%d returns recorded, %d never posted by the ERP", recorded_, neverPosted_);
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

    // Scripts one fault on the request the next call makes first, and says which.
    QString scriptFault(Next next, std::mt19937_64& random)
    {
        const auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        ErpSimFaultScript& faults = wire_->erp.faults();
        const QString post = QString(routes::invoiceCompleteSale);
        const QString fetch = QString(routes::invoicePostedByNumber);
        if (next == Next::post) {
            switch (pick(0, 9)) {
            case 0:
                faults.push(Method::Post, post, ErpSimFault::commitThenDrop());
                return QStringLiteral("answer lost after the commit");
            case 1:
                faults.push(Method::Post, post, ErpSimFault::respond(pick(0, 1) == 0 ? 500 : 503));
                return QStringLiteral("5xx before the commit");
            case 2:
                faults.push(Method::Post, post, ErpSimFault::commitThenRespond(500));
                return QStringLiteral("5xx after the commit");
            case 3:
                faults.push(Method::Post, post, ErpSimFault::delayBy(slowAnswer));
                return QStringLiteral("time-out, committed later");
            case 4:
                faults.push(Method::Post, post, ErpSimFault::delayThenRespond(slowAnswer, 200));
                return QStringLiteral("time-out, nothing done");
            case 5: {
                const int lookups = pick(1, 2);
                wire_->erp.returns().postNextLater(lookups);
                return QStringLiteral("posted after %1 lookups").arg(lookups);
            }
            case 6:
                faults.push(Method::Post, post, ErpSimFault::respond(422));
                return QStringLiteral("refused");
            case 7:
                faults.push(Method::Post, QString(routes::validateAuthorizer), ErpSimFault::closeWithoutAnswer());
                return QStringLiteral("supervisor check unanswered");
            case 8:
                faults.push(Method::Post, post, ErpSimFault::closeWithoutAnswer());
                return QStringLiteral("connection closed, nothing done");
            default:
                return QStringLiteral("no fault");
            }
        }
        switch (pick(0, 3)) {
        case 0:
            faults.push(Method::Get, fetch, ErpSimFault::respond(500));
            return QStringLiteral("fetch 5xx");
        case 1:
            faults.push(Method::Get, fetch, ErpSimFault::closeWithoutAnswer());
            return QStringLiteral("fetch unanswered");
        case 2:
            faults.push(Method::Get, fetch, ErpSimFault::delayBy(slowAnswer));
            return QStringLiteral("fetch timed out");
        default:
            return QStringLiteral("no fault");
        }
    }

    // Hands the command in twice at once; both calls must answer alike.
    QString handInTwice(const SeedReturn& made, const ReturnInvoice& invoice, QStringList& history, Next& next)
    {
        auto first = wire_->workflow.processReturn(made.command, invoice);
        auto second = wire_->workflow.processReturn(made.command, invoice);
        const QString one = outcomeOf(first);
        const QString two = outcomeOf(second);
        history.append(one);
        if (one != two) return QStringLiteral("the two calls answered \"%1\" and \"%2\"").arg(one, two);
        if (one.startsWith(QLatin1String("unexpected"))) return one;
        next = nextAfter(one);
        return {};
    }

    // Lets erp-sim finish the requests it is still working on (a slow answer's commit) and
    // forgets what was scripted and not used.
    QString settle()
    {
        QDeadlineTimer deadline(30s);
        for (;;) {
            bool pending = false;
            for (const ErpSimJournalEntry& entry : wire_->erp.journal().entries()) {
                if (entry.outcome == ErpSimJournalEntry::Outcome::pending) pending = true;
            }
            if (!pending) break;
            if (deadline.hasExpired()) return QStringLiteral("erp-sim still answering after 30 s");
            QTest::qWait(20);
        }
        wire_->erp.faults().clear();
        return {};
    }

    QString runSeed(quint32 seed, QStringList& history)
    {
        std::mt19937_64 random(seed);
        const auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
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
        const int faulty = pick(1, 3);
        for (int call = 0; call < faulty && next != Next::done; ++call) {
            history.append(scriptFault(next, random));
            if (QString problem = handInTwice(made, invoice, history, next); !problem.isEmpty()) return problem;
            if (QString problem = settle(); !problem.isEmpty()) return problem;
        }
        // Without faults every return the ERP holds is recorded within a few calls (a prompt answer
        // that came late on a loaded machine costs one more); one it never posted stays unknown for
        // good.
        for (int call = 0; call < 8 && next != Next::done; ++call) {
            if (QString problem = handInTwice(made, invoice, history, next); !problem.isEmpty()) return problem;
            if (QString problem = settle(); !problem.isEmpty()) return problem;
        }
        return verify(made, invoice, next == Next::done);
    }

    QString verify(const SeedReturn& made, const ReturnInvoice& invoice, bool answeredRecorded)
    {
        const QString uuid = made.command.transactionUuid;
        // The ledger: the ERP's invoice rows that carry the return's UUID.
        QList<QJsonObject> ledger;
        {
            ErpSimStore& store = wire_->erp.store();
            QMutexLocker lock(&store.mutex);
            for (const ErpSimSyncRow& row : store.tables.rows(invoicetables::header)) {
                if (row.payload.value(QStringLiteral("transaction_uuid")).toString() == uuid)
                    ledger.append(row.payload);
            }
        }
        if (ledger.size() > 1)
            return QStringLiteral("the ERP's ledger holds return %1 %2 times").arg(uuid).arg(ledger.size());
        const auto posted = wire_->erp.returns().posted(uuid);
        if (posted && posted->posts != 1)
            return QStringLiteral("return %1 was posted again after the ERP had it (%2 posts)")
                .arg(uuid)
                .arg(posted->posts);

        auto& db = wire_->terminal;
        const auto headers = db.connection().query(
            "SELECT id, invoice_no, type, total_at FROM invoice_header WHERE transaction_uuid = ?",
            {uuid.toStdString()});
        if (headers.size() > 1)
            return QStringLiteral("the terminal recorded return %1 %2 times").arg(uuid).arg(headers.size());
        const bool recorded = headers.size() == 1;
        ++(recorded ? recorded_ : neverPosted_);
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
    int recorded_ = 0;
    int neverPosted_ = 0;
};

QTEST_GUILESS_MAIN(TestReturnAtMostOnce)
#include "tst_return_at_most_once.moc"
