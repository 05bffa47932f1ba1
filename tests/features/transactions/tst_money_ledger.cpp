// The money ledger of the till under faults: each seed picks a money command (a return in cash, on
// card or on a credit note; a payment on account in cash, on card, both or on a credit note; a
// lay-by instalment or refund in cash or on card, an instalment taken in cash where its card charge
// failed; a sale paid wholly or partly by card) and the faults it meets, runs the till's real
// controller over the real workflow against erp-sim (TLS, scripted faults) and card-terminal-sim
// (real sockets, answers lost or declined, status queries answered from its own ledger), with the
// money journal on an encrypted recovery database. Then the till stops and starts again over the same recovery
// database, and every command it left open is settled as the cashier and a supervisor would:
// handed in again with the supervisor's code, the held card money settled by the supervisor from
// the terminal's own journal where the terminal cannot say, and released only where the ERP
// refused it or it never left the till.
//
// Then, in the domain's words: the command is finished or released; the card money the terminal
// moved for it equals what the ERP recorded for it, or for a released command what its release
// recorded as paid out; the ERP posted it at most once and the till recorded it exactly when the
// ERP holds it; every card refund paid out has its journal entry and its slip.
//
// Sales run on the sale screen's own controller over the sales repository of a seeded terminal: a
// product of the demo catalogue, part or all of it on card (declined, its answer lost, the terminal
// silent or hung up on, and the status query too), tried again as the screen offers it and settled
// by a supervisor where the terminal cannot say; the card perhaps given back (a reversal, under the
// same faults) and taken again, the till perhaps restarted; the sale completed (the rest in cash) or
// left, and the completed invoice uploaded by the sync through scripted ERP faults until it goes.
// The card money the terminal kept for the sale equals the card payments the ERP recorded for its
// invoice, under the ids the terminal approved (none for a sale left), and the sale's money command
// ends done.
//
// Returns take 800 seeds, lay-bys 500, payments on account 180 (each payment a debtor's sale of
// its own; a credit note given must be taken from at most once) and sales 160. Debtor returns, which
// move no card money, have their ledger beside their controller's tests. A failing seed is printed;
// VALTORA_MONEY_LEDGER_SEED=<n> replays just that seed (and says what it did),
// VALTORA_MONEY_LEDGER_RUNS=<count> changes how many run in each, and VALTORA_MONEY_LEDGER_SHARD=k/n
// takes every n-th seed (ctest runs the shards side by side). Each test says in how many of its
// runs card money really moved (some 440 across the shards). The kills of the till are
// tst_money_ledger_crash's.

#include "debtor_payments/debtor_payments_bench.h"
#include "features/sales/application/local_sales_controller.h"
#include "features/sales/data/draft/recovery_local_sales_draft_store.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/receipts/credit_note_printer.h"
#include "features/sales/domain/receipts/native_receipt_printer.h"
#include "features/sales/domain/receipts/receipt_document.h"
#include "features/sales/engine/posting_fixture.h"
#include "features/sales/engine/sales_database.h"
#include "features/sync/application/sync_upload_run.h"
#include "features/sync/data/http_sync_api.h"
#include "features/sync/data/sqlite_sync_storage.h"
#include "features/transactions/application/layby_payment_workflow.h"
#include "features/transactions/application/layby_payments_controller.h"
#include "features/transactions/application/returns_controller.h"
#include "features/transactions/data/http_debtor_payment_gateway.h"
#include "features/transactions/data/http_layby_payment_gateway.h"
#include "features/transactions/tender_doubles.h"
#include "laybys/layby_fixture.h"
#include "ledger_sale.h"
#include "money/application/card_operation_runner.h"
#include "money/application/held_card_charge.h"
#include "return_workflow_wire.h"
#include "support/await.h"
#include "support/decimal.h"
#include "support/doubles/fixed_clock.h"
#include "support/doubles/scripted_till_sync.h"
#include "support/money_wire_faults.h"
#include "terminal_card_money.h"

#include "card_terminal_sim.h"
#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/laybys/laybys_state.h"
#include "erp-sim/payments/erp_sim_debtor_payments.h"
#include "erp-sim/sales/sales_state.h"
#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"
#include "erp-sim/sync/sync_state.h"
#include "erp-sim/sync/sync_values.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QtTest>

#include <chrono>
#include <memory>
#include <random>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;
using namespace valtora::test::returns;
using namespace std::chrono_literals;

namespace {

// Longer than any prompt answer of erp-sim on a loaded machine, shorter than the slow answers the
// faults script (slowMoneyAnswer).
constexpr auto erpReceiveTimeout = 800ms;
static_assert(erpReceiveTimeout < slowMoneyAnswer);
// The card terminal's wait for an answer; a silent terminal costs this much.
constexpr auto terminalResponseTimeout = 400ms;
const QString supervisorCode = QStringLiteral("4826");

// The lay-by page's dialogs as far as sending a command again asks them: the supervisor's code.
LaybyPaymentsAsks supervisorAsks()
{
    LaybyPaymentsAsks asks;
    asks.authorise = [](bool, std::optional<Decimal>) -> QCoro::Task<std::optional<QString>> {
        co_return supervisorCode;
    };
    return asks;
}

using Random = std::mt19937_64;

int pick(Random& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

// What the card terminal does to the run's first card operation.
enum class TerminalFault {
    none,
    declined,
    answerLost,         // carried out, its answer lost: the status query settles it
    lostNotCarriedOut,  // never carried out, the till hears nothing: the status query settles it
    lostAndUnanswered,  // carried out or not, and the status query lost too: a supervisor says
};

const char* nameOf(TerminalFault fault)
{
    switch (fault) {
    case TerminalFault::none:
        return "terminal answers";
    case TerminalFault::declined:
        return "terminal declines";
    case TerminalFault::answerLost:
        return "terminal answer lost";
    case TerminalFault::lostNotCarriedOut:
        return "terminal silent, nothing done";
    case TerminalFault::lostAndUnanswered:
        return "terminal answer and status query lost";
    }
    return "?";
}

Decimal decimalOf(const QJsonValue& value)
{
    if (value.isString()) return Decimal::parseLenient(value.toString().toStdString()).value_or(Decimal());
    return Decimal::fromDouble(value.toDouble());
}

Decimal absolute(const Decimal& value)
{
    return value < Decimal() ? Decimal() - value : value;
}

QString money(const Decimal& amount)
{
    return QString::fromStdString(amount.roundedHalfAwayFromZero(2).toFixed(2));
}

// The receipts and credit notes printed, in order.
class RecordingReceiptPrinter final : public NativeReceiptPrinter {
public:
    QList<ReceiptDocument> printed;
    QCoro::Task<void> printReceipt(ReceiptDocument document, ConfirmNextReceipt) override
    {
        printed.append(document);
        co_return;
    }
};

class RecordingCreditNotePrinter final : public CreditNotePrinter {
public:
    QList<CreditNotePrintDocument> printed;
    QCoro::Task<void> printCreditNote(CreditNotePrintDocument document) override
    {
        printed.append(document);
        co_return;
    }
};

// The card transaction a payment row's reference names: the "TXN:" part of a reference made of the
// card's evidence ("RRN:… AUTH:… TXN:<id>"), else the reference itself.
QString cardIdOf(const QString& reference)
{
    for (const QString& part : reference.split(u' ', Qt::SkipEmptyParts))
        if (part.startsWith(QLatin1String("TXN:"))) return part.mid(4);
    return reference.trimmed();
}

// What the ERP does to an upload of the terminal's documents.
enum class UploadFault { none, answerLostAfterCommit, serverErrorBeforeCommit, connectionClosed, refused };

const char* nameOf(UploadFault fault)
{
    switch (fault) {
    case UploadFault::none:
        return "upload goes";
    case UploadFault::answerLostAfterCommit:
        return "upload committed, answer lost";
    case UploadFault::serverErrorBeforeCommit:
        return "upload answered 500";
    case UploadFault::connectionClosed:
        return "upload connection closed";
    case UploadFault::refused:
        return "upload refused by the ERP";
    }
    return "?";
}

} // namespace

class TestMoneyLedger : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The till logs every fault it meets; the seeds' own words say what matters.
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*=false"));
        HttpTimeouts timeouts;
        timeouts.receive = erpReceiveTimeout;
        wire_ = std::make_unique<WorkflowWire>(0, timeouts);
        // Durability across power loss is not what these runs are about.
        wire_->terminal.exec("PRAGMA synchronous = OFF");
        QVERIFY(terminalSim_.listen());
        terminal_ = std::make_unique<KavoCardPaymentTerminal>(terminalSim_.port(), std::chrono::milliseconds(2000),
                                                              terminalResponseTimeout);
        // The card terminal at 127.0.0.1, cash and card, and the supervisor code 4826.
        sales_ = makeDebtorPaymentsRepository();
        configurationOf(*sales_)->useRefund = true;
        ids_ = std::make_unique<Random>(0);
        runner_ = std::make_unique<CardOperationRunner>(journal_.journal(), *terminal_,
                                                        [this] { return uuidFrom(*ids_); });
        // The supervisor of returns (function 5) and of lay-by refunds and expiries (function 10).
        wire_->erp.returns().addSupervisor(supervisorCode,
                                           ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {5, 10}});
    }

    void cleanupTestCase()
    {
        runner_.reset();
        terminal_.reset();
        syncApi_.reset();
        wire_.reset();
    }

    void everyCommandsCardMoneyMatchesTheErp()
    {
        QCOMPARE(runSeeds(800, [this](quint32 seed, QStringList& history) { return runReturn(seed, history); }), 0);
    }

    void everyLaybysCardMoneyMatchesTheErp()
    {
        QCOMPARE(runSeeds(500, [this](quint32 seed, QStringList& history) { return runLayby(seed, history); }), 0);
    }

    void everyPaymentOnAccountsCardMoneyMatchesTheErp()
    {
        QCOMPARE(runSeeds(180, [this](quint32 seed, QStringList& history) { return runDebtorPayment(seed, history); }),
                 0);
    }

    void everySalesCardMoneyMatchesTheErp()
    {
        openSaleTill();
        if (QTest::currentTestFailed()) return;
        cardSales_ = 0;
        QCOMPARE(runSeeds(160, [this](quint32 seed, QStringList& history) { return runSale(seed, history); }), 0);
        qInfo("%d sales completed with card money the ERP recorded", cardSales_);
    }

    // A credit note given for a payment on account is taken from at most once, and only when the
    // ERP holds the payment.
    void everyPaymentOnACreditNoteIsTakenOnce()
    {
        QCOMPARE(runSeeds(30, [this](quint32 seed, QStringList& history) { return runDebtorPayment(seed, history, true); }),
                 0);
    }

private:
    static bool anyApproved(const QList<CardTerminalSimLedgerEntry>& ledger, qsizetype from)
    {
        return std::any_of(ledger.begin() + from, ledger.end(),
                           [](const CardTerminalSimLedgerEntry& entry) { return entry.approved; });
    }

    // Runs the seeds of this shard (or the one seed to replay) and answers how many failed; each
    // failure is printed with its seed and what the run did.
    int runSeeds(int defaultRuns, const std::function<QString(quint32, QStringList&)>& run)
    {
        const QByteArray single = qgetenv("VALTORA_MONEY_LEDGER_SEED");
        const std::vector<quint32> seeds = seedsFromEnvironment("VALTORA_MONEY_LEDGER", defaultRuns, "_RUNS");
        qInfo("%zu seeds", seeds.size());
        finished_ = 0;
        released_ = 0;
        int failures = 0;
        int movedMoney = 0;
        for (const quint32 seed : seeds) {
            QStringList history;
            QString problem;
            const qsizetype cardBefore = terminalSim_.ledger().size();
            cardMoneyMoved_ = false;
            try {
                problem = run(seed, history);
            } catch (const std::exception& e) {
                problem = QStringLiteral("the run broke: ") + QString::fromUtf8(e.what());
            }
            if (cardMoneyMoved_ || anyApproved(terminalSim_.ledger(), cardBefore)) ++movedMoney;
            if (problem.isEmpty()) {
                // A replayed seed says what it did, failed or not.
                if (!single.isEmpty()) qInfo().noquote() << QStringLiteral("seed %1: %2").arg(seed).arg(history.join(QStringLiteral(" | ")));
                continue;
            }
            ++failures;
            qWarning().noquote() << QStringLiteral(
                                        "seed %1 failed (replay with VALTORA_MONEY_LEDGER_SEED=%1): %2\n  run: %3")
                                        .arg(seed)
                                        .arg(problem, history.join(QStringLiteral(" | ")));
            if (failures >= 5) break;
        }
        qInfo("%d commands finished, %d released; card money moved in %d of %zu runs", finished_, released_, movedMoney,
              seeds.size());
        return failures;
    }

    // ---- The till ------------------------------------------------------------------------------

    // The returns section of one run of the till: its own workflow (what the workflow knows of
    // earlier attempts ends with the till) and the controller over it.
    struct ReturnsSession {
        std::unique_ptr<NormalReturnWorkflow> workflow;
        std::unique_ptr<ReturnsController> controller;

        ReturnsController* operator->() const { return controller.get(); }
    };

    ReturnsSession returnsSession()
    {
        const ReturnCommand template_ = refundCommand();
        TerminalRegistration registration = template_.terminal;
        registration.useRefund = true;
        ReturnsSession session;
        session.workflow = std::make_unique<NormalReturnWorkflow>(wire_->repository, wire_->gateway, sync_);
        session.controller = std::make_unique<ReturnsController>(ReturnsControllerParts{
            {
                *session.workflow,
                journal_.journal(),
                *sales_,
                *sales_,
                receiptPrinter_,
                registration,
                template_.employee,
                template_.shift,
                [this] { return uuidFrom(*ids_); },
                clock_,
            },
            creditNotePrinter_,
            *runner_,
            slipPrinter_,
        });
        await(session.controller->initialize());
        return session;
    }

    // Lets erp-sim finish the requests it is still working on (a slow answer's commit) and
    // forgets what was scripted and not used.
    QString settleErp() { return settleErp(wire_->erp); }

    static QString settleErp(ErpSimulator& erp)
    {
        QDeadlineTimer deadline(30s);
        for (;;) {
            bool pending = false;
            for (const ErpSimJournalEntry& entry : erp.journal().entries()) {
                if (entry.outcome == ErpSimJournalEntry::Outcome::pending) pending = true;
            }
            if (!pending) break;
            if (deadline.hasExpired()) return QStringLiteral("erp-sim still answering after 30 s");
            QTest::qWait(20);
        }
        erp.faults().clear();
        return {};
    }

    void scriptTerminal(TerminalFault fault, Random& random) { scriptTerminal(terminalSim_, fault, random); }

    static void scriptTerminal(CardTerminalSim& terminalSim_, TerminalFault fault, Random& random)
    {
        switch (fault) {
        case TerminalFault::none:
            break;
        case TerminalFault::declined:
            terminalSim_.enqueue(CardTerminalSimAnswer::declined());
            break;
        case TerminalFault::answerLost:
            terminalSim_.enqueue(CardTerminalSimAnswer::approvedButLost());
            break;
        case TerminalFault::lostNotCarriedOut: {
            CardTerminalSimAnswer silent = CardTerminalSimAnswer::silence();
            silent.processedWhenLost = false;
            terminalSim_.enqueue(silent);
            break;
        }
        case TerminalFault::lostAndUnanswered: {
            CardTerminalSimAnswer lost = CardTerminalSimAnswer::hangUp();
            lost.processedWhenLost = pick(random, 0, 1) == 1;
            terminalSim_.enqueue(lost);
            terminalSim_.enqueue(CardTerminalSimAnswer::hangUp());
            break;
        }
        }
    }

    // Whether card-terminal-sim's own journal shows the operation carried out: what a supervisor
    // reads off the terminal's journal.
    bool terminalJournalShowsApproved(const QString& terminalTransactionId) const
    {
        return terminalJournalShowsApproved(terminalSim_, terminalTransactionId);
    }

    static bool terminalJournalShowsApproved(const CardTerminalSim& terminalSim_, const QString& terminalTransactionId)
    {
        for (const CardTerminalSimLedgerEntry& entry : terminalSim_.ledger())
            if (entry.transactionId == terminalTransactionId) return entry.approved;
        return false;
    }

    // ---- Returns -------------------------------------------------------------------------------

    QString runReturn(quint32 seed, QStringList& history)
    {
        Random random(seed);
        ids_->seed(seed * 7919ULL + 17);
        const qsizetype terminalLedgerBefore = terminalSim_.ledger().size();
        const qsizetype slipsBefore = slipPrinter_.printed.size();

        // The original invoice of the seed, with two products of its own.
        const qint64 invoiceId = 500000 + seed;
        const QString originalNo = QStringLiteral("INVJHB7Z%1").arg(seed, 6, 10, QLatin1Char('0'));
        const qint64 firstProduct = 600000 + 2 * static_cast<qint64>(seed);
        const qint64 firstLine = 700000 + 2 * static_cast<qint64>(seed);
        wire_->erp.returns().addInvoice(
            erpOriginal(0, invoiceId, originalNo, firstLine, firstProduct, firstProduct + 1));
        wire_->terminal.execute(
            "INSERT INTO stock (product_id, branch_id, on_hand, guid_stock) VALUES (?1, 10, 0, ?3), "
            "(?2, 10, 0, ?4)",
            {static_cast<long long>(firstProduct), static_cast<long long>(firstProduct + 1),
             "stock-" + std::to_string(firstProduct), "stock-" + std::to_string(firstProduct + 1)});

        enum class Way { cash, card, creditNote };
        const Way way = static_cast<Way>(pick(random, 0, 2));
        const int lines = pick(random, 1, 3);
        const auto erpFault = static_cast<MoneyFault>(pick(random, 0, 6));
        const TerminalFault terminalFault =
            way == Way::card ? static_cast<TerminalFault>(pick(random, 0, 4)) : TerminalFault::none;
        // Where the supervisor may choose, whether they release rather than have it handed in.
        const bool releaseWhenAllowed = pick(random, 0, 1) == 1;
        history.append(QStringLiteral("return %1 of %2 (lines %3), ERP: %4, %5%6")
                           .arg(way == Way::cash ? "in cash" : way == Way::card ? "on card" : "on credit note",
                                originalNo)
                           .arg(lines)
                           .arg(QString::fromLatin1(test::nameOf(erpFault)),
                                QString::fromLatin1(::nameOf(terminalFault)),
                                releaseWhenAllowed ? QStringLiteral(", supervisor releases") : QString()));

        // The cashier's first attempt.
        QString uuid;
        {
            ReturnsSession controller = returnsSession();
            controller->setInvoiceNumberText(originalNo);
            await(controller->search());
            if (!controller->state().invoice) return QStringLiteral("invoice %1 was not found").arg(originalNo);
            if (lines & 1) controller->toggleLine(firstLine);
            if (lines & 2) controller->toggleLine(firstLine + 1);
            controller->setDisposition(way == Way::creditNote ? ReturnDisposition::creditNote
                                                              : ReturnDisposition::refund);
            controller->setAuthorisationCode(supervisorCode);
            scriptWireFault(wire_->erp.faults(), QString(routes::invoiceCompleteSale), erpFault, 422,
                            [&random](int below) { return pick(random, 0, below - 1); });
            scriptTerminal(terminalFault, random);
            const RefundCapture capture = [way](RefundCaptureRequest request)
                -> QCoro::Task<std::optional<RefundCaptureAnswer>> {
                co_return way == Way::card
                    ? RefundCaptureAnswer{2, request.due, QString(), CardCaptureMode::terminal}
                    : RefundCaptureAnswer{1, request.due, QString(), std::nullopt};
            };
            await(controller->process(capture, ReceiptLabels{}));
            if (QString problem = settleErp(); !problem.isEmpty()) return problem;
            history.append(describe(controller->state()));
            const ReturnsPageState& state = controller->state();
            if (state.pendingCommand) uuid = state.pendingCommand->transactionUuid;
            if (state.heldRefund) uuid = state.heldRefund->commandUuid;
        }
        // Which command the journal holds for the seed's invoice, open or not.
        if (uuid.isEmpty()) uuid = commandOfReference(originalNo);
        if (uuid.isEmpty()) return QStringLiteral("the money journal holds no command for the return of %1").arg(originalNo);

        // The till stops and starts again over the same recovery database, as often as the cashier
        // needs to finish what it left open (a lost answer after a restart waits for the next).
        bool supervisorEnded = false;
        for (int restart = 0; restart < 4 && isOpenInJournal(uuid); ++restart) {
            journal_.reopen();
            ReturnsSession controller = returnsSession();
            history.append(QStringLiteral("restart"));
            for (int step = 0; step < 8; ++step) {
                const ReturnsPageState state = controller->state();
                if (state.heldRefund && state.heldRefund->unsettled) {
                    const bool approved = terminalJournalShowsApproved(state.heldRefund->terminalTransactionId);
                    history.append(QStringLiteral("supervisor: the terminal's journal shows it %1")
                                       .arg(approved ? "approved" : "not approved"));
                    if (!await(controller->settleHeldBySupervisor(supervisorCode, approved)))
                        return QStringLiteral("the supervisor's word on refund %1 was not taken")
                            .arg(state.heldRefund->terminalTransactionId);
                    // A refund that never happened leaves nothing to hand in: the supervisor's word
                    // ends a command the ERP never had.
                    if (!approved) supervisorEnded = true;
                } else if (state.mayReleaseHeld() &&
                           (releaseWhenAllowed || !state.pendingCommand ||
                            (state.heldState && *state.heldState == MoneyCommandState::refused))) {
                    history.append(QStringLiteral("supervisor releases"));
                    if (!await(controller->releaseHeldRefund(supervisorCode, ReprintLabels{})))
                        return QStringLiteral("the release of return %1 was refused").arg(uuid);
                    supervisorEnded = true;
                } else if (state.pendingCommand) {
                    controller->setAuthorisationCode(supervisorCode);
                    await(controller->process(RefundCapture(), ReceiptLabels{}));
                    if (QString problem = settleErp(); !problem.isEmpty()) return problem;
                } else {
                    break;
                }
                history.append(describe(controller->state()));
                if (!isOpenInJournal(uuid)) break;
            }
        }
        return verifyReturn(uuid, way == Way::card, supervisorEnded, terminalLedgerBefore, slipsBefore);
    }

    QString describe(const ReturnsPageState& state) const
    {
        QStringList words;
        if (state.notice) words.append(QStringLiteral("recorded %1").arg(state.notice->returnInvoiceNo));
        if (state.failure) {
            words.append(QStringLiteral("failure %1").arg(static_cast<int>(state.failure->kind)));
            if (!state.failure->error.text.isEmpty()) words.append(state.failure->error.text);
        }
        if (state.pendingCommand) words.append(QStringLiteral("pending"));
        if (state.heldRefund)
            words.append(QStringLiteral("held refund %1%2")
                             .arg(state.heldRefund->terminalTransactionId,
                                  state.heldRefund->unsettled ? QStringLiteral(" (unsettled)") : QString()));
        if (state.heldState) words.append(QStringLiteral("journal %1").arg(toText(*state.heldState)));
        return words.isEmpty() ? QStringLiteral("nothing held") : words.join(QStringLiteral(", "));
    }

    QString commandOfReference(const QString& reference)
    {
        const auto rows = await(journal_.database().query(
            "SELECT command_key FROM money_command_entries WHERE reference = ?", {reference.toStdString()}));
        return rows.empty() ? QString() : QString::fromStdString(rows.front().at(0).text());
    }

    bool isOpenInJournal(const QString& key)
    {
        const std::optional<MoneyCommand> command = await(journal_.journal().command(key));
        return command && isOpen(command->state);
    }

    QString verifyReturn(const QString& uuid, bool onCard, bool supervisorEnded, qsizetype terminalLedgerBefore,
                         qsizetype slipsBefore)
    {
        const std::optional<MoneyCommand> command = await(journal_.journal().command(uuid));
        if (!command) return QStringLiteral("the money journal lost return command %1").arg(uuid);
        if (isOpen(command->state))
            return QStringLiteral("return %1 is still open (%2) after the cashier and the supervisor settled it")
                .arg(uuid, toText(command->state));
        const bool released = command->state == MoneyCommandState::released;
        ++(released ? released_ : finished_);
        if (released && !supervisorEnded)
            return QStringLiteral("return %1 was released, though no supervisor released it").arg(uuid);

        // The ERP: the return at most once, recorded at the till exactly when the ERP holds it.
        int ledgerRows = 0;
        {
            ErpSimStore& store = wire_->erp.store();
            QMutexLocker lock(&store.mutex);
            for (const ErpSimSyncRow& row : store.tables.rows(invoicetables::header)) {
                if (row.payload.value(QStringLiteral("transaction_uuid")).toString() == uuid) ++ledgerRows;
            }
        }
        if (ledgerRows > 1) return QStringLiteral("the ERP's ledger holds return %1 %2 times").arg(uuid).arg(ledgerRows);
        // Handed in again under its own UUID it may reach the ERP more than once; the ERP keeps it once.
        const std::optional<ErpSimPostedReturn> posted = wire_->erp.returns().posted(uuid);
        const qint64 recorded = wire_->recordedReturns(uuid);
        if (recorded > 1) return QStringLiteral("the till recorded return %1 %2 times").arg(uuid).arg(recorded);
        if ((recorded == 1) != posted.has_value())
            return posted ? QStringLiteral("the ERP holds return %1 as %2, which the till never recorded")
                                .arg(uuid, posted->invoiceNo)
                          : QStringLiteral("the till recorded return %1, which the ERP does not hold").arg(uuid);
        if (released && posted)
            return QStringLiteral("return %1 was released, yet the ERP holds it as %2").arg(uuid, posted->invoiceNo);

        // The card money: every operation the terminal carried out for the run is the command's,
        // and what it refunded equals what the ERP recorded on card, or what the release paid out.
        Decimal refundedOnCard;
        Decimal paidOutRecorded;
        QStringList paidOutIds;
        for (qsizetype i = terminalLedgerBefore; i < terminalSim_.ledger().size(); ++i) {
            const CardTerminalSimLedgerEntry& entry = terminalSim_.ledger().at(i);
            const std::optional<CardOperation> operation =
                await(journal_.journal().cardOperation(entry.transactionId));
            if (!operation)
                return QStringLiteral("card-terminal-sim holds %1 %2, which the money journal never wrote")
                    .arg(entry.transactionType, entry.transactionId);
            if (operation->commandKey != uuid)
                return QStringLiteral("card operation %1 belongs to %2, not to return %3")
                    .arg(entry.transactionId, operation->commandKey, uuid);
            if (entry.approved != (operation->state == CardOperationState::approved))
                return QStringLiteral("card operation %1 is %2 at the terminal and %3 in the money journal")
                    .arg(entry.transactionId, entry.approved ? "approved" : "declined", toText(operation->state));
            if (!entry.approved) continue;
            const Decimal amount = operation->amount;
            if (entry.transactionType == QLatin1String("REFUND")) {
                refundedOnCard = refundedOnCard + amount;
            } else {
                refundedOnCard = refundedOnCard - amount;
            }
            if (operation->paidOut) {
                paidOutRecorded = paidOutRecorded + operation->amount;
                paidOutIds.append(operation->terminalTransactionId);
            }
        }
        if (!onCard && terminalSim_.ledger().size() != terminalLedgerBefore)
            return QStringLiteral("a return without card money moved money on the card terminal");
        Decimal erpOnCard;
        if (posted) {
            for (const QJsonValue& value : posted->payments) {
                const QJsonObject payment = value.toObject();
                if (payment.value(QStringLiteral("pay_type")).toString() == QLatin1String("CC"))
                    erpOnCard = erpOnCard + absolute(decimalOf(payment.value(QStringLiteral("amount"))));
            }
        }
        const Decimal accounted = released ? paidOutRecorded : erpOnCard;
        if (refundedOnCard != accounted)
            return QStringLiteral("return %1: the card terminal refunded %2, the %3 %4")
                .arg(uuid, money(refundedOnCard),
                     released ? QStringLiteral("release recorded as paid out") : QStringLiteral("ERP recorded on card"),
                     money(accounted));
        if (!released && paidOutRecorded != Decimal())
            return QStringLiteral("return %1 was finished, yet %2 of its card refunds is recorded as paid out")
                .arg(uuid, money(paidOutRecorded));

        // Every refund paid out has its slip.
        for (const QString& id : paidOutIds) {
            bool slipped = false;
            for (qsizetype i = slipsBefore; i < slipPrinter_.printed.size(); ++i) {
                const ReprintJob& job = slipPrinter_.printed.at(i);
                if (job.kind == ReprintKind::paidOutCardRefund && job.payload["header"].value("transactionId", "") == id.toStdString())
                    slipped = true;
            }
            if (!slipped) return QStringLiteral("card refund %1 was paid out without a slip").arg(id);
        }
        return {};
    }


    // ---- Payments on account -------------------------------------------------------------------

    // The card money card-terminal-sim moved since `before`, every operation checked against the
    // money journal: all of it the command's, in the same state on both sides.
    struct CardMoney {
        Decimal charged; // purchases approved, less refunds and reversals approved
        Decimal paidOut; // refunds recorded as paid out by a release
        QStringList paidOutIds;
        QString problem;
    };

    static CardMoney cardMoneyOf(const CardTerminalSim& terminalSim, qsizetype before, MoneyJournal& journal,
                                 const QString& key)
    {
        test::TerminalCardMoney tally;
        CardMoney money;
        money.problem = test::tallyTerminalCardMoney(terminalSim.ledger(), before, journal, QLatin1String("PURCHASE"),
                                                     test::UnwrittenCardOperation::fault, tally, key);
        money.charged = tally.netOf[key];
        money.paidOut = tally.paidOutOf[key];
        money.paidOutIds = tally.paidOutIdsOf[key];
        return money;
    }

    QString runDebtorPayment(quint32 seed, QStringList& history, bool onCreditNote = false)
    {
        Random random(seed);
        HttpTimeouts timeouts;
        timeouts.receive = erpReceiveTimeout;
        DebtorPaymentsBench bench(timeouts);
        bench.terminal = std::make_unique<KavoCardPaymentTerminal>(bench.terminalSim.port(),
                                                                   std::chrono::milliseconds(2000),
                                                                   terminalResponseTimeout);
        bench.cardOperations = std::make_unique<CardOperationRunner>(
            bench.evidence.journal(), *bench.terminal, [&random] { return uuidFrom(random); });
        // A payment on account has a card terminal of its own.
        const auto noteCardMoney = qScopeGuard([&bench, this] {
            if (anyApproved(bench.terminalSim.ledger(), 0)) cardMoneyMoved_ = true;
        });

        enum class Way { cash, card, cardAndCash, creditNote };
        const Way way = onCreditNote ? Way::creditNote : static_cast<Way>(pick(random, 0, 2));
        const auto erpFault = static_cast<MoneyFault>(pick(random, 0, 6));
        const TerminalFault terminalFault = way == Way::cash || way == Way::creditNote
            ? TerminalFault::none
            : static_cast<TerminalFault>(pick(random, 0, 4));
        const bool releaseWhenAllowed = pick(random, 0, 1) == 1;
        history.append(QStringLiteral("payment on account %1, ERP: %2, %3%4")
                           .arg(way == Way::cash           ? "in cash"
                                    : way == Way::card     ? "on card"
                                    : way == Way::creditNote ? "on a credit note"
                                                             : "on card and in cash",
                                QString::fromLatin1(test::nameOf(erpFault)),
                                QString::fromLatin1(::nameOf(terminalFault)),
                                releaseWhenAllowed ? QStringLiteral(", supervisor releases") : QString()));
        QList<ScriptedTender> tenders;
        if (way == Way::cash) tenders = {ScriptedTender{DebtorPaymentsBench::cash(), "115", false}};
        if (way == Way::card) tenders = {ScriptedTender{DebtorPaymentsBench::card(), "115", true}};
        if (way == Way::cardAndCash)
            tenders = {ScriptedTender{DebtorPaymentsBench::card(), "15", true},
                       ScriptedTender{DebtorPaymentsBench::cash(), "100", false}};
        // A credit note of the customer's worth the whole payment: the ERP takes from it at most once.
        const QString creditNoteNo = QStringLiteral("CNRB%1").arg(seed, 6, 10, QLatin1Char('0'));
        const QByteArray creditNoteText = creditNoteNo.toLatin1();
        if (way == Way::creditNote) {
            // The till records the payment under the note's pay type.
            const LocalPayType note = DebtorPaymentsBench::creditNote();
            bench.flow.f.db.insert("pay_type", {{"id", note.id},
                                                {"code", note.code.toStdString()},
                                                {"description", note.description.toStdString()}});
            bench.flow.f.wire.erp.sales().putCreditNote(QJsonObject{{QStringLiteral("id"), static_cast<qint64>(seed)},
                                                                    {QStringLiteral("credNoteNumber"), creditNoteNo},
                                                                    {QStringLiteral("amount"), 115},
                                                                    {QStringLiteral("balance"), 115},
                                                                    {QStringLiteral("used"), false}});
            tenders = {ScriptedTender{DebtorPaymentsBench::creditNote(), "115", false, creditNoteText.constData()}};
        }

        const auto describe = [](const DebtorPaymentsPageState& state) {
            QStringList words;
            if (state.failure) words.append(QStringLiteral("failure %1").arg(static_cast<int>(state.failure->kind)));
            if (state.notice) words.append(QStringLiteral("notice %1").arg(static_cast<int>(state.notice->kind)));
            if (state.pendingCommand) words.append(QStringLiteral("pending"));
            if (state.outcomeUnknown) words.append(QStringLiteral("outcome unknown"));
            if (state.outcomeUnfinished()) words.append(QStringLiteral("local steps unfinished"));
            for (const PendingCardEvidence& held : state.heldEvidence)
                words.append(QStringLiteral("held %1%2").arg(held.terminalTransactionId,
                                                             held.unsettled ? QStringLiteral(" (unsettled)") : QString()));
            return words.isEmpty() ? QStringLiteral("nothing held") : words.join(QStringLiteral(", "));
        };

        // The cashier's first attempt.
        QString uuid;
        {
            auto controller = std::make_unique<DebtorPaymentsController>(bench.parts());
            await(controller->start());
            controller->setSearchText(QStringLiteral("Nkosi"));
            await(controller->search());
            if (controller->state().results.size() != 1) return QStringLiteral("the debtor Nkosi was not found");
            await(controller->selectDebtor(controller->state().results.front()));
            controller->toggleInvoice(bench.flow.saleHeaderId);
            controller->setAuthorisationCode(supervisorCode);
            scriptWireFault(bench.flow.f.wire.erp.faults(), HttpDebtorPaymentGateway::payPath, erpFault, 422,
                            [&random](int below) { return pick(random, 0, below - 1); });
            scriptTerminal(bench.terminalSim, terminalFault, random);
            bench.tenders.push_back(tenders);
            await(controller->capture(bench.collect()));
            if (bench.tenderRequests.isEmpty()) return QStringLiteral("the tender dialog was never opened");
            uuid = bench.tenderRequests.front().commandUuid;
            if (controller->state().pendingCommand) await(controller->post(ReprintLabels{}));
            if (QString problem = settleErp(bench.flow.f.wire.erp); !problem.isEmpty()) return problem;
            history.append(describe(controller->state()));
        }

        // The till stops and starts again over the same recovery database, as often as the cashier
        // needs to finish what it left open.
        bool supervisorEnded = false;
        for (int restart = 0; restart < 4 && isOpenIn(bench.evidence.journal(), uuid); ++restart) {
            bench.flow.makeWorkflow();
            bench.evidence.reopen();
            auto controller = std::make_unique<DebtorPaymentsController>(bench.parts());
            await(controller->start());
            history.append(QStringLiteral("restart: ") + describe(controller->state()));
            for (int step = 0; step < 8; ++step) {
                const DebtorPaymentsPageState state = controller->state();
                if (const std::optional<PendingCardEvidence> held = awaitingSupervisorWord(state.heldEvidence)) {
                    const bool approved = terminalJournalShowsApproved(bench.terminalSim, held->terminalTransactionId);
                    history.append(QStringLiteral("supervisor: the terminal's journal shows it %1")
                                       .arg(approved ? "approved" : "not approved"));
                    if (!await(controller->settleHeldBySupervisor(supervisorCode, approved)))
                        return QStringLiteral("the supervisor's word on charge %1 was not taken")
                            .arg(held->terminalTransactionId);
                    if (!approved) supervisorEnded = true;
                } else if (state.mayRelease() && (releaseWhenAllowed || !state.pendingCommand || state.pendingRefused)) {
                    history.append(QStringLiteral("supervisor releases"));
                    if (!await(controller->releaseHeld(supervisorCode)))
                        return QStringLiteral("the release of payment %1 was refused").arg(uuid);
                    supervisorEnded = true;
                } else if (state.mayPost()) {
                    controller->setAuthorisationCode(supervisorCode);
                    await(controller->post(ReprintLabels{}));
                    if (QString problem = settleErp(bench.flow.f.wire.erp); !problem.isEmpty()) return problem;
                } else if (state.mayRetryLocal()) {
                    await(controller->retryLocalUpdates());
                } else {
                    break;
                }
                history.append(describe(controller->state()));
                if (!isOpenIn(bench.evidence.journal(), uuid)) break;
            }
        }

        // The payment: finished or released, at most once at the ERP, its card money the ERP's.
        const std::optional<MoneyCommand> command = await(bench.evidence.journal().command(uuid));
        const std::optional<ErpSimPostedPayment> posted = bench.flow.f.wire.erp.debtorPayments().posted(uuid);
        if (!command) {
            // Nothing was captured: no card money may have moved and nothing reached the ERP.
            if (posted) return QStringLiteral("the ERP holds payment %1, which the money journal never had").arg(uuid);
            if (bench.terminalSim.ledger().size() != 0)
                return QStringLiteral("card money moved for payment %1, which the money journal never had").arg(uuid);
            ++finished_;
            return {};
        }
        if (isOpen(command->state))
            return QStringLiteral("payment %1 is still open (%2) after the cashier and the supervisor settled it")
                .arg(uuid, toText(command->state));
        const bool released = command->state == MoneyCommandState::released;
        ++(released ? released_ : finished_);
        if (released && !supervisorEnded)
            return QStringLiteral("payment %1 was released, though no supervisor released it").arg(uuid);
        if (released && posted)
            return QStringLiteral("payment %1 was released, yet the ERP holds it as %2").arg(uuid, posted->paymentNumber);
        if (bench.flow.f.wire.erp.debtorPayments().postedCount() > 1)
            return QStringLiteral("the ERP holds %1 payments of one sale").arg(bench.flow.f.wire.erp.debtorPayments().postedCount());

        if (way == Way::creditNote) {
            const std::optional<QJsonObject> note = bench.flow.f.wire.erp.sales().creditNote(creditNoteNo);
            const Decimal left = note ? decimalOf(note->value(QStringLiteral("balance"))) : Decimal();
            const Decimal expected = posted ? Decimal() : dec("115");
            if (left != expected)
                return QStringLiteral("payment %1: credit note %2 has %3 left at the ERP, where %4 was due")
                    .arg(uuid, creditNoteNo, money(left), money(expected));
        }
        const CardMoney card = cardMoneyOf(bench.terminalSim, 0, bench.evidence.journal(), uuid);
        if (!card.problem.isEmpty()) return card.problem;
        Decimal erpOnCard;
        if (posted) {
            for (const QJsonValue& value : posted->receipt.value(QStringLiteral("payments")).toArray()) {
                const QJsonObject line = value.toObject();
                if (line.value(QStringLiteral("payType")).toString() == QLatin1String("CC"))
                    erpOnCard = erpOnCard + decimalOf(line.value(QStringLiteral("amount")));
            }
        }
        // A release gives every charge back: nothing stays charged for a payment the ERP never had.
        const Decimal accounted = released ? Decimal() : erpOnCard;
        if (card.charged != accounted)
            return QStringLiteral("payment %1: the card terminal kept %2 charged, the %3 %4")
                .arg(uuid, money(card.charged),
                     released ? QStringLiteral("release left") : QStringLiteral("ERP recorded on card"),
                     money(accounted));
        return {};
    }

    static bool isOpenIn(MoneyJournal& journal, const QString& key)
    {
        const std::optional<MoneyCommand> command = await(journal.command(key));
        return command && isOpen(command->state);
    }


    // ---- Lay-bys -------------------------------------------------------------------------------

    // The lay-by section of one run of the till: its own workflow over the shared ERP client and the
    // controller over it.
    struct LaybySession {
        std::unique_ptr<OnlineLaybyPaymentWorkflow> workflow;
        std::unique_ptr<LaybyPaymentsController> controller;

        LaybyPaymentsController* operator->() const { return controller.get(); }
    };

    LaybySession laybySession()
    {
        LaybySession session;
        session.workflow = std::make_unique<OnlineLaybyPaymentWorkflow>(
            std::make_shared<HttpLaybyPaymentGateway>(wire_->client), laybyStatus_, sync_,
            [](TerminalRegistration, LocalShift) -> QCoro::Task<void> { co_return; });
        session.controller = std::make_unique<LaybyPaymentsController>(LaybyPaymentsControllerParts{
            .workflow = *session.workflow,
            .salesRepository = *sales_,
            .supervisors = *sales_,
            .till = {
                .syncStatus = *laybyStatus_,
                .printer = slipPrinter_,
                .journal = journal_.journal(),
                .cardOperations = *runner_,
                .terminal = laybys::terminal(),
                .employee = LocalEmployee{5, QStringLiteral("thandi.n"), QStringLiteral("Thandi N")},
                .shift = laybys::shift(),
                .transactionIdGenerator = [this] { return uuidFrom(*ids_); },
                .now = [] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC); },
            },
        });
        await(session.controller->start());
        return session;
    }

    // What the cashier and the supervisor answer: the instalment's tenders (a card tender charged on
    // card-terminal-sim through the journal, as the tender dialog does; with `cashInItsPlace`, cash
    // for a charge the terminal did not approve, as the dialog lets the cashier take it), the
    // supervisor's code, the refund's pay type and its card refund on the terminal.
    LaybyPaymentsAsks laybyAsks(bool onCard, const char* instalment, bool cashInItsPlace = false)
    {
        LaybyPaymentsAsks asks;
        asks.collectInstalment = [this, onCard, instalment, cashInItsPlace](LaybyInstalmentRequest request)
            -> QCoro::Task<std::optional<QList<LocalSalePayment>>> {
            LocalSalePayment tender = laybys::tender(instalment, onCard ? laybys::card() : laybys::cash());
            if (onCard) {
                const CardOperationResult charged = co_await chargeForRequest(
                    journal_.journal(), *runner_, MoneyCommandKind::laybyInstalment, request, tender.amount);
                if (!charged.approved() || !charged.evidence) {
                    if (!cashInItsPlace) co_return std::nullopt;
                    co_return QList<LocalSalePayment>{laybys::tender(instalment, laybys::cash())};
                }
                tender.cardCaptureMode = CardCaptureMode::terminal;
                tender.reference = charged.operation.terminalTransactionId;
                tender.cardEvidence = charged.evidence;
            }
            co_return QList<LocalSalePayment>{tender};
        };
        asks.authorise = [](bool, std::optional<Decimal>) -> QCoro::Task<std::optional<QString>> {
            co_return supervisorCode;
        };
        asks.refundType = [onCard](QList<LocalPayType> options) -> QCoro::Task<std::optional<LocalPayType>> {
            for (const LocalPayType& option : options)
                if (option.isCard() == onCard) co_return option;
            co_return std::nullopt;
        };
        asks.captureCardRefund = [](RefundCaptureRequest request) -> QCoro::Task<std::optional<RefundCaptureAnswer>> {
            co_return RefundCaptureAnswer{laybys::card().id, request.due, QString(), CardCaptureMode::terminal};
        };
        return asks;
    }

    QString runLayby(quint32 seed, QStringList& history)
    {
        Random random(seed);
        ids_->seed(seed * 104729ULL + 3);
        const qsizetype terminalLedgerBefore = terminalSim_.ledger().size();
        const qsizetype slipsBefore = slipPrinter_.printed.size();
        const QString number = QStringLiteral("LBRB7%1").arg(seed, 6, 10, QLatin1Char('0'));
        const qint64 laybyId = laybys::seedLayby(wire_->erp, number, 1000, {200, 300});

        const bool refund = pick(random, 0, 1) == 1;
        const bool onCard = pick(random, 0, 1) == 1;
        const auto erpFault = static_cast<MoneyFault>(pick(random, 0, 6));
        const TerminalFault terminalFault = onCard ? static_cast<TerminalFault>(pick(random, 0, 4)) : TerminalFault::none;
        const bool releaseWhenAllowed = pick(random, 0, 1) == 1;
        // An instalment whose card charge the terminal did not approve is taken in cash instead.
        const bool cashInItsPlace = !refund && onCard && pick(random, 0, 1) == 1;
        history.append(QStringLiteral("lay-by %1 %2 %3, ERP: %4, %5%6%7")
                           .arg(refund ? "refund" : "instalment", onCard ? "on card" : "in cash", number,
                                QString::fromLatin1(test::nameOf(erpFault)),
                                QString::fromLatin1(::nameOf(terminalFault)),
                                cashInItsPlace ? QStringLiteral(", cash if the card fails") : QString(),
                                releaseWhenAllowed ? QStringLiteral(", supervisor releases") : QString()));
        const LaybyPaymentsAsks asks = laybyAsks(onCard, "100", cashInItsPlace);
        const auto describe = [](const LaybyPaymentsPageState& state) {
            QStringList words;
            if (state.failure) words.append(QStringLiteral("failure %1").arg(static_cast<int>(state.failure->kind)));
            if (state.notice) words.append(QStringLiteral("notice %1").arg(static_cast<int>(state.notice->kind)));
            if (state.pendingPayment()) words.append(QStringLiteral("instalment pending"));
            if (state.pendingRefund()) words.append(QStringLiteral("refund pending"));
            if (state.pendingRefused) words.append(QStringLiteral("refused"));
            if (!state.unsettled.isEmpty()) words.append(QStringLiteral("%1 unsettled").arg(state.unsettled.size()));
            for (const PendingCardEvidence& held : state.heldEvidence)
                words.append(QStringLiteral("held %1%2").arg(held.terminalTransactionId,
                                                             held.unsettled ? QStringLiteral(" (unsettled)") : QString()));
            return words.isEmpty() ? QStringLiteral("nothing held") : words.join(QStringLiteral(", "));
        };

        // The cashier's first attempt.
        {
            LaybySession controller = laybySession();
            controller->setSearchText(number);
            await(controller->search());
            await(controller->select(laybyId));
            if (!controller->state().selected) return QStringLiteral("lay-by %1 could not be selected").arg(number);
            scriptWireFault(wire_->erp.faults(), QString(refund ? routes::laybyRefund : routes::laybyPayment),
                            erpFault, 422, [&random](int below) { return pick(random, 0, below - 1); });
            scriptTerminal(terminalFault, random);
            if (refund) {
                await(controller->runAction(true, asks, ReprintLabels{}));
            } else {
                await(controller->pay(asks, ReprintLabels{}));
            }
            if (QString problem = settleErp(); !problem.isEmpty()) return problem;
            history.append(describe(controller->state()));
        }
        const QString key = commandOfReference(number);
        if (key.isEmpty()) {
            // Nothing was journalled: nothing may have moved.
            if (terminalSim_.ledger().size() != terminalLedgerBefore)
                return QStringLiteral("card money moved for lay-by %1 without a command in the money journal").arg(number);
            for (const ErpSimLaybyLedgerEntry& entry : wire_->erp.laybys().ledger())
                if (entry.invoiceNo == number)
                    return QStringLiteral("the ERP took a change to lay-by %1 without a command in the money journal").arg(number);
            ++finished_;
            return {};
        }

        bool supervisorEnded = false;
        for (int restart = 0; restart < 3 && isOpenIn(journal_.journal(), key); ++restart) {
            journal_.reopen();
            LaybySession controller = laybySession();
            history.append(QStringLiteral("restart: ") + describe(controller->state()));
            for (int step = 0; step < 8; ++step) {
                const LaybyPaymentsPageState state = controller->state();
                if (const std::optional<PendingCardEvidence> held = awaitingSupervisorWord(state.heldEvidence)) {
                    const bool approved = terminalJournalShowsApproved(held->terminalTransactionId);
                    history.append(QStringLiteral("supervisor: the terminal's journal shows it %1")
                                       .arg(approved ? "approved" : "not approved"));
                    if (!await(controller->settleHeldBySupervisor(supervisorCode, approved)))
                        return QStringLiteral("the supervisor's word on %1 was not taken").arg(held->terminalTransactionId);
                    if (!approved) supervisorEnded = true;
                } else if (state.mayRelease() &&
                           (releaseWhenAllowed || state.pendingRefused || state.recovered())) {
                    history.append(QStringLiteral("supervisor releases"));
                    if (!await(controller->releaseHeld(supervisorCode, ReprintLabels{})))
                        return QStringLiteral("the release of lay-by %1's command was refused").arg(number);
                    supervisorEnded = true;
                } else if (!state.unsettled.isEmpty() || state.pendingPayment() || state.pendingRefund()) {
                    await(controller->retry(ReprintLabels{}, supervisorAsks()));
                    if (QString problem = settleErp(); !problem.isEmpty()) return problem;
                } else {
                    break;
                }
                history.append(describe(controller->state()));
                if (!isOpenIn(journal_.journal(), key)) break;
            }
        }

        const std::optional<MoneyCommand> command = await(journal_.journal().command(key));
        if (!command) return QStringLiteral("the money journal lost lay-by command %1").arg(key);
        if (isOpen(command->state))
            return QStringLiteral("lay-by %1's command %2 is still open (%3) after the cashier and the supervisor "
                                  "settled it")
                .arg(number, key, toText(command->state));
        const bool released = command->state == MoneyCommandState::released;
        ++(released ? released_ : finished_);
        if (released && !supervisorEnded)
            return QStringLiteral("lay-by %1's command was released, though no supervisor released it").arg(number);

        // The ERP took the change at most once, and none for a released command.
        int changes = 0;
        Decimal erpOnCard;
        for (const ErpSimLaybyLedgerEntry& entry : wire_->erp.laybys().ledger()) {
            if (entry.invoiceNo != number) continue;
            ++changes;
            if (entry.payType != QLatin1String("CC")) continue;
            const Decimal amount = Decimal::fromDouble(entry.amount);
            erpOnCard = entry.kind == ErpSimLaybyLedgerEntry::Kind::refund ? erpOnCard - amount : erpOnCard + amount;
        }
        if (changes > 1) return QStringLiteral("the ERP took %1 changes to lay-by %2").arg(changes).arg(number);
        if (released && changes > 0)
            return QStringLiteral("lay-by %1's command was released, yet the ERP took it").arg(number);

        const CardMoney card = cardMoneyOf(terminalSim_, terminalLedgerBefore, journal_.journal(), key);
        if (!card.problem.isEmpty()) return card.problem;
        // Charges given back leave nothing; a refund paid out is what the release recorded.
        const Decimal accounted = released ? Decimal() - card.paidOut : erpOnCard;
        if (card.charged != accounted)
            return QStringLiteral("lay-by %1: the card terminal moved %2 net, the %3 %4")
                .arg(number, money(card.charged),
                     released ? QStringLiteral("release recorded as paid out") : QStringLiteral("ERP recorded on card"),
                     money(accounted));
        for (const QString& id : card.paidOutIds) {
            bool slipped = false;
            for (qsizetype i = slipsBefore; i < slipPrinter_.printed.size(); ++i) {
                const ReprintJob& job = slipPrinter_.printed.at(i);
                if (job.kind == ReprintKind::paidOutCardRefund && job.payload["header"].value("transactionId", "") == id.toStdString())
                    slipped = true;
            }
            if (!slipped) return QStringLiteral("card refund %1 was paid out without a slip").arg(id);
        }
        return {};
    }


    // ---- Sales ---------------------------------------------------------------------------------

    static constexpr const char* saleSupervisorCode = "S100";

    // The sale screen's till: the sales tests' seeded terminal (branch 10, terminal 2, its open
    // shift, cash and card) selling a plain product of the demo catalogue, its card terminal the
    // suite's card-terminal-sim and its sync storage uploading to the suite's erp-sim as a device of
    // its own. The supervisor may also settle card money the terminal cannot account for (the
    // shifts' reconciliation).
    void openSaleTill()
    {
        if (saleDatabase_) return;
        saleDatabase_ = std::make_unique<SalesDatabase>();
        sqlite::Connection& db = saleDatabase_->connection();
        db.exec("PRAGMA synchronous = OFF");
        saleledger::seedSaleTill(db);
        // The demo catalogue's first plain product, as its download writes it.
        {
            ErpSimulator demo;
            const DemoCatalogueOptions options{.products = DemoCatalogueOptions::minimumProducts};
            const DemoCatalogue catalogue = seedDemoCatalogue(demo.sync(), options);
            for (const DemoBarcode& barcode : catalogue.barcodes)
                if (barcode.what == QLatin1String("a plain product")) productCode_ = barcode.code;
            for (const ErpSimSyncRow& row : demo.sync().rows(QStringLiteral("product"))) {
                if (row.payload.value(QStringLiteral("ean")).toString() != productCode_) continue;
                productPrice_ = decimalOf(row.payload.value(QStringLiteral("price")));
                db.execute("INSERT INTO product (id, ean, description, price, last_cost, vat_id, weighted, decqty, "
                           "manual_pricing, inventory) VALUES (?, ?, ?, ?, ?, 1, 0, 0, 0, 1)",
                           {static_cast<long long>(row.payload.value(QStringLiteral("id")).toInteger()),
                            productCode_.toStdString(),
                            row.payload.value(QStringLiteral("description")).toString().toStdString(),
                            decimalOf(row.payload.value(QStringLiteral("price"))).toDouble(),
                            decimalOf(row.payload.value(QStringLiteral("last_cost"))).toDouble()});
            }
        }
        QVERIFY2(!productCode_.isEmpty() && productPrice_ > Decimal(), "the demo catalogue has no plain product");
        saleRepository_ = std::make_unique<SqliteLocalSalesRepository>(
            saleDatabase_->database(), clock_, [this] { return QStringLiteral("sale-row-%1").arg(++saleRows_); });
        saleSync_ = std::make_unique<SqliteSyncStorage>(
            db, SyncRuntimeConfig::fromValues(QStringLiteral("https://erp.example.test/api")), syncClock_, [this] {
                return QStringLiteral("00000000-0000-4000-8000-%1").arg(++syncUuids_, 12, 10, QLatin1Char('0')).toStdString();
            });
        saleIdentity_ = saleSync_->device().prepareIdentity(TerminalDatabase::branchId, TerminalDatabase::terminalRowId);
        saleledger::registerSaleTill(wire_->erp, saleIdentity_);
        syncApi_ = std::make_unique<HttpSyncApi>(SyncRuntimeConfig{}, ErpApiClient(wire_->client),
                                                 [](const QString&) {});
    }

    // The sale screen of one run of the till: the draft store on the recovery database and the
    // controller over it, started. Closed as the till stops.
    struct SaleSession {
        std::unique_ptr<RecoveryLocalSalesDraftStore> drafts;
        std::unique_ptr<LocalSalesController> controller;

        SaleSession() = default;
        SaleSession(const SaleSession&) = delete;
        SaleSession& operator=(const SaleSession&) = delete;
        ~SaleSession()
        {
            if (controller) await(controller->close());
        }
        LocalSalesController* operator->() const { return controller.get(); }
        const LocalSalesState& state() const { return controller->state(); }
    };

    std::unique_ptr<SaleSession> saleSession()
    {
        auto session = std::make_unique<SaleSession>();
        session->drafts = std::make_unique<RecoveryLocalSalesDraftStore>(journal_.database());
        session->controller = std::make_unique<LocalSalesController>(LocalSalesControllerParts{
            .repository = *saleRepository_,
            .syncStatus = *laybyStatus_,
            .cardTerminal = *terminal_,
            .receiptPrinter = receiptPrinter_,
            .creditNotes = noCreditNotes_,
            .creditNotePrinter = creditNotePrinter_,
            .confirmNextReceipt = {},
            .registration = SalesDatabase::registration(),
            .employee = posting::cashier(),
            .shift = posting::openShift(),
            .newUuid = [this] { return uuidFrom(*ids_); },
            .draftStore = *session->drafts,
            .clock = clock_,
            .journal = journal_.journal(),
        });
        await(session->controller->initialize());
        return session;
    }

    static QString describe(const LocalSalesState& state) { return saleledger::describe(state); }

    static qsizetype cardTenders(const LocalSalesState& state)
    {
        return std::count_if(state.payments.begin(), state.payments.end(),
                             [](const LocalSalePayment& payment) { return payment.isApprovedTerminalCard(); });
    }

    // Whether the terminal's own journal shows the operation of that id carried out (an id declined
    // and sent again has an entry of each).
    bool terminalCarriedOut(const QString& terminalTransactionId) const
    {
        return std::any_of(terminalSim_.ledger().begin(), terminalSim_.ledger().end(),
                           [&](const CardTerminalSimLedgerEntry& entry) {
                               return entry.transactionId == terminalTransactionId && entry.approved;
                           });
    }

    // The supervisor's word on card money of the sale the terminal could not account for, from
    // the terminal's own journal; empty, or why it was not taken.
    QString settleAsSupervisor(LocalSalesController& sale, QStringList& history)
    {
        const CardOperation held = *sale.state().unaccountedCard;
        const bool carriedOut = terminalCarriedOut(held.terminalTransactionId);
        history.append(QStringLiteral("supervisor: the terminal's journal shows %1 %2")
                           .arg(held.terminalTransactionId, carriedOut ? "carried out" : "not carried out"));
        await(sale.settleUnaccountedCard(QString::fromLatin1(saleSupervisorCode), carriedOut));
        const std::optional<CardOperation>& after = sale.state().unaccountedCard;
        if (after && after->terminalTransactionId == held.terminalTransactionId && !isSettled(after->state))
            return QStringLiteral("the supervisor's word on %1 was not taken (%2)")
                .arg(held.terminalTransactionId, describe(sale.state()));
        return {};
    }

    // scriptTerminal for a card operation of the sale; where both its answer and its status query are
    // lost, now and then the terminal stays out of reach for the status queries of the next two tries
    // and the supervisor's last one too, so that only the supervisor's word settles it.
    void scriptSaleTerminal(TerminalFault fault, Random& random, QStringList& history)
    {
        scriptTerminal(fault, random);
        if (fault != TerminalFault::lostAndUnanswered || pick(random, 0, 1) == 0) return;
        for (int query = 0; query < 3; ++query)
            terminalSim_.enqueue(CardTerminalSimAnswer::hangUp());
        history.append(QStringLiteral("the terminal answers no status query until the supervisor's word"));
    }

    // The cashier takes `amount` on the card terminal as the sale screen offers it: a decline or a
    // lost answer is tried again (the terminal is asked about the same id first), and money the
    // terminal still cannot account for is settled by the supervisor first. Empty once a card
    // tender is taken, else why not.
    QString takeCard(LocalSalesController& sale, const Decimal& amount, QStringList& history)
    {
        const std::optional<LocalPayType> card = saleledger::payTypeOf(sale.state(), true);
        if (!card) return QStringLiteral("the sale offers no card");
        const qsizetype before = cardTenders(sale.state());
        for (int attempt = 0; attempt < 6; ++attempt) {
            if (sale.state().unaccountedCard && !isSettled(sale.state().unaccountedCard->state) && attempt > 1) {
                if (QString problem = settleAsSupervisor(sale, history); !problem.isEmpty()) return problem;
            }
            await(sale.addPayment(amount, CardCaptureMode::terminal, *card, QString()));
            history.append(QStringLiteral("card %1: ").arg(money(amount)) + describe(sale.state()));
            if (cardTenders(sale.state()) > before) return {};
        }
        return QStringLiteral("the card was never taken: ") + describe(sale.state());
    }

    // The cashier removes every card tender of the sale; each goes only once the terminal gave its
    // money back. Empty once none is left, else why not.
    QString removeCards(LocalSalesController& sale, QStringList& history)
    {
        for (int attempt = 0; attempt < 8 && cardTenders(sale.state()) > 0; ++attempt) {
            if (sale.state().unaccountedCard && !isSettled(sale.state().unaccountedCard->state) && attempt > 1) {
                if (QString problem = settleAsSupervisor(sale, history); !problem.isEmpty()) return problem;
            }
            const auto at = std::find_if(sale.state().payments.begin(), sale.state().payments.end(),
                                         [](const LocalSalePayment& payment) { return payment.isApprovedTerminalCard(); });
            await(sale.removePayment(static_cast<int>(at - sale.state().payments.begin())));
            history.append(QStringLiteral("card removed: ") + describe(sale.state()));
        }
        if (cardTenders(sale.state()) > 0) return QStringLiteral("the card tender never went: ") + describe(sale.state());
        return {};
    }

    // The terminal's upload runs until the ERP holds the invoice, each meeting a fault drawn from the
    // run's seed (the clock moved past the back-off between runs). Empty, or why it never went.
    QString uploadSale(const QString& invoiceNo, Random& random, QStringList& history)
    {
        const std::string number = invoiceNo.toStdString();
        const auto headerGuid = saleDatabase_->value("SELECT guid_invoice_header FROM invoice_header WHERE invoice_no = ?",
                                                     {number});
        QStringList runs;
        // Faults on the first few runs only: the ERP takes the invoice in the end.
        constexpr int faultyRuns = 4;
        for (int run = 0; run < faultyRuns + 6; ++run) {
            const auto unsynced = saleDatabase_->value(
                "SELECT count(*) FROM sync_queue WHERE status NOT IN ('SYNCED', 'CONFLICT')");
            const auto synced = saleDatabase_->value(
                "SELECT count(*) FROM invoice_header WHERE invoice_no = ? AND sync_status = 'SYNCED'", {number});
            if (run > 0 && unsynced.integer() == 0 && synced.integer() == 1) {
                history.append(runs.join(QStringLiteral(", ")));
                return {};
            }
            const UploadFault fault = run >= faultyRuns || pick(random, 0, 1) == 0
                ? UploadFault::none
                : static_cast<UploadFault>(pick(random, 1, 4));
            switch (fault) {
            case UploadFault::none:
                break;
            case UploadFault::answerLostAfterCommit:
                wire_->erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::commitThenDrop());
                break;
            case UploadFault::serverErrorBeforeCommit:
                wire_->erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::respond(500));
                break;
            case UploadFault::connectionClosed:
                wire_->erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::closeWithoutAnswer());
                break;
            case UploadFault::refused:
                wire_->erp.sync().faults().pushVerdict(QString::fromStdString(headerGuid.text()),
                                                       ErpSimSyncVerdict::failed(QStringLiteral("Stock is being counted.")));
                break;
            }
            QString outcome = QStringLiteral("ok");
            try {
                await(runUploadPhase(saleSync_->uploadQueue(), saleSync_->journal(), *syncApi_, saleIdentity_,
                                     "sale-upload-" + std::to_string(++uploadRuns_)));
            } catch (const std::exception& e) {
                outcome = QString::fromUtf8(e.what());
            }
            runs.append(QStringLiteral("%1 -> %2").arg(QString::fromLatin1(nameOf(fault)), outcome));
            if (QString problem = settleErp(); !problem.isEmpty()) return problem;
            syncClock_.advance(std::chrono::hours(24));
        }
        history.append(runs.join(QStringLiteral(", ")));
        return QStringLiteral("invoice %1 never reached the ERP").arg(invoiceNo);
    }

    QString runSale(quint32 seed, QStringList& history)
    {
        Random random(seed);
        ids_->seed(seed * 15485863ULL + 29);
        // What earlier runs scripted and never used is not this sale's.
        terminalSim_.clearQueue();
        const qsizetype terminalLedgerBefore = terminalSim_.ledger().size();
        // A run that failed may have left its sale on the screen; the next starts afresh.
        if (saleUnfinished_) {
            RecoveryLocalSalesDraftStore drafts(journal_.database());
            await(drafts.remove(posting::openShift().shiftNo, TerminalDatabase::terminalRowId));
        }
        saleUnfinished_ = true;

        // The sale: the product, some of it; the card takes all of it or half, and the rest is cash.
        const int quantity = pick(random, 1, 3);
        const bool partly = pick(random, 0, 1) == 1;
        const TerminalFault purchaseFault = static_cast<TerminalFault>(pick(random, 0, 4));
        // How the sale ends: completed with the card taken; completed after the card was given back
        // and taken again; or left for a new sale once the card was given back.
        enum class End { complete, completeAfterReversal, abandon };
        const End end = static_cast<End>(pick(random, 0, 2));
        const TerminalFault reversalFault =
            end == End::complete ? TerminalFault::none : static_cast<TerminalFault>(pick(random, 0, 4));
        // Where the till stops and starts again: right after the card's first attempt (its answer
        // perhaps still unknown), once the card was taken, or not at all.
        enum class Restart { none, afterFirstAttempt, afterCardTaken };
        const Restart restart = static_cast<Restart>(pick(random, 0, 2));
        // Whether the cashier takes cash instead of a card the terminal declined.
        const bool cashIfDeclined = pick(random, 0, 1) == 1;
        history.append(QStringLiteral("sale of %1 x %2, %3 on card, purchase: %4%5%6")
                           .arg(quantity)
                           .arg(productCode_, partly ? "half" : "all", QString::fromLatin1(::nameOf(purchaseFault)),
                                end == End::complete ? QString()
                                                     : QStringLiteral(", card given back (%1)")
                                                           .arg(QString::fromLatin1(::nameOf(reversalFault))),
                                QStringLiteral("%1%2%3")
                                    .arg(restart == Restart::afterFirstAttempt ? ", till restarts after the first attempt"
                                         : restart == Restart::afterCardTaken  ? ", till restarts with the card taken"
                                                                               : "",
                                         cashIfDeclined ? ", cash if declined" : "",
                                         end == End::abandon ? ", sale abandoned" : "")));
        std::unique_ptr<SaleSession> sale;
        const auto restartTill = [this, &sale, &history] {
            sale.reset();
            journal_.reopen();
            sale = saleSession();
            history.append(QStringLiteral("restart: ") + describe(sale->state()));
        };

        sale = saleSession();
        if (!sale->state().lines.isEmpty() || !sale->state().payments.isEmpty())
            return QStringLiteral("the sale screen started with an earlier sale: ") + describe(sale->state());
        const QString uuid = sale->state().transactionUuid;
        const std::optional<LocalScanResult> scan = await((*sale)->resolveScan(productCode_));
        if (!scan) return QStringLiteral("%1 did not scan: %2").arg(productCode_, describe(sale->state()));
        (*sale)->addResolvedScan({.scan = *scan, .quantity = Decimal::fromInt(quantity)});
        const Decimal total = sale->state().total();
        if (total != productPrice_ * Decimal::fromInt(quantity))
            return QStringLiteral("the sale comes to %1").arg(money(total));
        const Decimal onCard = partly ? (total / dec("2")).roundedHalfAwayFromZero(2) : total;

        scriptSaleTerminal(purchaseFault, random, history);
        const std::optional<LocalPayType> card = saleledger::payTypeOf(sale->state(), true);
        const std::optional<LocalPayType> cash = saleledger::payTypeOf(sale->state(), false);
        if (!card || !cash) return QStringLiteral("the sale offers no card or no cash");
        await((*sale)->addPayment(onCard, CardCaptureMode::terminal, *card, QString()));
        history.append(QStringLiteral("card %1: ").arg(money(onCard)) + describe(sale->state()));
        const bool declined = sale->state().failure == LocalSalesFailure::cardTerminal && !sale->state().unaccountedCard;
        if (restart == Restart::afterFirstAttempt) {
            restartTill();
            if (sale->state().transactionUuid != uuid || sale->state().total() != total)
                return QStringLiteral("the sale did not come back as it was: ") + describe(sale->state());
        }
        if (declined && cashIfDeclined) {
            await((*sale)->addPayment(sale->state().due(), std::nullopt, *cash, QString()));
            history.append(QStringLiteral("cash instead: ") + describe(sale->state()));
        } else if (cardTenders(sale->state()) == 0) {
            if (QString problem = takeCard(*sale->controller, onCard, history); !problem.isEmpty()) return problem;
        }
        if (restart == Restart::afterCardTaken) {
            const qsizetype tenders = cardTenders(sale->state());
            restartTill();
            if (sale->state().transactionUuid != uuid || cardTenders(sale->state()) != tenders)
                return QStringLiteral("the sale came back without its card tender: ") + describe(sale->state());
        }
        if (end != End::complete && cardTenders(sale->state()) > 0) {
            scriptSaleTerminal(reversalFault, random, history);
            if (QString problem = removeCards(*sale->controller, history); !problem.isEmpty()) return problem;
        }

        QString invoiceNo;
        if (end == End::abandon) {
            (*sale)->startNewSale();
            history.append(QStringLiteral("new sale: ") + describe(sale->state()));
            if (sale->state().transactionUuid == uuid)
                return QStringLiteral("the sale could not be left: ") + describe(sale->state());
        } else {
            if (end == End::completeAfterReversal && !(declined && cashIfDeclined)) {
                if (QString problem = takeCard(*sale->controller, onCard, history); !problem.isEmpty()) return problem;
            }
            const Decimal due = sale->state().due();
            if (due > Decimal()) {
                await((*sale)->addPayment(due, std::nullopt, *cash, QString()));
                history.append(QStringLiteral("cash: ") + describe(sale->state()));
            }
            await((*sale)->postInvoice(ReceiptLabels{}));
            history.append(QStringLiteral("completed: ") + describe(sale->state()));
            if (!sale->state().posted) return QStringLiteral("the sale was not completed: ") + describe(sale->state());
            invoiceNo = sale->state().posted->number;
        }
        sale.reset();
        saleUnfinished_ = false;
        terminalSim_.clearQueue();
        if (!invoiceNo.isEmpty()) {
            if (QString problem = uploadSale(invoiceNo, random, history); !problem.isEmpty()) return problem;
        }
        return verifySale(uuid, invoiceNo, terminalLedgerBefore);
    }

    // The sale's card money: every operation the terminal took for the run is the sale's, in the
    // state the terminal left it, each id approved at most once; what it kept charged equals the card
    // payments the ERP recorded for the invoice, under the ids the terminal approved; none for a sale
    // left. The sale's money command ends done, settled by a supervisor where money was unaccounted.
    QString verifySale(const QString& uuid, const QString& invoiceNo, qsizetype terminalLedgerBefore)
    {
        Decimal charged;
        QSet<QString> kept; // purchases approved and not given back
        QSet<QString> seen;
        for (qsizetype i = terminalLedgerBefore; i < terminalSim_.ledger().size(); ++i) {
            const CardTerminalSimLedgerEntry& entry = terminalSim_.ledger().at(i);
            if (seen.contains(entry.transactionId)) continue;
            seen.insert(entry.transactionId);
            int approvals = 0;
            for (qsizetype j = i; j < terminalSim_.ledger().size(); ++j) {
                const CardTerminalSimLedgerEntry& same = terminalSim_.ledger().at(j);
                if (same.transactionId == entry.transactionId && same.approved) ++approvals;
            }
            if (approvals > 1)
                return QStringLiteral("the card terminal carried out %1 %2 times").arg(entry.transactionId).arg(approvals);
            const std::optional<CardOperation> operation = await(journal_.journal().cardOperation(entry.transactionId));
            if (!operation)
                return QStringLiteral("card-terminal-sim holds %1 %2, which the money journal never wrote")
                    .arg(entry.transactionType, entry.transactionId);
            if (operation->commandKey != uuid)
                return QStringLiteral("card operation %1 belongs to %2, not to sale %3")
                    .arg(entry.transactionId, operation->commandKey, uuid);
            if ((approvals == 1) != (operation->state == CardOperationState::approved))
                return QStringLiteral("card operation %1 is %2 at the terminal and %3 in the money journal")
                    .arg(entry.transactionId, approvals == 1 ? "approved" : "declined", toText(operation->state));
            if (approvals == 0) continue;
            if (entry.transactionType == QLatin1String("PURCHASE")) {
                charged = charged + operation->amount;
                kept.insert(entry.transactionId);
            } else {
                charged = charged - operation->amount;
                if (operation->reverses) kept.remove(*operation->reverses);
            }
        }

        // The sale's money command: done, nothing held.
        const std::optional<MoneyCommand> command = await(journal_.journal().command(uuid));
        if (command && command->state != MoneyCommandState::done)
            return QStringLiteral("sale %1's money command is %2 after it ended").arg(uuid, toText(command->state));
        if (!command && !seen.isEmpty()) return QStringLiteral("sale %1 moved card money without a command").arg(uuid);
        ++finished_;

        // What the ERP recorded for the invoice on card.
        Decimal erpOnCard;
        QSet<QString> erpIds;
        int invoices = 0;
        if (!invoiceNo.isEmpty()) {
            ErpSimStore& store = wire_->erp.store();
            QMutexLocker lock(&store.mutex);
            for (const ErpSimSyncRow& row : store.tables.rows(invoicetables::header))
                if (!row.deleted && row.payload.value(QStringLiteral("invoice_no")).toString() == invoiceNo) ++invoices;
            for (const ErpSimSyncRow& row : store.tables.rows(invoicetables::payment)) {
                if (row.deleted || row.payload.value(QStringLiteral("invoice_no")).toString() != invoiceNo) continue;
                if (row.payload.value(QStringLiteral("pay_type")).toString() != QLatin1String("CC")) continue;
                const QString id = cardIdOf(row.payload.value(QStringLiteral("referrence")).toString());
                if (erpIds.contains(id))
                    return QStringLiteral("the ERP recorded card payment %1 of %2 twice").arg(id, invoiceNo);
                erpIds.insert(id);
                erpOnCard = erpOnCard + decimalOf(row.payload.value(QStringLiteral("amount")));
            }
            if (invoices != 1) return QStringLiteral("the ERP holds invoice %1 %2 times").arg(invoiceNo).arg(invoices);
        }
        if (charged != erpOnCard)
            return QStringLiteral("sale %1: the card terminal kept %2 charged, the ERP recorded %3 on card for %4")
                .arg(uuid, money(charged), money(erpOnCard), invoiceNo.isEmpty() ? QStringLiteral("no invoice") : invoiceNo);
        if (erpIds != kept)
            return QStringLiteral("sale %1: the ERP recorded card payments %2, the terminal kept %3")
                .arg(uuid, QStringList(erpIds.begin(), erpIds.end()).join(u','),
                     QStringList(kept.begin(), kept.end()).join(u','));
        if (charged != Decimal()) ++cardSales_;
        return {};
    }

    std::unique_ptr<WorkflowWire> wire_;
    CardTerminalSim terminalSim_;
    std::unique_ptr<KavoCardPaymentTerminal> terminal_;
    JournalOnDisk journal_;
    std::unique_ptr<Random> ids_;
    std::unique_ptr<CardOperationRunner> runner_;
    std::unique_ptr<LocalSalesRepository> sales_;
    std::shared_ptr<ScriptedStatus> laybyStatus_ = std::make_shared<ScriptedStatus>();
    // Synchronisation that answers at once: the ledger looks at the money, not at what comes back.
    ScriptedTillSync sync_;
    RecordingReceiptPrinter receiptPrinter_;
    RecordingCreditNotePrinter creditNotePrinter_;
    RecordingReprintPrinter slipPrinter_;
    FixedClock clock_{QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC)};
    // The sale screen's till (openSaleTill).
    std::unique_ptr<SalesDatabase> saleDatabase_;
    std::unique_ptr<SqliteLocalSalesRepository> saleRepository_;
    FixedClock syncClock_{QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC)};
    std::unique_ptr<SqliteSyncStorage> saleSync_;
    std::unique_ptr<HttpSyncApi> syncApi_;
    SyncDeviceIdentity saleIdentity_;
    saleledger::NoCreditNotes noCreditNotes_;
    QString productCode_;
    Decimal productPrice_;
    int saleRows_ = 0;
    int syncUuids_ = 0;
    int uploadRuns_ = 0;
    int cardSales_ = 0;
    bool saleUnfinished_ = false;
    int finished_ = 0;
    int released_ = 0;
    bool cardMoneyMoved_ = false; // set by a run whose card terminal is not the suite's
};

QTEST_GUILESS_MAIN(TestMoneyLedger)
#include "tst_money_ledger.moc"
