// At most once, through scripted faults: instalments, expiries and refunds handed to the lay-by
// workflow against erp-sim, with the real synchronisation engine refreshing the terminal's copy.
// Each run is drawn from its seed: a lost answer after the ERP committed, a 5xx before or after the
// commit, a time-out with the work done or not, a refusal, a failing refresh; the same command
// handed in twice at once and again after the fault. Whatever happens, the ERP's ledger holds the
// operation at most once, and exactly once when the terminal reported it done; after the refresh
// the terminal's copy of the lay-by is the ERP's.
//
// ctest runs one operation a test (VALTORA_LAYBY_OPERATION); VALTORA_LAYBY_RUNS sets the runs per operation (200 by
// default); a failing run prints its seed, and VALTORA_LAYBY_SEED=<seed> replays that one run alone.

#include "layby_fixture.h"

#include "../../sync/engine/engine_fixture.h"
#include "erp-sim/erp_sim_routes.h"
#include "features/transactions/application/layby_payment_workflow.h"
#include "features/transactions/data/http_layby_payment_gateway.h"
#include "support/doubles/scripted_till_sync.h"
#include "support/erp_sim_connection.h"
#include "support/money_wire_faults.h"

#include <QLoggingCategory>
#include <QtTest>

#include <map>
#include <random>
#include <set>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;
using namespace valtora::test::laybys;
using namespace std::chrono_literals;

namespace {

constexpr qint64 customerId = 301;

class OnlineStatus final : public ExternalSyncStatusPort {
public:
    QCoro::Task<ExternalSyncState> currentState() override { co_return ExternalSyncState::online; }
};

enum class Operation { instalment, expiry, refund };

using Fault = MoneyFault;

// The faults a run draws from: the workflow records nothing locally (the refresh brings the ERP's
// lay-by), so there is no local record to fail.
constexpr Fault laybyFaults[] = {
    Fault::none,
    Fault::lostAfterCommit,
    Fault::serverErrorBefore,
    Fault::serverErrorAfter,
    Fault::timeOutAfterCommit,
    Fault::timeOutBefore,
    Fault::refusal,
    Fault::refreshFails,
};

QString moneyPath(Operation operation)
{
    switch (operation) {
    case Operation::instalment:
        return routes::laybyPayment;
    case Operation::expiry:
        return routes::laybyExpire;
    case Operation::refund:
        return routes::laybyRefund;
    }
    return {};
}

ErpSimLaybyLedgerEntry::Kind kindOf(Operation operation)
{
    switch (operation) {
    case Operation::instalment:
        return ErpSimLaybyLedgerEntry::Kind::instalment;
    case Operation::expiry:
        return ErpSimLaybyLedgerEntry::Kind::expiry;
    case Operation::refund:
        return ErpSimLaybyLedgerEntry::Kind::refund;
    }
    return {};
}

// What a hand-in answered: "done" (with whether it was refreshed), or its failure's outcome text.
struct HandIn {
    QString outcome;
    bool refreshed = false;
    QString paymentNo;
};

} // namespace

class TestLaybyAtMostOnce : public QObject {
    Q_OBJECT

    std::unique_ptr<EngineFixture> f_;
    std::shared_ptr<HttpLaybyPaymentGateway> gateway_;
    // The real engine, always for the fixture's terminal.
    ScriptedTillSync sync_;
    int run_ = 0;
    // Runs without a scripted fault, and those of them the terminal reported done. Only a
    // time-out of an unlucky, overloaded request keeps one from being done.
    int quietRuns_ = 0;
    int quietRunsDone_ = 0;
    int unsentRuns_ = 0; // runs that never reached their fault

    // The terminal's copy of the lay-by against the ERP's: header status, void and balance, and
    // the payment rows by GUID and amount. "" when they agree.
    QString compareCopies(const QString& number)
    {
        QString erp;
        {
            QMutexLocker lock(&f_->wire.erp.store().mutex);
            const auto invoice = findInvoice(f_->wire.erp.store().tables, number);
            if (!invoice) return QStringLiteral("the ERP has no %1").arg(number);
            const QJsonObject& header = invoice->header.payload;
            erp = QStringLiteral("%1 void %2 balance %3;")
                      .arg(header.value(QStringLiteral("status")).toString())
                      .arg(rowAmount(header.value(QStringLiteral("void"))))
                      .arg(rowAmount(header.value(QStringLiteral("balance"))));
            std::map<QString, double> payments;
            for (const ErpSimSyncRow& row : invoice->payments)
                payments[row.guid] = rowAmount(row.payload.value(QStringLiteral("amount")));
            for (const auto& [guid, amount] : payments)
                erp += QStringLiteral(" %1=%2").arg(guid).arg(amount);
        }
        const std::string no = number.toStdString();
        const auto headers =
            f_->db.query("SELECT status, void, balance FROM invoice_header WHERE invoice_no = ?", {no});
        if (headers.size() != 1)
            return QStringLiteral("the terminal holds %1 headers of %2").arg(headers.size()).arg(number);
        QString local = QStringLiteral("%1 void %2 balance %3;")
                            .arg(text(headers.front()["status"]))
                            .arg(headers.front()["void"].toDouble().value_or(0))
                            .arg(headers.front()["balance"].toDouble().value_or(0));
        for (const auto& row : f_->db.query("SELECT guid_invoice_payment, amount FROM invoice_payment "
                                            "WHERE invoice_no = ? AND deleted_at IS NULL ORDER BY guid_invoice_payment",
                                            {no}))
            local += QStringLiteral(" %1=%2")
                         .arg(text(row["guid_invoice_payment"]))
                         .arg(row["amount"].toDouble().value_or(0));
        return erp == local ? QString() : QStringLiteral("the ERP holds [%1], the terminal [%2]").arg(erp, local);
    }

    std::unique_ptr<OnlineLaybyPaymentWorkflow> startWorkflow()
    {
        EngineFixture* f = f_.get();
        sync_.onRefreshCustomer = [f](SyncTerminal, qint64 customer) {
            return f->sync().refreshCustomer(f->identity, customer);
        };
        sync_.onAfterUpload = [f](SyncTerminal, ScriptedTillSync::Action action) {
            return f->sync().afterSynchronized(f->identity, std::move(action));
        };
        sync_.onRefreshDebtorInvoices = [f](SyncTerminal, SyncDebtorRefresh refresh) {
            return f->sync().refreshAfterDebtorPayment(f->identity, std::move(refresh.invoiceNumbers));
        };
        return std::make_unique<OnlineLaybyPaymentWorkflow>(
            gateway_, std::make_shared<OnlineStatus>(), sync_,
            [](TerminalRegistration, LocalShift) -> QCoro::Task<void> { co_return; });
    }

    static QString outcomeText(std::exception_ptr failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const LaybyRejectedException& e) {
            return QStringLiteral("rejected ") + e.message();
        } catch (const LaybyOutcomeUnknownException&) {
            return QStringLiteral("unknown");
        } catch (const LaybyRequiresOnlineException&) {
            return QStringLiteral("online");
        } catch (const std::exception& e) {
            return QStringLiteral("other ") + QString::fromLocal8Bit(e.what());
        }
    }

    template <typename Result> static QCoro::Task<HandIn> handInTask(QCoro::Task<Result> task)
    {
        std::exception_ptr failure;
        try {
            const Result result = co_await std::move(task);
            HandIn done{QStringLiteral("done"), result.refreshed, {}};
            if constexpr (std::is_same_v<Result, LaybyPaymentResult>) {
                done.paymentNo = result.paymentNo;
            } else {
                done.paymentNo = result.refundPaymentNo.value_or(QString());
            }
            co_return done;
        } catch (...) {
            failure = std::current_exception();
        }
        co_return HandIn{outcomeText(failure), false, {}};
    }

    // One run of the operation drawn from the seed; "" when every rule held.
    QString runOnce(Operation operation, quint64 seed)
    {
        std::mt19937_64 random(seed);
        const auto draw = [&random](int below) { return static_cast<int>(random() % static_cast<quint64>(below)); };
        const Fault fault = laybyFaults[draw(static_cast<int>(std::size(laybyFaults)))];
        const bool twiceAtOnce = draw(2) == 1;
        const QString number = QStringLiteral("LB3-%1").arg(++run_, 5, 10, QLatin1Char('0'));
        const double deposit = 100 + draw(400);
        const qint64 id =
            seedLayby(f_->wire.erp, number, 1000, {deposit}, draw(4) == 0 ? 0 : customerId, SyncStoreFixture::branchId);
        const QString money = moneyPath(operation);
        const auto fail = [&](const QString& what) {
            return QStringLiteral("seed %1 (%2, %3%4): %5")
                .arg(seed)
                .arg(QLatin1String(nameOf(fault)))
                .arg(number, twiceAtOnce ? QStringLiteral(", twice at once") : QString(), what);
        };

        // The terminal holds the lay-by as it stands before the operation.
        await(f_->sync().refreshAfterDebtorPayment(f_->identity, {number.toStdString()}));
        if (const QString differs = compareCopies(number); !differs.isEmpty())
            return fail(QStringLiteral("before: ") + differs);

        ErpSimFaultScript& faults = f_->wire.erp.faults();
        scriptWireFault(faults, money, fault, 409, draw);
        if (fault == Fault::refreshFails)
            faults.push(Method::Get, routes::syncInvoiceHistory, ErpSimFault::respond(500));

        const auto workflow = startWorkflow();
        const double amount = (1 + draw(static_cast<int>((1000 - deposit) * 100))) / 100.0;
        // The terminal of the synchronised device, in its open shift.
        LaybyPaymentCommand payment = instalment(id, QByteArray::number(amount, 'f', 2).constData());
        payment.terminal.branchId = payment.shift.branchId = SyncStoreFixture::branchId;
        LaybyActionCommand change = action(id, operation == Operation::refund ? std::optional(cash()) : std::nullopt);
        change.terminal.branchId = change.shift.branchId = SyncStoreFixture::branchId;
        const auto instalmentCommand = std::make_shared<const LaybyPaymentCommand>(payment);
        const auto actionCommand = std::make_shared<const LaybyActionCommand>(change);
        const auto startHandIn = [&]() -> QCoro::Task<HandIn> {
            switch (operation) {
            case Operation::instalment:
                return handInTask(workflow->postPayment(instalmentCommand));
            case Operation::expiry:
                return handInTask(workflow->expire(actionCommand));
            case Operation::refund:
                break;
            }
            return handInTask(workflow->refund(actionCommand));
        };
        const auto handIn = [&]() { return await(startHandIn()); };

        const int sentBefore = f_->wire.count(Method::Post, money);
        std::vector<HandIn> answers;
        if (twiceAtOnce) {
            // The first is on its way when the second comes: the second is refused at once.
            auto first = startHandIn();
            const HandIn second = handIn();
            answers.push_back(await(std::move(first)));
            if (second.outcome != QLatin1String("rejected A layby operation is already running."))
                return fail(QStringLiteral("the command handed in at once again answered ") + second.outcome);
        } else {
            answers.push_back(handIn());
        }
        const int sentAfterFirst = f_->wire.count(Method::Post, money);
        answers.push_back(handIn());
        const int sentAfterSecond = f_->wire.count(Method::Post, money);

        int held = 0;
        QString ledgerPaymentNo;
        for (const ErpSimLaybyLedgerEntry& entry : f_->wire.erp.laybys().ledger()) {
            if (entry.invoiceNo == number && entry.kind == kindOf(operation)) {
                ++held;
                ledgerPaymentNo = entry.paymentNo;
            }
        }
        if (held > 1) return fail(QStringLiteral("the ledger holds the operation %1 times").arg(held));
        bool reportedDone = false;
        for (const HandIn& answer : answers) {
            if (answer.outcome != QLatin1String("done")) continue;
            reportedDone = true;
            if (held != 1) return fail(QStringLiteral("reported done, the ledger holds it %1 times").arg(held));
            if (answer.paymentNo != ledgerPaymentNo)
                return fail(QStringLiteral("reported %1, the ledger holds %2").arg(answer.paymentNo, ledgerPaymentNo));
        }
        if (answers[0].outcome == QLatin1String("unknown")) {
            if (answers[1].outcome != QLatin1String("unknown") || sentAfterSecond != sentAfterFirst)
                return fail(QStringLiteral("a blocked lay-by answered %1 and sent again").arg(answers[1].outcome));
        }
        if (answers[0].outcome == QLatin1String("done") && sentAfterSecond != sentAfterFirst)
            return fail(QStringLiteral("the same command was sent again"));
        if (fault == Fault::none) {
            ++quietRuns_;
            if (reportedDone) ++quietRunsDone_;
        }
        if (answers.back().outcome == QLatin1String("done") && answers.back().refreshed) {
            if (const QString differs = compareCopies(number); !differs.isEmpty())
                return fail(QStringLiteral("refreshed: ") + differs);
        }
        // A slow server does the work only after its delay, which may still run after the terminal
        // gave up; the ERP's lay-by to compare with is the one after that work. A request that never
        // reached the server (a read before it ran out of time) left nothing to wait for.
        if (fault == Fault::timeOutAfterCommit && f_->wire.erp.faults().pending() == 0) {
            const auto landed = [&] {
                for (const ErpSimLaybyLedgerEntry& entry : f_->wire.erp.laybys().ledger()) {
                    if (entry.invoiceNo == number && entry.kind == kindOf(operation)) return true;
                }
                return false;
            };
            if (!QTest::qWaitFor(landed, 10000)) return fail(QStringLiteral("the slow server's work never landed"));
        }
        // A fault still waiting was never hit; it must not hit the check's own refresh below.
        const bool faultUnused = f_->wire.erp.faults().pending() != 0;
        f_->wire.erp.faults().clear();
        // Whatever the outcome, the next refresh brings the ERP's lay-by.
        try {
            await(f_->sync().refreshAfterDebtorPayment(f_->identity, {number.toStdString()}));
        } catch (const std::exception& e) {
            return fail(QStringLiteral("the refresh after the run failed: ") + QString::fromLocal8Bit(e.what()));
        }
        if (const QString differs = compareCopies(number); !differs.isEmpty())
            return fail(QStringLiteral("after: ") + differs);
        if (faultUnused) {
            // On a loaded machine a read before the money request can run out of time, so that the
            // request never went out, or the request itself can, so that no refresh followed: such a
            // run proves nothing about its fault, but must not have posted twice either (checked
            // above). Too many of them fail the test below.
            const bool unsent = f_->wire.count(Method::Post, money) == sentBefore;
            if (unsent || (fault == Fault::refreshFails && !reportedDone)) {
                ++unsentRuns_;
                return {};
            }
            return fail(QStringLiteral("the scripted fault was never hit"));
        }
        return {};
    }

    void runAll(Operation operation, const char* name)
    {
        // ctest runs the three operations as shards side by side.
        const QString shard = qEnvironmentVariable("VALTORA_LAYBY_OPERATION");
        if (!shard.isEmpty() && shard != QLatin1String(name)) QSKIP("another shard runs this operation");
        bool ok = false;
        const quint64 replay = qEnvironmentVariable("VALTORA_LAYBY_SEED").toULongLong(&ok);
        if (ok) {
            const QString problem = runOnce(operation, replay);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            return;
        }
        const int runs = qMax(1, qEnvironmentVariableIntValue("VALTORA_LAYBY_RUNS", &ok));
        const int count = ok ? runs : 200;
        const quint64 base = QRandomGenerator::global()->generate64() >> 16;
        qInfo("seeds %llu to %llu (replay one with VALTORA_LAYBY_SEED=<seed>)", base, base + count - 1);
        quietRuns_ = quietRunsDone_ = unsentRuns_ = 0;
        for (int n = 0; n < count; ++n) {
            const QString problem = runOnce(operation, base + n);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        QVERIFY2(
            quietRunsDone_ * 2 >= quietRuns_,
            qPrintable(
                QStringLiteral("only %1 of %2 runs without a fault were done").arg(quietRunsDone_).arg(quietRuns_)));
        QVERIFY2(unsentRuns_ * 4 <= count,
                 qPrintable(QStringLiteral("%1 of %2 runs never reached their fault").arg(unsentRuns_).arg(count)));
    }

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*.warning=false")); }

    void init()
    {
        f_ = std::make_unique<EngineFixture>();
        ErpSimulator& erp = f_->wire.erp;
        addSupervisor(erp);
        f_->wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-301"),
                               QJsonObject{{QStringLiteral("id"), customerId},
                                           {QStringLiteral("guid_customer"), QStringLiteral("cust-301")},
                                           {QStringLiteral("customer_no"), QStringLiteral("C000301")},
                                           {QStringLiteral("first_name"), QStringLiteral("Naledi")},
                                           {QStringLiteral("surname"), QStringLiteral("Khumalo")},
                                           {QStringLiteral("type"), QStringLiteral("CASH")},
                                           {QStringLiteral("balance"), 0}});
        gateway_ = std::make_shared<HttpLaybyPaymentGateway>(
            deviceSessionClient(erp, QStringLiteral("rt-laybys"), moneyFaultTimeouts()));
        run_ = 0;
    }

    void cleanup()
    {
        gateway_.reset();
        f_.reset();
    }

    void instalments() { runAll(Operation::instalment, "instalments"); }
    void expiries() { runAll(Operation::expiry, "expiries"); }
    void refunds() { runAll(Operation::refund, "refunds"); }
};

QTEST_GUILESS_MAIN(TestLaybyAtMostOnce)
#include "tst_layby_at_most_once.moc"
