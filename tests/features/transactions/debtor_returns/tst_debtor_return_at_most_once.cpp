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
#include "return_at_most_once.h"

#include "support/decimal.h"

#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QtTest>

#include <cmath>
#include <memory>
#include <random>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test::debtorreturns;
using namespace valtora::test::returnsonce;
using valtora::test::dec;

namespace {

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
        wire_ = std::make_unique<DebtorReturnWire>(returnFaultTimeouts());
        wire_->terminal.exec("PRAGMA synchronous = OFF");
    }

    void cleanupTestCase() { wire_.reset(); }

    void everyDebtorReturnAtMostOnce()
    {
        const std::vector<quint32> seeds =
            valtora::test::seedsFromEnvironment("VALTORA_DEBTOR_RETURN", qEnvironmentVariableIsSet("CI") ? 200 : 40);
        const int failures = runSeeds(seeds, "VALTORA_DEBTOR_RETURN_SEED",
                                      [this](quint32 seed, QStringList& history) { return runSeed(seed, history); });
        qInfo("%d returns recorded, %d never posted by the ERP, %d invoices not read in time", tally_.recorded,
              tally_.neverPosted, unread_);
        QCOMPARE(failures, 0);
        QVERIFY2(unread_ * 4 <= static_cast<int>(seeds.size()),
                 qPrintable(QStringLiteral("%1 of %2 runs could not read their invoice").arg(unread_).arg(seeds.size())));
    }

private:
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
            return settle(*wire_);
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
        const QString problem = handInThroughFaults(*wire_, random, false, history, next,
                                                    [this, &command, &invoice, &history](Next& after) {
                                                        return handInTwice<DebtorReturnOutcomeUnknownException>(
                                                            wire_->workflow, command, invoice, false, history, after);
                                                    });
        if (!problem.isEmpty()) return problem;
        return verify(command, number, next == Next::done);
    }

    QString verify(const ReturnCommand& command, const QString& originalNo, bool answeredRecorded)
    {
        const QString uuid = command.transactionUuid;
        ReturnHeld held;
        if (QString problem = readHeldOnce(*wire_, wire_->terminal, uuid, held); !problem.isEmpty()) return problem;
        const QList<QJsonObject>& ledger = held.ledger;
        const auto& headers = held.headers;
        const bool recorded = held.recorded();
        double balance = -1;
        {
            ErpSimStore& store = wire_->erp.store();
            QMutexLocker lock(&store.mutex);
            if (const auto invoice = findInvoice(store.tables, originalNo))
                balance = rowAmount(invoice->header.payload.value(QStringLiteral("balance")));
        }
        tally_.count(recorded);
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
    ReturnTally tally_;
    int unread_ = 0;
};

QTEST_GUILESS_MAIN(TestDebtorReturnAtMostOnce)
#include "tst_debtor_return_at_most_once.moc"
