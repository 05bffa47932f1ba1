// Every payment on account reaches the ERP at most once, whatever the wire does to it, and exactly
// once when the terminal reported it posted. Each seed pays a small sum in cash off the debtor's
// sale under a transaction UUID of its own, scripts one fault (an answer lost after the commit, a
// server error before or after it, a time-out with the work done or not, a refusal, a failing
// local record or refresh), hands the payment in (twice at once for some seeds) and hands it in
// again after the fault. Then erp-sim holds the payment at most once, exactly once when an answer
// was an outcome; no pay request followed an unknown outcome; and after a refresh the terminal's
// payment rows and balance of the sale are the ERP's, with no mirror row left beside them.
//
// All seeds share one erp-sim and one terminal, as a till's payments do. A failing seed is printed;
// VALTORA_DEBTOR_PAYMENT_SEED=<n> replays just that seed, VALTORA_DEBTOR_PAYMENT_SEEDS=<count>
// changes how many run (200 in CI, 40 elsewhere), and VALTORA_DEBTOR_PAYMENT_SHARD=k/n takes every
// n-th seed (ctest runs the shards side by side).

#include "debtor_payment_flow.h"

#include "erp-sim/payments/erp_sim_debtor_payments.h"
#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"
#include "features/transactions/domain/debtor_payment_failures.h"
#include "support/await.h"
#include "support/decimal.h"
#include "support/money_wire_faults.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QtTest>

#include <map>
#include <random>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;
using namespace std::chrono_literals;

namespace {

// A run draws any of the faults up to a failing refresh, on the wire and beside it.
using Fault = MoneyFault;
constexpr int faultCount = static_cast<int>(Fault::refreshFails) + 1;

// "complete", "saved", "posted", or the failure's kind.
QCoro::Task<QString> answerTask(QCoro::Task<DebtorPaymentOutcome> task)
{
    std::exception_ptr failure;
    try {
        const DebtorPaymentOutcome outcome = co_await std::move(task);
        co_return outcome.isComplete() ? QStringLiteral("complete")
                                       : (outcome.localSaved ? QStringLiteral("saved") : QStringLiteral("posted"));
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const DebtorPaymentOutcomeUnknownException&) {
        co_return QStringLiteral("unknown");
    } catch (const DebtorPaymentRejectedException&) {
        co_return QStringLiteral("rejected");
    } catch (const std::exception& e) {
        co_return QStringLiteral("other ") + QString::fromUtf8(e.what());
    }
}

bool isOutcome(const QString& answer)
{
    return answer == QLatin1String("complete") || answer == QLatin1String("saved") || answer == QLatin1String("posted");
}

} // namespace

class TestDebtorPaymentAtMostOnce : public QObject {
    Q_OBJECT

    std::unique_ptr<DebtorPaymentFlow> flow_;

    // The sale's payment rows and balance in the ERP and on the terminal; "" when they agree.
    QString compareCopies()
    {
        const QString number = QString::fromStdString(DebtorPaymentFlow::saleNo);
        std::multiset<QString> erp;
        double erpBalance = -1;
        {
            QMutexLocker lock(&flow_->f.wire.erp.store().mutex);
            const auto invoice = findInvoice(flow_->f.wire.erp.store().tables, number);
            erpBalance = rowAmount(invoice->header.payload.value(QStringLiteral("balance")));
            for (const ErpSimSyncRow& row : invoice->payments)
                erp.insert(QStringLiteral("%1 %2")
                               .arg(row.payload.value(QStringLiteral("invoice_payment_no")).toString())
                               .arg(rowAmount(row.payload.value(QStringLiteral("amount")))));
        }
        std::multiset<QString> local;
        for (const auto& row : flow_->f.db.query("SELECT invoice_payment_no, amount FROM invoice_payment "
                                                 "WHERE invoice_no = ? AND deleted_at IS NULL",
                                                 {DebtorPaymentFlow::saleNo}))
            local.insert(
                QStringLiteral("%1 %2").arg(q(row.at(0).toText().value_or(""))).arg(row.at(1).toDouble().value_or(-1)));
        const double localBalance =
            flow_->f.db.one("SELECT balance FROM invoice_header WHERE invoice_no = ?", {DebtorPaymentFlow::saleNo})
                .at(0)
                .toDouble()
                .value_or(-2);
        if (erp == local && qFuzzyCompare(1 + erpBalance, 1 + localBalance)) return {};
        const auto joined = [](const std::multiset<QString>& rows) {
            return QStringList(rows.begin(), rows.end()).join(", ");
        };
        return QStringLiteral("the ERP holds [%1] balance %2, the terminal [%3] balance %4")
            .arg(joined(erp))
            .arg(erpBalance)
            .arg(joined(local))
            .arg(localBalance);
    }

    QString runSeed(quint32 seed)
    {
        std::mt19937 random(seed);
        const auto draw = [&random](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
        const Fault fault = static_cast<Fault>(draw(faultCount));
        const bool twiceAtOnce = draw(2) == 1;
        DebtorPaymentCommand command = flow_->command();
        command.transactionUuid = QStringLiteral("00000000-0000-4000-8000-%1").arg(seed, 12, 10, QLatin1Char('0'));
        LocalSalePayment cash = command.payments.front();
        cash.amount = Decimal::fromInt(1 + draw(50)) / Decimal::fromInt(100);
        command.payments = {cash};
        const auto fail = [&](const QString& what) {
            return QStringLiteral("seed %1 (%2%3): %4")
                .arg(seed)
                .arg(QLatin1String(nameOf(fault)), twiceAtOnce ? QStringLiteral(", twice at once") : QString(), what);
        };

        ErpSimFaultScript& faults = flow_->f.wire.erp.faults();
        const QString pay = HttpDebtorPaymentGateway::payPath;
        scriptWireFault(faults, pay, fault, 422, draw);
        if (fault == Fault::recordFails) flow_->store->failures = 1;
        if (fault == Fault::refreshFails) flow_->refresh->failures = 1;

        const auto requests = [&] { return flow_->payRequests(); };
        const int before = requests();
        std::vector<QString> answers;
        if (twiceAtOnce) {
            auto first = answerTask(flow_->workflow->postPayment(command));
            auto second = answerTask(flow_->workflow->postPayment(command));
            answers.push_back(await(std::move(first)));
            const QString joined = await(std::move(second));
            if (joined != answers.front())
                return fail(QStringLiteral("joined call answered %1, the first %2").arg(joined, answers.front()));
        } else {
            answers.push_back(await(answerTask(flow_->workflow->postPayment(command))));
        }
        const int afterFirst = requests();
        if (afterFirst - before > 1) return fail(QStringLiteral("%1 pay requests at once").arg(afterFirst - before));
        answers.push_back(await(answerTask(flow_->workflow->postPayment(command))));
        const int afterSecond = requests();

        // A slow server does the work only after its delay, which may still run after the terminal
        // gave up: wait for it, so that it lands neither unseen here nor inside a later run. A request
        // that never reached the server (a read before it ran out of time) left nothing to wait for.
        if (fault == Fault::timeOutAfterCommit && faults.pending() == 0 &&
            !QTest::qWaitFor([&] { return bool(flow_->f.wire.erp.debtorPayments().posted(command.transactionUuid)); },
                             10000))
            return fail(QStringLiteral("the slow server's payment never landed"));
        const auto posted = flow_->f.wire.erp.debtorPayments().posted(command.transactionUuid);
        for (const QString& answer : answers) {
            if (isOutcome(answer) && !posted) return fail(QStringLiteral("reported posted, the ERP does not hold it"));
            if (!isOutcome(answer) && answer != QLatin1String("unknown") && answer != QLatin1String("rejected"))
                return fail(QStringLiteral("answered ") + answer);
        }
        if (answers.front() == QLatin1String("unknown") &&
            (answers.back() != QLatin1String("unknown") || afterSecond != afterFirst))
            return fail(QStringLiteral("after an unknown outcome: %1 and %2 more pay requests")
                            .arg(answers.back())
                            .arg(afterSecond - afterFirst));
        if (isOutcome(answers.front()) && afterSecond != afterFirst)
            return fail(QStringLiteral("a posted payment was sent again"));
        if (answers.back() != QLatin1String("complete") && answers.back() != QLatin1String("unknown"))
            return fail(QStringLiteral("the retry answered ") + answers.back());

        // Whatever the outcome, after a refresh the terminal holds the ERP's rows and balance.
        await(flow_->f.sync().refreshAfterDebtorPayment(flow_->f.identity, {DebtorPaymentFlow::saleNo},
                                                        {DebtorPaymentFlow::debtorId}));
        if (const QString differs = compareCopies(); !differs.isEmpty()) return fail(differs);
        if (faults.pending() != 0) {
            faults.clear();
            return fail(QStringLiteral("the scripted fault was never hit"));
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*.warning=false\nvaltora_pos.*.critical=false"));
        flow_ = std::make_unique<DebtorPaymentFlow>(moneyFaultTimeouts());
    }

    void cleanupTestCase() { flow_.reset(); }

    void everyPaymentAtMostOnceAndOnceWhenReported()
    {
        const std::vector<quint32> seeds =
            seedsFromEnvironment("VALTORA_DEBTOR_PAYMENT", qEnvironmentVariableIsSet("CI") ? 200 : 40);
        qInfo("%zu seeds", seeds.size());
        for (const quint32 seed : seeds) {
            const QString problem = runSeed(seed);
            QVERIFY2(problem.isEmpty(),
                     qPrintable(problem + QStringLiteral(" (replay with VALTORA_DEBTOR_PAYMENT_SEED=%1)").arg(seed)));
        }
    }
};

QTEST_GUILESS_MAIN(TestDebtorPaymentAtMostOnce)
#include "tst_debtor_payment_at_most_once.moc"
