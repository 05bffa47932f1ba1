// Every debtor return reaches the ERP at most once, whatever the wire does to it, and exactly once
// when the terminal recorded it. Each seed hands one debtor return (a quantity of some lines of a
// debtor invoice of its own) to the workflow twice at once, scripts a fault on the request the next
// attempt makes (an answer lost after the commit, a server error before or after it, a time-out
// before or after it, a return the ERP posts only later, a refusal, a fetch that fails) and hands it
// in twice at once again after each fault; then, once the ERP has finished with every request,
// hands it in until it is recorded or the ERP is known never to have posted it. Then erp-sim's
// ledger holds the return at most once, the terminal recorded it exactly when the ERP holds it,
// with the ERP's number and total, and the invoice's balance at the ERP is its total less the
// ledger's return.
//
// All seeds share one erp-sim and one terminal. A failing seed is printed;
// VALTORA_DEBTOR_RETURN_SEED=<n> replays just that seed and VALTORA_DEBTOR_RETURN_SEEDS=<count>
// changes how many run (200 in CI, 40 elsewhere).

#include "debtor_return_wire.h"

#include "features/transactions/domain/return_failures.h"
#include "support/await.h"
#include "support/decimal.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"
#include "erp-sim/transactions/returns_state.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QUuid>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test::debtorreturns;
using namespace std::chrono_literals;
using valtora::test::dec;

namespace {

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

QString outcomeOf(QCoro::Task<ReturnResult>& task)
{
    try {
        const ReturnResult result = valtora::test::await(std::move(task));
        return QStringLiteral("recorded %1").arg(result.invoiceNo);
    } catch (const DebtorReturnOutcomeUnknownException&) {
        return QStringLiteral("outcome unknown");
    } catch (const OnlineReturnPersistenceException& e) {
        return QStringLiteral("accepted, %1 failed").arg(toText(e.stage()));
    } catch (const ReturnOperationException& e) {
        return QStringLiteral("%1 failed").arg(toText(e.stage()));
    } catch (const std::exception& e) {
        return QStringLiteral("unexpected failure: ") + QString::fromUtf8(e.what());
    }
}

enum class Next { post, fetch, done };

Next nextAfter(const QString& outcome)
{
    if (outcome.startsWith(QLatin1String("recorded"))) return Next::done;
    if (outcome.startsWith(QLatin1String("outcome unknown")) || outcome.startsWith(QLatin1String("accepted")))
        return Next::fetch;
    return Next::post;
}

QJsonObject erpLine(qint64 id, const QString& detNo, double quantity, double at)
{
    return {{"id", id},
            {"invoiceDetNo", detNo},
            {"productId", 501},
            {"ean", "6009014800"},
            {"description", "Blanket"},
            {"quantity", quantity},
            {"lineTotalAfterTax", at},
            {"lineTotalBeforeTax", std::round(at / 1.15 * 100) / 100},
            {"vatAmount", at - std::round(at / 1.15 * 100) / 100},
            {"cost", 20},
            {"vatId", 1},
            {"rfidTagId", 0},
            {"inventory", true}};
}

} // namespace

class TestDebtorReturnAtMostOnce : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.returns=false\nvaltora_pos.api=false"));
        HttpTimeouts timeouts;
        timeouts.receive = receiveTimeout;
        wire_ = std::make_unique<DebtorReturnWire>(timeouts);
        wire_->terminal.exec("PRAGMA synchronous = OFF");
    }

    void cleanupTestCase() { wire_.reset(); }

    void everyDebtorReturnAtMostOnce()
    {
        std::vector<quint32> seeds;
        const QByteArray single = qgetenv("VALTORA_DEBTOR_RETURN_SEED");
        if (!single.isEmpty()) {
            seeds.push_back(single.toUInt());
        } else {
            const QByteArray countText = qgetenv("VALTORA_DEBTOR_RETURN_SEEDS");
            const int count = !countText.isEmpty() ? countText.toInt() : qEnvironmentVariableIsSet("CI") ? 200 : 40;
            for (int i = 1; i <= count; ++i)
                seeds.push_back(static_cast<quint32>(i));
        }
        qInfo("%zu seeds", seeds.size());
        int failures = 0;
        for (const quint32 seed : seeds) {
            QStringList history;
            const QString problem = runSeed(seed, history);
            if (problem.isEmpty()) continue;
            ++failures;
            qWarning().noquote() << QStringLiteral("seed %1 failed (replay with VALTORA_DEBTOR_RETURN_SEED=%1): %2\n"
                                                   "  calls: %3")
                                        .arg(seed)
                                        .arg(problem, history.join(QStringLiteral(" | ")));
            if (failures >= 5) break;
        }
        qInfo("%d returns recorded, %d never posted by the ERP, %d invoices not read in time", recorded_, neverPosted_,
              unread_);
        QCOMPARE(failures, 0);
        QVERIFY2(unread_ * 4 <= static_cast<int>(seeds.size()),
                 qPrintable(QStringLiteral("%1 of %2 runs could not read their invoice").arg(unread_).arg(seeds.size())));
    }

private:
    QString scriptFault(Next next, std::mt19937_64& random)
    {
        const auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        ErpSimFaultScript& faults = wire_->erp.faults();
        const QString post = QString(routes::invoiceCompleteSale);
        const QString fetch = QString(routes::invoicePostedByNumber);
        if (next == Next::post) {
            switch (pick(0, 8)) {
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

    QString handInTwice(const ReturnCommand& command, const ReturnInvoice& invoice, QStringList& history, Next& next)
    {
        auto first = wire_->workflow.processReturn(command, invoice);
        auto second = wire_->workflow.processReturn(command, invoice);
        const QString one = outcomeOf(first);
        const QString two = outcomeOf(second);
        history.append(one);
        if (one != two) return QStringLiteral("the two calls answered \"%1\" and \"%2\"").arg(one, two);
        if (one.startsWith(QLatin1String("unexpected"))) return one;
        next = nextAfter(one);
        return {};
    }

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
        // A debtor invoice of the seed's own: 3 for 100.00 and 2 for 50.00.
        const qint64 id = 700000 + seed;
        const QString number = QStringLiteral("INVJHB2Z7%1").arg(seed, 5, 10, QLatin1Char('0'));
        const qint64 firstLine = 800000 + 2 * static_cast<qint64>(seed);
        const QJsonObject header{{"customerId", customerId}, {"employeeId", 12},   {"branchId", 10},
                                 {"firstName", "Thabo"},     {"surname", "Nkosi"}, {"phone", "0115550100"}};
        wire_->erp.returns().addInvoice({id, number, QStringLiteral("DRS"), header,
                                         QJsonArray{erpLine(firstLine, number + QStringLiteral("-1"), 3, 100),
                                                    erpLine(firstLine + 1, number + QStringLiteral("-2"), 2, 50)}});
        wire_->terminal.execute(
            "INSERT INTO invoice_header (invoice_no, type, branch_id, terminal, customer_id, total_at, "
            "balance, guid_invoice_header, sync_status) VALUES (?1, 'DRS', 10, 2, 301, 150, 150, ?2, "
            "'SYNCED')",
            {number.toStdString(), "guid-" + number.toStdString()});
        ReturnInvoice invoice;
        try {
            invoice = *valtora::test::await(wire_->workflow.findReturnInvoice(number));
        } catch (const OnlineReturnUnavailableException&) {
            // On a loaded machine the read of the invoice can run out of time before any return is
            // handed in: such a run posts nothing and proves nothing. Too many of them fail the test.
            ++unread_;
            return settle();
        } catch (const std::exception& e) {
            return QStringLiteral("the debtor invoice was not found: ") + QString::fromUtf8(e.what());
        }
        const int lines = pick(1, 3);
        std::set<qint64> selected;
        if (lines & 1) selected.insert(firstLine);
        if (lines & 2) selected.insert(firstLine + 1);
        static const char* const quantities[] = {"1", "2", "0.5", "1.25"};
        const std::optional<Decimal> quantity =
            pick(0, 4) == 0 ? std::nullopt : std::optional<Decimal>(dec(quantities[pick(0, 3)]));
        ReturnCommand command = DebtorReturnWire::command(selected, quantity, uuidFrom(random));
        command.originalInvoiceId = id;
        history.append(QStringLiteral("lines %1, quantity %2, %3")
                           .arg(lines)
                           .arg(quantity ? QString::fromStdString(quantity->toString()) : QStringLiteral("whole"),
                                command.transactionUuid));

        Next next = Next::post;
        const int faulty = pick(1, 3);
        for (int call = 0; call < faulty && next != Next::done; ++call) {
            history.append(scriptFault(next, random));
            if (QString problem = handInTwice(command, invoice, history, next); !problem.isEmpty()) return problem;
            if (QString problem = settle(); !problem.isEmpty()) return problem;
        }
        for (int call = 0; call < 8 && next != Next::done; ++call) {
            if (QString problem = handInTwice(command, invoice, history, next); !problem.isEmpty()) return problem;
            if (QString problem = settle(); !problem.isEmpty()) return problem;
        }
        return verify(command, number, next == Next::done);
    }

    QString verify(const ReturnCommand& command, const QString& originalNo, bool answeredRecorded)
    {
        const QString uuid = command.transactionUuid;
        QList<QJsonObject> ledger;
        double balance = -1;
        {
            ErpSimStore& store = wire_->erp.store();
            QMutexLocker lock(&store.mutex);
            for (const ErpSimSyncRow& row : store.tables.rows(invoicetables::header)) {
                if (row.payload.value(QStringLiteral("transaction_uuid")).toString() == uuid)
                    ledger.append(row.payload);
            }
            if (const auto held = findInvoice(store.tables, originalNo))
                balance = rowAmount(held->header.payload.value(QStringLiteral("balance")));
        }
        if (ledger.size() > 1)
            return QStringLiteral("the ERP's ledger holds return %1 %2 times").arg(uuid).arg(ledger.size());
        const auto posted = wire_->erp.returns().posted(uuid);
        if (posted && posted->posts != 1)
            return QStringLiteral("return %1 was posted again after the ERP had it (%2 posts)")
                .arg(uuid)
                .arg(posted->posts);

        const auto headers = wire_->terminal.connection().query(
            "SELECT invoice_no, total_at FROM invoice_header WHERE transaction_uuid = ?", {uuid.toStdString()});
        if (headers.size() > 1)
            return QStringLiteral("the terminal recorded return %1 %2 times").arg(uuid).arg(headers.size());
        const bool recorded = headers.size() == 1;
        ++(recorded ? recorded_ : neverPosted_);
        if (answeredRecorded && !recorded)
            return QStringLiteral("the workflow answered a return the terminal did not record");
        if (recorded != !ledger.isEmpty()) {
            return recorded ? QStringLiteral("the terminal recorded return %1, which the ERP does not hold").arg(uuid)
                            : QStringLiteral("the ERP holds return %1, which the terminal never recorded").arg(uuid);
        }
        const double returned =
            ledger.isEmpty() ? 0 : std::abs(rowAmount(ledger.first().value(QStringLiteral("total_at"))));
        if (std::abs(balance - (150 - returned)) > 0.001)
            return QStringLiteral("invoice %1 owes %2 at the ERP after a return of %3")
                .arg(originalNo)
                .arg(balance)
                .arg(returned);
        if (recorded) {
            const QString number = QString::fromStdString(headers.front()["invoice_no"].text());
            if (number != ledger.first().value(QStringLiteral("invoice_no")).toString())
                return QStringLiteral("the terminal recorded %1 as %2").arg(uuid, number);
            const double local = std::abs(headers.front()["total_at"].toDouble().value_or(-1));
            if (std::abs(local - returned) > 0.001)
                return QStringLiteral("return %1 totals %2 at the terminal and %3 at the ERP")
                    .arg(number)
                    .arg(local)
                    .arg(returned);
        }
        return {};
    }

    std::unique_ptr<DebtorReturnWire> wire_;
    int recorded_ = 0;
    int neverPosted_ = 0;
    int unread_ = 0;
};

QTEST_GUILESS_MAIN(TestDebtorReturnAtMostOnce)
#include "tst_debtor_return_at_most_once.moc"
