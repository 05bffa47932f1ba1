// The lay-by workflow's guards, with the real gateway against erp-sim over loopback TLS and the
// synchronisation callbacks as recorders: one money operation per lay-by, a lay-by blocked after an
// unknown outcome, results kept per command object, the refresh retried alone.

#include "layby_fixture.h"

#include "erp-sim/erp_sim_routes.h"
#include "features/transactions/application/layby_payment_workflow.h"
#include "features/transactions/data/http_layby_payment_gateway.h"
#include "support/doubles/scripted_till_sync.h"
#include "support/erp_sim_connection.h"
#include "support/held_answer_gate.h"

#include <QLoggingCategory>
#include <QtTest>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <cstddef>
#include <list>
#include <new>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;
using namespace valtora::test::laybys;

namespace {

// The workflow shares this object with the test, so a change of state shows at the next
// currentState call, even in the middle of an operation.
class FakeStatus final : public ExternalSyncStatusPort {
public:
    ExternalSyncState state = ExternalSyncState::online;
    QCoro::Task<ExternalSyncState> currentState() override { co_return state; }
};

// Makes commands in slots of its own: a command's slot is free again once the command is destroyed,
// and the next command takes the first free slot, so a let-go command's address is reused at once.
// It must outlive every command it made.
class CommandSlots {
public:
    std::shared_ptr<const LaybyPaymentCommand> make(LaybyPaymentCommand value)
    {
        // A linear search from the front gives the lowest free slot; the list grows by one slot
        // when all are in use, as on the first call.
        auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return !slot.used; });
        if (free == slots_.end()) free = slots_.emplace(slots_.end());
        Slot* slot = &*free;
        auto* command = new (slot->bytes) LaybyPaymentCommand(std::move(value));
        // Marked after the constructor has run: had it thrown, the slot would still count as free.
        slot->used = true;
        // The deleter ends the command's life by hand, since placement new took no heap memory,
        // and then frees the slot. It runs when the last shared_ptr goes, so a copy kept by the
        // workflow keeps the slot in use.
        return std::shared_ptr<const LaybyPaymentCommand>(command, [slot](const LaybyPaymentCommand* made) {
            made->~LaybyPaymentCommand();
            slot->used = false;
        });
    }

    // True when the command once made at this address has been destroyed, which means that nobody
    // holds it any more. False for a command still alive and for an address outside the slots.
    bool isFree(const void* address) const
    {
        return std::any_of(slots_.begin(), slots_.end(), [address](const Slot& slot) {
            return static_cast<const void*>(slot.bytes) == address && !slot.used;
        });
    }

private:
    struct Slot {
        alignas(LaybyPaymentCommand) std::byte bytes[sizeof(LaybyPaymentCommand)];
        bool used = false;
    };
    // A list never moves its elements as it grows, so the Slot pointer in each deleter and the
    // command built in the bytes stay valid; a vector would break both.
    std::list<Slot> slots_; // addresses that stay put
};

} // namespace

using Gate = test::HeldAnswerGate;

class TestLaybyPaymentWorkflow : public QObject {
    Q_OBJECT

    // Outlives the workflow, which may hold commands made in it.
    CommandSlots commandSlots_;
    std::unique_ptr<ErpSimConnection> conn_;
    std::shared_ptr<FakeStatus> status_;
    ScriptedTillSync sync_;
    std::unique_ptr<OnlineLaybyPaymentWorkflow> workflow_;
    // The callbacks in the order they were called: "customer <id>", "ready" and "accepted
    // <number>". Tests clear it to look at a retry alone.
    QStringList calls_;
    bool failAccepted_ = false;
    bool failReadiness_ = false;
    bool offlineAfterReadiness_ = false;
    // Null lets the refresh after a payment run straight through. Otherwise it points at a gate
    // local to the test, which holds that refresh until opened; init resets it before the next
    // test.
    Gate* acceptedGate_ = nullptr;
    qint64 id_ = 0;

    // Counts requests, not bookings: a refused instalment counts here but leaves no ledger entry.
    int payments() { return conn_->count(Method::Post, routes::laybyPayment); }

    // Each call makes a new object, and the workflow tells commands apart by object. A test that
    // hands in the same command again must keep the pointer. An id of 0 stands for the test's own
    // lay-by.
    std::shared_ptr<const LaybyPaymentCommand> command(const char* amount, qint64 id = 0)
    {
        return std::make_shared<const LaybyPaymentCommand>(instalment(id ? id : id_, amount));
    }

    // The failure a task raises, as the very object it is (none when it succeeds).
    template <typename T> std::exception_ptr failureOf(QCoro::Task<T> task)
    {
        try {
            await(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false")); }

    // A new ERP and a new workflow for each test, so no kept result or blocked lay-by passes from
    // one test to the next.
    void init()
    {
        conn_ = std::make_unique<ErpSimConnection>();
        addSupervisor(conn_->erp);
        // 1000 with a deposit of 500 leaves a balance of 500, which bounds what the tests can pay
        // in.
        id_ = seedLayby(conn_->erp, QStringLiteral("LB10-00001"), 1000, {500});
        status_ = std::make_shared<FakeStatus>();
        calls_.clear();
        failAccepted_ = failReadiness_ = offlineAfterReadiness_ = false;
        acceptedGate_ = nullptr;
        sync_.onRefreshCustomer = [this](SyncTerminal, qint64 customerId) -> QCoro::Task<void> {
            calls_.append(QStringLiteral("customer %1").arg(customerId));
            co_return;
        };
        sync_.onRefreshDebtorInvoices = [this](SyncTerminal, SyncDebtorRefresh refresh) -> QCoro::Task<void> {
            // Logged before the gate, so that a test can see the refresh has started while it is
            // still held.
            calls_.append(QStringLiteral("accepted ") + QString::fromStdString(refresh.invoiceNumbers.front()));
            if (acceptedGate_) co_await qCoro(acceptedGate_, &Gate::opened);
            // The co_await above makes this lambda a coroutine even without a gate, so the
            // exception is kept in the task and reaches the workflow when it awaits the refresh.
            if (failAccepted_) throw std::runtime_error("The refresh failed.");
        };
        workflow_ = std::make_unique<OnlineLaybyPaymentWorkflow>(
            std::make_shared<HttpLaybyPaymentGateway>(conn_->client), status_, sync_,
            [this](TerminalRegistration, LocalShift) -> QCoro::Task<void> {
                calls_.append(QStringLiteral("ready"));
                if (failReadiness_) throw InvalidLaybyException();
                // Goes offline after the workflow's first look at the status and before the money
                // request, to reach the second look.
                if (offlineAfterReadiness_) status_->state = ExternalSyncState::offline;
                co_return;
            });
    }

    void cleanup()
    {
        // The workflow owns the gateway that uses the connection's client, so it goes before the
        // connection.
        workflow_.reset();
        conn_.reset();
    }

    void anInstalmentRefreshesBeforeAndAfter()
    {
        const LaybyPaymentResult result = await(workflow_->postPayment(command("100")));
        QVERIFY(result.refreshed);
        // The first "customer 1" and "ready" come before the money request; the second "customer
        // 1" and "accepted" are the refresh after it.
        QCOMPARE(calls_, QStringList({"customer 1", "ready", "customer 1", "accepted LB10-00001"}));
        QCOMPARE(payments(), 1);
    }

    void twoInstalmentsOfOneLaybyTogether()
    {
        // A QCoro task starts running at the call, so the first instalment already holds the
        // lay-by when the second is handed in. The dash in the outcome stands where an ERP refusal
        // shows its HTTP status, as in "rejected 409 Not now."
        auto first = workflow_->postPayment(command("100"));
        QCOMPARE(outcomeOf(workflow_->postPayment(command("50"))),
                 QStringLiteral("rejected - A layby operation is already running."));
        QCOMPARE(outcomeOf(workflow_->ensurePaymentReady(id_)),
                 QStringLiteral("rejected - Layby is unavailable for payment."));
        await(std::move(first));
        QCOMPARE(payments(), 1);
        QCOMPARE(conn_->erp.laybys().ledger().size(), 1);
    }

    // The guard is per lay-by: a running instalment on one does not refuse an instalment on
    // another.
    void instalmentsOfTwoLaybysTogether()
    {
        const qint64 other = seedLayby(conn_->erp, QStringLiteral("LB10-00002"), 300, {100});
        auto first = workflow_->postPayment(command("100"));
        auto second = workflow_->postPayment(command("50", other));
        await(std::move(first));
        await(std::move(second));
        QCOMPARE(payments(), 2);
    }

    // A lost answer blocks the lay-by until restart: every later operation on it raises the very
    // same failure and nothing is sent; the cached result of another command stays answered.
    void anUnknownOutcomeBlocksTheLayby()
    {
        const auto done = command("10");
        await(workflow_->postPayment(done));
        // The ERP books the instalment and then drops the connection, so the terminal cannot know
        // whether the money was taken.
        conn_->erp.faults().push(Method::Post, routes::laybyPayment, ErpSimFault::commitThenDrop());
        const std::exception_ptr first = failureOf(workflow_->postPayment(command("100")));
        QVERIFY(first);
        // Counts requests of all kinds, so a mere read sent for the blocked lay-by would show as
        // well.
        const int requests = conn_->requests();
        // Rethrows both failures and compares the addresses of the caught objects; a new exception
        // of the same type and text would not pass. Holding first keeps its object alive for the
        // comparison.
        const auto sameFailure = [&first](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const LaybyOutcomeUnknownException& e) {
                try {
                    std::rethrow_exception(first);
                } catch (const LaybyOutcomeUnknownException& original) {
                    return &e == &original;
                }
            } catch (...) {
            }
            return false;
        };
        // A new command object, so the answer comes from the block on the lay-by and not from a
        // result kept for the command.
        QVERIFY(sameFailure(failureOf(workflow_->postPayment(command("100")))));
        QVERIFY(sameFailure(failureOf(workflow_->expire(std::make_shared<const LaybyActionCommand>(action(id_))))));
        QVERIFY(
            sameFailure(failureOf(workflow_->refund(std::make_shared<const LaybyActionCommand>(action(id_, cash()))))));
        QVERIFY(sameFailure(failureOf(workflow_->ensurePaymentReady(id_))));
        QVERIFY(sameFailure(failureOf(workflow_->ensureActionReady(id_))));
        QVERIFY(sameFailure(
            failureOf(workflow_->prepareRefund(std::make_shared<const LaybyActionCommand>(action(id_, cash()))))));
        QCOMPARE(conn_->requests(), requests);
        // The kept result is looked up before the block: this command finished before the fault
        // and still answers with its 10.
        QCOMPARE(await(workflow_->postPayment(done)).amountPaid, dec("10"));
        QCOMPARE(conn_->requests(), requests);
        // The ERP did take it: the ledger holds both, the terminal sent the second once.
        QCOMPARE(conn_->erp.laybys().ledger().size(), 2);
    }

    // A refusal is a known outcome, so it neither blocks the lay-by nor is kept for the command:
    // the same object is sent again and booked. That makes two requests and one ledger entry.
    void aRefusalLeavesTheLaybyIdle()
    {
        const auto same = command("100");
        conn_->answerNext(Method::Post, routes::laybyPayment, R"({"message":"Not now."})", 409);
        QCOMPARE(outcomeOf(workflow_->postPayment(same)), QStringLiteral("rejected 409 Not now."));
        QCOMPARE(outcomeOf(workflow_->postPayment(same)), QStringLiteral("ok"));
        QCOMPARE(payments(), 2);
        QCOMPARE(conn_->erp.laybys().ledger().size(), 1);
    }

    void aFailedRefreshIsRetriedAlone()
    {
        const auto same = command("100");
        failAccepted_ = true;
        // The money is booked by now, so a failing refresh does not fail the payment; it shows as
        // refreshed being false.
        QVERIFY(!await(workflow_->postPayment(same)).refreshed);
        failAccepted_ = false;
        calls_.clear();
        const LaybyPaymentResult again = await(workflow_->postPayment(same));
        QVERIFY(again.refreshed);
        QCOMPARE(again.amountPaid, dec("100"));
        // Neither "ready" nor the customer refresh before payment appears: the retry goes straight
        // to the refresh, and the amount comes from the kept result.
        QCOMPARE(calls_, QStringList({"customer 1", "accepted LB10-00001"}));
        QCOMPARE(payments(), 1);
    }

    void twoRetriesShareOneRefresh()
    {
        const auto same = command("100");
        failAccepted_ = true;
        await(workflow_->postPayment(same));
        failAccepted_ = false;
        calls_.clear();
        Gate gate;
        acceptedGate_ = &gate;
        auto first = workflow_->postPayment(same);
        auto second = workflow_->postPayment(same);
        // Two entries mean that the shared refresh has reached the gate. Opening it earlier could
        // let the signal pass before anyone waits for it. A second refresh of its own would add
        // further entries.
        QTRY_COMPARE(calls_.size(), 2);
        gate.open();
        QVERIFY(await(std::move(first)).refreshed);
        QVERIFY(await(std::move(second)).refreshed);
        QCOMPARE(calls_, QStringList({"customer 1", "accepted LB10-00001"}));
    }

    // A result already refreshed is answered ahead of the online check, without a request or a
    // callback.
    void aRefreshedResultIsAnsweredEvenOffline()
    {
        const auto same = command("100");
        await(workflow_->postPayment(same));
        status_->state = ExternalSyncState::offline;
        calls_.clear();
        const int requests = conn_->requests();
        QVERIFY(await(workflow_->postPayment(same)).refreshed);
        QCOMPARE(conn_->requests(), requests);
        QVERIFY(calls_.isEmpty());
    }

    void aNewCommandOfTheSameAmountIsPostedAgain()
    {
        await(workflow_->postPayment(command("100")));
        await(workflow_->postPayment(command("100")));
        QCOMPARE(conn_->erp.laybys().ledger().size(), 2);
    }

    // A command made after an earlier one was let go may sit where the earlier one lived; it is a
    // new instalment all the same. The commands come from slots that give a let-go command's address
    // to the very next one, as any allocator may: the reuse does not hang on the allocator (nor on
    // a sanitizer's, which holds freed memory back).
    void aCommandMadeAfterAnotherWasDestroyedIsPosted()
    {
        // Two instalments of 10 a round make 40 entries and 400 in all, within the balance of 500.
        for (int round = 0; round < 20; ++round) {
            auto earlier = commandSlots_.make(instalment(id_, "10"));
            const void* const earlierAddress = earlier.get();
            await(workflow_->postPayment(earlier));
            earlier.reset();
            // If the workflow still holds the earlier command, its slot stays in use and the
            // address cannot come back. The address check below therefore applies just when the
            // command is gone; the payment check holds either way.
            const bool earlierGone = commandSlots_.isFree(earlierAddress);
            auto next = commandSlots_.make(instalment(id_, "10"));
            if (earlierGone) QCOMPARE(static_cast<const void*>(next.get()), earlierAddress);
            // In round 0 the earlier command takes P2 and the next must get P3; a result wrongly
            // kept by address would answer P2 again.
            QCOMPARE(await(workflow_->postPayment(next)).paymentNo,
                     QStringLiteral("LB10-00001-P%1").arg(2 * round + 3));
        }
        QCOMPARE(conn_->erp.laybys().ledger().size(), 40);
    }

    void withoutCustomerOnlyTheLaybyIsRefreshed()
    {
        // Customer 0 means none, so both customer refreshes, before and after the payment, drop
        // out.
        const qint64 anonymous = seedLayby(conn_->erp, QStringLiteral("LB10-00003"), 200, {50}, 0);
        await(workflow_->postPayment(command("50", anonymous)));
        QCOMPARE(calls_, QStringList({"ready", "accepted LB10-00003"}));
    }

    void offlineBeforeTheMoneyRequest()
    {
        offlineAfterReadiness_ = true;
        // The status is read again after the readiness step; without that second look the money
        // request would go out offline.
        QCOMPARE(outcomeOf(workflow_->postPayment(command("100"))), QStringLiteral("online"));
        QCOMPARE(payments(), 0);
        status_->state = ExternalSyncState::online;
        offlineAfterReadiness_ = false;
        // Nothing was sent, so the outcome is known and the lay-by is free for the next command.
        QCOMPARE(outcomeOf(workflow_->postPayment(command("100"))), QStringLiteral("ok"));
    }

    void aReadinessFailurePassesAndSendsNothing()
    {
        failReadiness_ = true;
        // The exception comes through as thrown, neither turned into a refusal nor into an unknown
        // outcome, and the lay-by is released, as the payment below shows.
        QCOMPARE(outcomeOf(workflow_->postPayment(command("100"))),
                 QStringLiteral("other The lay-by is not eligible."));
        QCOMPARE(payments(), 0);
        failReadiness_ = false;
        QCOMPARE(outcomeOf(workflow_->postPayment(command("100"))), QStringLiteral("ok"));
    }

    // An expiry and a refund of one command object are two operations.
    void expiryAndRefundOfOneCommandAreApart()
    {
        const auto both = std::make_shared<const LaybyActionCommand>(action(id_, cash()));
        await(workflow_->expire(both));
        // Were results kept by command object alone, the refund would answer with the expiry's
        // result. Instead it is checked for itself and finds the lay-by expired.
        QCOMPARE(outcomeOf(workflow_->refund(both)), QStringLiteral("rejected - Layby is unavailable for refund."));
        QCOMPARE(outcomeOf(workflow_->ensureActionReady(id_)),
                 QStringLiteral("rejected - Layby is unavailable for payment."));
    }

    void aLaybyWithoutBalanceTakesNoInstalment()
    {
        // The deposit of 500 and this 500 make up the 1000. With no balance left an instalment is
        // refused, while expiry and refund remain open.
        await(workflow_->postPayment(command("500")));
        QCOMPARE(outcomeOf(workflow_->ensurePaymentReady(id_)),
                 QStringLiteral("rejected - Layby is unavailable for payment."));
        QCOMPARE(outcomeOf(workflow_->ensureActionReady(id_)), QStringLiteral("ok"));
    }

    void readsNeedTheErpOnline()
    {
        status_->state = ExternalSyncState::offline;
        QCOMPARE(outcomeOf(workflow_->searchLaybys(QString())), QStringLiteral("online"));
        QCOMPARE(outcomeOf(workflow_->loadHistory(id_)), QStringLiteral("online"));
        QCOMPARE(outcomeOf(workflow_->prepareFinalInvoice(QStringLiteral("LB10-00001"))), QStringLiteral("online"));
        QCOMPARE(conn_->requests(), 0);
    }
};

// The network and the coroutines need an event loop but no window, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestLaybyPaymentWorkflow)
#include "tst_layby_payment_workflow.moc"
