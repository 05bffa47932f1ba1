// The money ledger when the till is killed: a child process takes returns (on the card terminal, in
// cash, as credit notes) through the returns controller against this process's erp-sim and
// card-terminal-sim and is killed with SIGKILL at random points, paced by the returns it reports
// processed. After every kill the till starts again here over the same files and keys, and the
// cashier and a supervisor settle what the child left open: handed in again under its own UUID,
// the refund the terminal could not account for settled from the terminal's own journal, released
// only where the ERP never had it. Then, for every return the child began: its command is
// finished or released, every card operation card-terminal-sim carried out is in the money journal
// under its command, the card money refunded equals what the ERP recorded on card (or what a
// release recorded as paid out, with its slip), and the ERP holds the return at most once,
// recorded at the till exactly when the ERP holds it.
//
// Payments on account and debtor returns are killed the same way, each by a child of its own.
// A payment on account (in cash, on card, on a credit note, or mixed) keeps its card charges only
// where the ERP recorded them on card, the ERP posts each at most once and takes from a credit note
// at most once, and the till records it exactly when the ERP holds it. A debtor return moves no
// card money: the ERP holds it at most once, credits the invoice exactly once for it, and the till
// records it exactly when the ERP holds it; a supervisor releases one whose refresh never succeeds.
// Sales are killed on the sale screen's controller: after each kill the sale the child left is
// finished or left by the cashier (a supervisor settling card money the terminal cannot account
// for), the recorded invoices go up to the ERP through upload faults, every sale's command ends,
// and per sale the card money the terminal kept equals the card payments the ERP recorded.
//
// Faults come with the kills: before each start of a child its next money request meets a fault
// on the wire drawn from the run's seed (an answer lost after the ERP committed, a server error
// before or after the commit, a refusal, a connection closed) and its next card operation one at
// the card terminal (declined, answer lost, silent, hung up with its status query too); and the
// settling after a kill now and then finds its first card request, a status query or a release's
// reversal, hung up on. A child whose command its faults left open waits on its held page until
// it is killed.
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (30 by default for returns and lay-bys, 24 for sales, 15 for payments on account and
// debtor returns).
// erp-sim reads every lay-by it holds for each lay-by request, so runs of much more than a hundred
// lay-by kills slow down a great deal.

#include "debtor_payments_till_on_files.h"
#include "debtor_returns_till_on_files.h"
#include "layby_till_on_files.h"
#include "returns_till_on_files.h"
#include "sales_till_on_files.h"
#include "terminal_card_money.h"

#include "features/sync/application/sync_upload_run.h"
#include "features/sync/data/http_sync_api.h"
#include "features/sync/data/sqlite_sync_storage.h"
#include "features/transactions/application/debtor_payment_command_record.h"
#include "features/transactions/data/http_debtor_payment_gateway.h"
#include "return_workflow_wire.h"
#include "support/decimal.h"
#include "support/erp_sim_connection.h"
#include "support/kill_run.h"
#include "support/money_wire_faults.h"
#include "support/schema_fixture.h"
#include "support/terminal_database.h"

#include "card_terminal_sim.h"
#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/laybys/laybys_state.h"
#include "erp-sim/payments/erp_sim_debtor_payments.h"
#include "erp-sim/sales/sales_state.h"
#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"
#include "erp-sim/sync/sync_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QtTest>

#include <cmath>
#include <functional>
#include <map>
#include <set>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test::ledgercrash;
using valtora::test::await;

namespace {

// The lay-by page's dialogs as far as sending a command again asks them: the supervisor's code.
LaybyPaymentsAsks supervisorAsks()
{
    LaybyPaymentsAsks asks;
    asks.authorise = [](bool, std::optional<Decimal>) -> QCoro::Task<std::optional<QString>> {
        co_return supervisorCode;
    };
    return asks;
}

QString money(const Decimal& amount)
{
    return QString::fromStdString(amount.roundedHalfAwayFromZero(2).toFixed(2));
}

// Originals are added a batch at a time, ahead of the child.
constexpr qint64 originalsPerBatch = 200;

// A return or a lay-by takes a lookup, a card operation and a few requests to erp-sim; a kill's
// delay lands somewhere in the next one.
constexpr test::CrashPacing childPacing{.minReports = 0,
                                        .maxReports = 2,
                                        .maxDelay = std::chrono::milliseconds(250),
                                        .earlyKillsBeforeReady = true,
                                        .maxStartDelay = std::chrono::milliseconds(40)};

} // namespace

class TestMoneyLedgerCrash : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*=false"));
        if (terminalSim_.port() == 0) QVERIFY(terminalSim_.listen());
        // card-terminal-sim serves every test: each checks the card operations from its own start on.
        cardFrom_ = terminalSim_.ledger().size();
        finished_ = released_ = heldForWord_ = creditNotes_ = 0;
    }

    void everyKilledReturnsCardMoneyMatchesTheErp()
    {
        test::KillRun run(childPacing, 30);
        test::ErpSimConnection wire(erpTimeouts());
        wire.erp.returns().addSupervisor(supervisorCode, ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {5}});
        qint64 originals = 0;
        addOriginals(wire, originals);
        originals += originalsPerBatch;

        QVERIFY(run.ready());
        const QString caFile = makeTillFiles(run, wire);
        QVERIFY(!caFile.isEmpty());
        const QString problem = killAndSettle(
            run, wire, {QString(routes::invoiceCompleteSale)}, QStringLiteral(VALTORA_CRASH_CHILD),
            {operational_, recovery_, wire.erp.baseUrl().toString(), caFile, wire.accessToken(),
             QString::number(terminalSim_.port())},
            [&](qint64 from, qint64 to) { return settleAndVerifyReturns(wire, from, to); },
            [&](qint64 next) {
                if (next + originalsPerBatch / 2 > originals) {
                    addOriginals(wire, originals);
                    originals += originalsPerBatch;
                }
            },
            "returns");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY2(creditNotes_ > 0, "no return reached the ERP as a credit note");
    }

    // Lay-bys carry no key: a kill between the ERP's commit and the journal's note of it must be
    // settled by reading the lay-by's history back, never by sending it again.
    void everyKilledLaybysCardMoneyMatchesTheErp()
    {
        test::KillRun run(childPacing, 30);
        test::ErpSimConnection wire(erpTimeouts());
        test::laybys::addSupervisor(wire.erp);
        std::map<qint64, qint64> ids;
        qint64 seeded = 0;
        // erp-sim reads every lay-by it holds for each lay-by request: they are seeded a few batches
        // ahead of the child, not all at once; enough that the child never runs past the last one
        // between two kills.
        constexpr qint64 laybysPerBatch = 16;
        constexpr qint64 laybysAhead = 3 * laybysPerBatch;
        const auto seedLaybys = [&] {
            for (const qint64 end = seeded + laybysPerBatch; seeded < end; ++seeded)
                ids[seeded] = test::laybys::seedLayby(wire.erp, laybyNumber(seeded), 1000, {200, 300});
        };
        while (seeded < laybysAhead) seedLaybys();

        QVERIFY(run.ready());
        const QString recovery = run.path(QStringLiteral("valtora_sales_recovery.sqlite"));
        const QString caFile = run.writeCa(wire.erp.caCertificate().toPem());
        QVERIFY(!caFile.isEmpty());
        const QString problem = killAndSettle(
            run, wire, {QString(routes::laybyPayment), QString(routes::laybyRefund)},
            QStringLiteral(VALTORA_LAYBY_CRASH_CHILD),
            {recovery, wire.erp.baseUrl().toString(), caFile, wire.accessToken(), QString::number(terminalSim_.port())},
            [&](qint64 from, qint64 to) { return settleAndVerifyLaybys(wire, recovery, from, to); },
            [&](qint64 next) {
                while (next + laybysAhead > seeded)
                    seedLaybys();
            },
            "lay-by commands");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A payment on account's card charges and its credit note are the customer's money until the
    // ERP records the payment; one the ERP never had is released with its charges given back.
    void everyKilledPaymentOnAccountsCardMoneyMatchesTheErp()
    {
        const QString problem = killDebtorChild(
            QStringLiteral(VALTORA_DEBTOR_PAYMENT_CRASH_CHILD), {QString::number(terminalSim_.port())},
            {HttpDebtorPaymentGateway::payPath},
            [this](test::ErpSimConnection& wire, qint64 from, qint64 to) {
                return settleAndVerifyPayments(wire, from, to);
            },
            "payments on account");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A debtor return moves no money at the till: the ERP credits the debtor's invoice with it,
    // exactly once.
    void everyKilledDebtorReturnIsCreditedOnce()
    {
        const QString problem = killDebtorChild(
            QStringLiteral(VALTORA_DEBTOR_RETURN_CRASH_CHILD), {}, {QString(routes::invoiceCompleteSale)},
            [this](test::ErpSimConnection& wire, qint64 from, qint64 to) {
                return settleAndVerifyDebtorReturns(wire, from, to);
            },
            "debtor returns");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A sale's card money is the customer's until the sale is completed: the till takes the sale up
    // again from its draft and the money journal, and the invoice it completes carries exactly the
    // card money the terminal kept; a sale left gives every charge back.
    void everyKilledSalesCardMoneyMatchesTheErp()
    {
        test::KillRun run(childPacing, 24);
        test::ErpSimConnection wire(erpTimeouts());
        QVERIFY(run.ready());
        test::SalesDatabase till;
        test::saleledger::seedSaleTill(till.connection());
        FixedClock syncClock(QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
        SqliteSyncStorage sync(till.connection(),
                               SyncRuntimeConfig::fromValues(QStringLiteral("https://erp.example.test/api")), syncClock,
                               [] { return newUuid().toStdString(); });
        const SyncDeviceIdentity identity =
            sync.device().prepareIdentity(test::TerminalDatabase::branchId, test::TerminalDatabase::terminalRowId);
        test::saleledger::registerSaleTill(wire.erp, identity);
        HttpSyncApi api(SyncRuntimeConfig{}, ErpApiClient(wire.client), [](const QString&) {});
        SaleUpload upload{sync, api, identity, syncClock, till};
        // The seeded terminal's own history is not the child's.
        upload.seededRowid = till.value("SELECT coalesce(max(rowid), 0) FROM invoice_header").integer();
        const QString recovery = run.path(QStringLiteral("valtora_sales_recovery.sqlite"));
        const QString problem = killAndSettle(
            run, wire, {}, QStringLiteral(VALTORA_SALE_CRASH_CHILD),
            {till.filePath(), recovery, QString::number(terminalSim_.port())},
            [&](qint64, qint64 to) { return settleAndVerifySales(run, wire, upload, recovery, to); }, [](qint64) {},
            "sales");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

private:
    static HttpTimeouts erpTimeouts()
    {
        HttpTimeouts timeouts;
        timeouts.receive = std::chrono::seconds(10);
        return timeouts;
    }

    // The till's files in the run's folder: the operational database of the transaction tests'
    // terminal, and the recovery database's name. Answers the file of erp-sim's CA for the children
    // ("" when it could not be written).
    QString makeTillFiles(test::KillRun& run, test::ErpSimConnection& wire)
    {
        operational_ = test::copyInto(test::schemaAssetFile(), run.folder(), QStringLiteral("valtora_pos.sqlite3"));
        recovery_ = run.path(QStringLiteral("valtora_sales_recovery.sqlite"));
        {
            auto database = OperationalDatabaseFactory(operational_).open();
            test::TerminalDatabase::seed(database->connection(), test::SeededBranch::main);
            database->connection().exec(test::returns::seedSql());
            // The tenders as the ERP posts them: the card and the credit note pay types, in the ERP's
            // currency 1.
            database->connection().exec(
                "INSERT INTO pay_type (id, code, description, is_pos) VALUES (2, 'CC', 'Credit card', 1), "
                "(4, 'CN', 'Credit note', 1);"
                "INSERT OR IGNORE INTO curr_code (id, code, description) VALUES (1, 'ZAR', 'Rand')");
            database->close();
        }
        return run.writeCa(wire.erp.caCertificate().toPem());
    }

    // Starts the child at the first index not begun yet (its last argument) and kills it, as often
    // as the run says. After each kill the till settles what the child left open and the commands
    // from that index to the last the child may have begun are checked; then `keepAhead` hears of
    // the next index. Empty, or the first fault in words that name the seed.
    //
    // Faults and kills come together: before each start the child's next money request to the ERP
    // (to each of `moneyPaths`) and its next card operation meet a fault drawn from the run's seed,
    // and the settling after the kill may find the card terminal hanging up on its first request (a
    // status query or a release's reversal).
    QString killAndSettle(test::KillRun& run, test::ErpSimConnection& wire, const QStringList& moneyPaths,
                          const QString& child, const QStringList& arguments,
                          const std::function<QString(qint64 from, qint64 to)>& settleAndVerify,
                          const std::function<void(qint64 next)>& keepAhead, const char* commands)
    {
        qint64 next = 0;
        int killsMovedMoney = 0;
        for (int kill = 1; kill <= run.kills; ++kill) {
            const qsizetype cardBefore = terminalSim_.ledger().size();
            const QString faults = scriptChildFaults(run, wire, moneyPaths);
            const test::CrashKill killed = run.killChild(child, arguments + QStringList{QString::number(next)});
            if (!killed.problem.isEmpty()) return run.at(kill, killed.problem);
            const QString settlingFault = scriptSettlingFault(run);
            // The child may have begun the command after its last report.
            const qint64 begun = killed.lastMark ? *killed.lastMark + 1 : next;
            QString problem = test::checkAfterKill([&] { return settleAndVerify(next, begun); });
            wire.erp.faults().clear();
            if (!problem.isEmpty()) return run.after(kill, QStringLiteral("%1 (%2%3)").arg(problem, faults, settlingFault));
            next = begun + 1;
            keepAhead(next);
            const QList<CardTerminalSimLedgerEntry>& card = terminalSim_.ledger();
            if (std::any_of(card.begin() + cardBefore, card.end(),
                            [](const CardTerminalSimLedgerEntry& entry) { return entry.approved; }))
                ++killsMovedMoney;
        }
        qsizetype approved = 0;
        for (qsizetype i = cardFrom_; i < terminalSim_.ledger().size(); ++i)
            if (terminalSim_.ledger().at(i).approved) ++approved;
        qInfo("%d %s finished, %d released, %d left for the supervisor's word across %d kills; %lld card operations "
              "approved; card money moved in %d of the %d runs between kills",
              finished_, commands, released_, heldForWord_, run.kills, static_cast<long long>(approved),
              killsMovedMoney, run.kills);
        return {};
    }

    // Scripts the faults the child meets next, drawn from the run's seed; answers them in words.
    QString scriptChildFaults(test::KillRun& run, test::ErpSimConnection& wire, const QStringList& moneyPaths)
    {
        const auto draw = [&run](int below) { return std::uniform_int_distribution<int>(0, below - 1)(run.random); };
        static constexpr test::MoneyFault erpFaults[] = {
            test::MoneyFault::none,          test::MoneyFault::lostAfterCommit, test::MoneyFault::serverErrorBefore,
            test::MoneyFault::serverErrorAfter, test::MoneyFault::refusal,      test::MoneyFault::connectionClosed,
        };
        QStringList words;
        wire.erp.faults().clear();
        for (const QString& path : moneyPaths) {
            const test::MoneyFault fault = erpFaults[draw(static_cast<int>(std::size(erpFaults)))];
            test::scriptWireFault(wire.erp.faults(), path, fault, 422, draw);
            words.append(QStringLiteral("ERP %1 on %2").arg(QLatin1String(test::nameOf(fault)), path));
        }
        terminalSim_.clearQueue();
        switch (draw(6)) {
        case 0:
            terminalSim_.enqueue(CardTerminalSimAnswer::declined());
            words.append(QStringLiteral("terminal declines"));
            break;
        case 1:
            terminalSim_.enqueue(CardTerminalSimAnswer::approvedButLost());
            words.append(QStringLiteral("terminal answer lost"));
            break;
        case 2: {
            CardTerminalSimAnswer silent = CardTerminalSimAnswer::silence();
            silent.processedWhenLost = false;
            terminalSim_.enqueue(silent);
            words.append(QStringLiteral("terminal silent, nothing done"));
            break;
        }
        case 3: {
            CardTerminalSimAnswer lost = CardTerminalSimAnswer::hangUp();
            lost.processedWhenLost = draw(2) == 1;
            terminalSim_.enqueue(lost);
            terminalSim_.enqueue(CardTerminalSimAnswer::hangUp());
            words.append(QStringLiteral("terminal hangs up, its status query too"));
            break;
        }
        default:
            words.append(QStringLiteral("terminal answers"));
            break;
        }
        return words.join(QStringLiteral(", "));
    }

    // What the child left queued is dropped; now and then the settling's first card request (a
    // status query, or a release's reversal) is hung up on, carried out or not.
    QString scriptSettlingFault(test::KillRun& run)
    {
        terminalSim_.clearQueue();
        if (std::uniform_int_distribution<int>(0, 3)(run.random) != 0) return {};
        CardTerminalSimAnswer lost = CardTerminalSimAnswer::hangUp();
        lost.processedWhenLost = std::uniform_int_distribution<int>(0, 1)(run.random) == 1;
        terminalSim_.enqueue(lost);
        return QStringLiteral("; the settling's first card request hung up on");
    }

    // A debtor's child over the till's files, against an erp-sim that holds the debtor and his
    // invoices: its arguments are the files, erp-sim's address, CA and token, then `more`.
    QString
    killDebtorChild(const QString& child, const QStringList& more, const QStringList& moneyPaths,
                    const std::function<QString(test::ErpSimConnection& wire, qint64 from, qint64 to)>& settleAndVerify,
                    const char* commands)
    {
        test::KillRun run(childPacing, 15);
        test::ErpSimConnection wire(erpTimeouts());
        addDebtor(wire);
        qint64 invoices = 0;
        keepDebtorInvoicesAhead(wire, invoices, 0);
        if (!run.ready()) return run.says(QStringLiteral("the run's folder could not be made"));
        const QString caFile = makeTillFiles(run, wire);
        if (caFile.isEmpty()) return run.says(QStringLiteral("erp-sim's CA could not be written"));
        return killAndSettle(
            run, wire, moneyPaths, child,
            QStringList{operational_, recovery_, wire.erp.baseUrl().toString(), caFile, wire.accessToken()} + more,
            [&](qint64 from, qint64 to) { return settleAndVerify(wire, from, to); },
            [&](qint64 next) { keepDebtorInvoicesAhead(wire, invoices, next); }, commands);
    }

    static void addOriginals(test::ErpSimConnection& wire, qint64 from)
    {
        for (qint64 index = from; index < from + originalsPerBatch; ++index) {
            wire.erp.returns().addInvoice(test::returns::erpOriginal(0, returnOriginals.id(index),
                                                                     returnOriginals.number(index),
                                                                     returnOriginals.firstLineId(index), 501, 502));
        }
    }

    // The debtor Thabo Nkosi at the ERP, the supervisor "4826" of returns (5) and of payments on
    // account (39), and the till's terminal as the ERP names it on a receipt.
    static void addDebtor(test::ErpSimConnection& wire)
    {
        wire.erp.returns().addSupervisor(supervisorCode, ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {5, 39}});
        wire.erp.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-301"),
                               QJsonObject{{QStringLiteral("id"), debtorId},
                                           {QStringLiteral("guid_customer"), QStringLiteral("cust-301")},
                                           {QStringLiteral("customer_no"), QStringLiteral("D000301")},
                                           {QStringLiteral("first_name"), QStringLiteral("Thabo")},
                                           {QStringLiteral("surname"), QStringLiteral("Nkosi")},
                                           {QStringLiteral("type"), QStringLiteral("DEBTOR")},
                                           {QStringLiteral("balance"), 0}});
        wire.erp.debtorPayments().setTerminalNo(static_cast<int>(TillFiles::sample().terminal.terminalNo));
    }

    // The debtor invoices (and the credit notes their payments tender) are added a batch at a time,
    // ahead of the child.
    static void keepDebtorInvoicesAhead(test::ErpSimConnection& wire, qint64& added, qint64 next)
    {
        constexpr qint64 perBatch = 100;
        while (next + perBatch / 2 > added) {
            for (const qint64 end = added + perBatch; added < end; ++added) {
                erpsim::ErpSimReturnableInvoice invoice =
                    test::returns::erpOriginal(debtorId, debtorInvoices.id(added), debtorInvoices.number(added),
                                               debtorInvoices.firstLineId(added), 501, 502);
                invoice.type = QStringLiteral("DRS");
                invoice.header.remove(QStringLiteral("status"));
                invoice.header.insert(QStringLiteral("date"), QStringLiteral("2026-12-10 10:00:00"));
                wire.erp.returns().addInvoice(invoice);
                if (const char* worth = accountCreditNoteAmount(added)) {
                    const double amount = QByteArray(worth).toDouble();
                    wire.erp.sales().putCreditNote(
                        QJsonObject{{QStringLiteral("id"), added + 1},
                                    {QStringLiteral("credNoteNumber"), accountCreditNote(added)},
                                    {QStringLiteral("amount"), amount},
                                    {QStringLiteral("balance"), amount},
                                    {QStringLiteral("used"), false}});
                }
            }
        }
    }

    bool terminalJournalShowsApproved(const QString& terminalTransactionId) const
    {
        for (const CardTerminalSimLedgerEntry& entry : terminalSim_.ledger())
            if (entry.transactionId == terminalTransactionId) return entry.approved;
        return false;
    }

    // The supervisor's word on the first held card operation the card terminal could not account
    // for, from card-terminal-sim's own journal: false when none awaits it. `problem` says when the
    // word was not taken.
    template <typename Controller>
    bool giveSupervisorsWord(Controller& controller, const QList<PendingCardEvidence>& held,
                             std::set<QString>& supervisorEnded, QString& problem)
    {
        const std::optional<PendingCardEvidence> awaiting = awaitingSupervisorWord(held);
        if (!awaiting) return false;
        ++heldForWord_;
        const bool approved = terminalJournalShowsApproved(awaiting->terminalTransactionId);
        if (!await(controller.settleHeldBySupervisor(supervisorCode, approved)))
            problem = QStringLiteral("the supervisor's word on %1 was not taken").arg(awaiting->terminalTransactionId);
        else if (!approved)
            supervisorEnded.insert(awaiting->commandUuid);
        return true;
    }

    // Whether a release was begun and not finished: a reversal's answer still to be settled.
    static bool releaseBegun(MoneyJournal& journal, qint64 terminalId)
    {
        for (const MoneyCommand& command : await(journal.open(terminalId)).commands)
            if (command.state == MoneyCommandState::releasing) return true;
        return false;
    }

    // What the money journal still holds open once the cashier and the supervisor settled it; empty
    // when nothing.
    static QString openAfterSettling(const MoneyJournalContents& open, const QString& commands,
                                     const QStringList& history = {})
    {
        if (!open.holdsMoney()) return {};
        const MoneyCommand first = open.commands.isEmpty() ? MoneyCommand{} : open.commands.first();
        return QStringLiteral("the money journal still holds %1 %2 and %3 card operations open after the cashier and "
                              "the supervisor settled them (the first %4 of %5, %6)%7")
            .arg(open.commands.size())
            .arg(commands)
            .arg(open.cardOperations.size())
            .arg(first.key, first.reference, open.commands.isEmpty() ? QString() : toText(first.state),
                 history.isEmpty() ? QString() : QStringLiteral(": ") + history.join(QStringLiteral(" | ")));
    }

    // Nothing is open in the journal once the cashier and the supervisor settled it, and every card
    // operation card-terminal-sim carried out since the test began is in it under a command: tallied
    // into `card`. Empty, or the first fault.
    QString settledCardMoney(MoneyJournal& journal, qint64 terminalId, const QString& commands,
                             QLatin1String addingType, const QStringList& history, test::TerminalCardMoney& card)
    {
        if (QString problem = openAfterSettling(await(journal.open(terminalId)), commands, history); !problem.isEmpty())
            return problem;
        return test::tallyTerminalCardMoney(terminalSim_.ledger(), cardFrom_, journal, addingType,
                                            test::UnwrittenCardOperation::fault, card);
    }

    // The one command the money journal holds for `reference`, counted as finished or released;
    // none when the child was killed before it wrote one. Empty, or what is wrong with it.
    QString journalledCommand(AppDatabase& recovery, MoneyJournal& journal, const QString& reference,
                              const std::set<QString>& supervisorEnded, const QString& what,
                              std::optional<MoneyCommand>& command)
    {
        command.reset();
        const auto keys = await(recovery.query("SELECT command_key FROM money_command_entries WHERE reference = ?",
                                               {reference.toStdString()}));
        if (keys.size() > 1)
            return QStringLiteral("%1 has %2 commands in the money journal").arg(what).arg(keys.size());
        if (keys.empty()) return {};
        command = await(journal.command(QString::fromStdString(keys.front().at(0).text())));
        if (!command) return QStringLiteral("the money journal cannot read the command of %1").arg(what);
        return countEnded(*command, supervisorEnded, what);
    }

    // Counts the command finished or released; a release is a supervisor's.
    QString countEnded(const MoneyCommand& command, const std::set<QString>& supervisorEnded, const QString& what)
    {
        const bool released = command.state == MoneyCommandState::released;
        ++(released ? released_ : finished_);
        if (released && !supervisorEnded.contains(command.key) && !command.release)
            return QStringLiteral("%1 was released without a supervisor").arg(what);
        return {};
    }

    // The ERP holds the return of `uuid` at most once, and the till recorded it exactly when the ERP
    // holds it. Empty, or what is wrong; `posted` is the return the ERP holds.
    static QString heldOnceAndRecorded(test::ErpSimConnection& wire, OperationalDatabase& database, const QString& what,
                                       const QString& uuid, std::optional<ErpSimPostedReturn>& posted)
    {
        int ledgerRows = 0;
        {
            ErpSimStore& store = wire.erp.store();
            QMutexLocker lock(&store.mutex);
            for (const ErpSimSyncRow& row : store.tables.rows(invoicetables::header))
                if (row.payload.value(QStringLiteral("transaction_uuid")).toString() == uuid) ++ledgerRows;
        }
        if (ledgerRows > 1) return QStringLiteral("the ERP's ledger holds %1 %2 times").arg(what).arg(ledgerRows);
        posted = wire.erp.returns().posted(uuid);
        const qint64 recorded =
            database.connection()
                .query("SELECT count(*) FROM invoice_header WHERE transaction_uuid = ?", {uuid.toStdString()})
                .front()
                .at(0)
                .integer();
        if (recorded > 1) return QStringLiteral("the till recorded %1 %2 times").arg(what).arg(recorded);
        if ((recorded == 1) != posted.has_value())
            return posted ? QStringLiteral("the ERP holds %1 as %2, which the till never recorded")
                                .arg(what, posted->invoiceNo)
                          : QStringLiteral("the till recorded %1, which the ERP does not hold").arg(what);
        return {};
    }

    // The till starts again over the child's files; the cashier hands in what it left open and a
    // supervisor settles or releases what is held, until nothing is open. Then the returns from
    // `from` to `to` are checked.
    QString settleAndVerifyReturns(test::ErpSimConnection& wire, qint64 from, qint64 to)
    {
        std::set<QString> supervisorEnded;
        QStringList history;
        const auto describe = [](const ReturnsPageState& state) {
            QStringList words;
            if (state.notice) words.append(QStringLiteral("recorded %1").arg(state.notice->returnInvoiceNo));
            if (state.failure) {
                words.append(QStringLiteral("failure %1").arg(static_cast<int>(state.failure->kind)));
                if (!state.failure->error.text.isEmpty()) words.append(state.failure->error.text);
            }
            if (state.pendingCommand) words.append(QStringLiteral("pending ") + state.pendingCommand->transactionUuid);
            if (state.heldRefund)
                words.append(QStringLiteral("held refund %1%2")
                                 .arg(state.heldRefund->terminalTransactionId,
                                      state.heldRefund->unsettled ? QStringLiteral(" (unsettled)") : QString()));
            if (state.heldState) words.append(QStringLiteral("journal %1").arg(toText(*state.heldState)));
            return words.isEmpty() ? QStringLiteral("nothing held") : words.join(QStringLiteral(", "));
        };
        for (int restart = 0; restart < 4; ++restart) {
            ReturnsTillOnFiles till(operational_, recovery_, wire.client, terminalSim_.port(),
                                    std::chrono::milliseconds(5000));
            if (!await(till.journal.open(TillFiles::sample().terminal.id)).holdsMoney()) break;
            ReturnsController& controller = till.start(slips_);
            history.append(QStringLiteral("restart"));
            for (int step = 0; step < 6; ++step) {
                const ReturnsPageState state = controller.state();
                history.append(describe(state));
                if (state.heldRefund && state.heldRefund->unsettled) {
                    ++heldForWord_;
                    const bool approved = terminalJournalShowsApproved(state.heldRefund->terminalTransactionId);
                    if (!await(controller.settleHeldBySupervisor(supervisorCode, approved)))
                        return QStringLiteral("the supervisor's word on refund %1 was not taken")
                            .arg(state.heldRefund->terminalTransactionId);
                    if (!approved) supervisorEnded.insert(state.heldRefund->commandUuid);
                } else if (state.mayReleaseHeld() && (!state.pendingCommand || step % 2 == 1)) {
                    // Where the refund was approved but the return never left the till, the
                    // supervisor releases it on some restarts and has it handed in on others.
                    if (!await(controller.releaseHeldRefund(supervisorCode, ReprintLabels{})))
                        return QStringLiteral("the release of return %1 was refused").arg(state.heldRefund->commandUuid);
                    supervisorEnded.insert(state.heldRefund->commandUuid);
                } else if (state.pendingCommand) {
                    controller.setAuthorisationCode(supervisorCode);
                    await(controller.process(RefundCapture(), ReceiptLabels{}));
                } else {
                    break;
                }
            }
        }

        ReturnsTillOnFiles till(operational_, recovery_, wire.client, terminalSim_.port(),
                                std::chrono::milliseconds(5000));
        test::TerminalCardMoney card;
        if (const QString problem =
                settledCardMoney(till.journal, TillFiles::sample().terminal.id, QStringLiteral("commands"),
                                 QLatin1String("REFUND"), history, card);
            !problem.isEmpty())
            return problem;

        for (qint64 index = from; index <= to; ++index) {
            const QString what = QStringLiteral("return %1").arg(index);
            std::optional<MoneyCommand> command;
            if (const QString problem = journalledCommand(*till.recovery, till.journal, returnOriginals.number(index),
                                                          supervisorEnded, what, command);
                !problem.isEmpty())
                return problem;
            if (!command) continue; // killed before its command was written: nothing left the till
            const QString uuid = command->key;
            const bool released = command->state == MoneyCommandState::released;
            std::optional<ErpSimPostedReturn> posted;
            if (const QString problem = heldOnceAndRecorded(wire, *till.database, what, uuid, posted);
                !problem.isEmpty())
                return problem;
            if (released && posted)
                return QStringLiteral("return %1 was released, yet the ERP holds it as %2").arg(index).arg(posted->invoiceNo);
            if (posted && posted->creditNoteNo.isEmpty() == onCreditNote(index))
                return QStringLiteral("return %1 is at the ERP %2 a credit note")
                    .arg(index)
                    .arg(onCreditNote(index) ? "without" : "with");
            if (posted && onCreditNote(index)) ++creditNotes_;

            Decimal erpOnCard;
            if (posted) {
                for (const QJsonValue& value : posted->payments) {
                    const QJsonObject payment = value.toObject();
                    if (payment.value(QStringLiteral("pay_type")).toString() != QLatin1String("CC")) continue;
                    Decimal amount = Decimal::fromDouble(payment.value(QStringLiteral("amount")).toDouble());
                    if (amount < Decimal()) amount = Decimal() - amount;
                    erpOnCard = erpOnCard + amount;
                }
            }
            const Decimal refunded = card.netOf[uuid];
            const Decimal accounted = released ? card.paidOutOf[uuid] : erpOnCard;
            if (refunded != accounted)
                return QStringLiteral("return %1 (%2): the card terminal refunded %3, the %4 %5")
                    .arg(index)
                    .arg(uuid, money(refunded),
                         released ? QStringLiteral("release recorded as paid out")
                                  : QStringLiteral("ERP recorded on card"),
                         money(accounted));
            if (!onCard(index) && refunded != Decimal())
                return QStringLiteral("cash return %1 moved card money").arg(index);
            for (const QString& id : card.paidOutIdsOf[uuid]) {
                bool slipped = false;
                for (const ReprintJob& job : slips_.printed)
                    if (job.kind == ReprintKind::paidOutCardRefund && job.payload["header"].value("transactionId", "") == id.toStdString())
                        slipped = true;
                if (!slipped) return QStringLiteral("card refund %1 was paid out without a slip").arg(id);
            }
        }
        return {};
    }


    QString settleAndVerifyLaybys(test::ErpSimConnection& wire, const QString& recovery, qint64 from, qint64 to)
    {
        std::set<QString> supervisorEnded;
        for (int restart = 0; restart < 4; ++restart) {
            LaybyTillOnFiles till(recovery, wire.client, terminalSim_.port(), std::chrono::milliseconds(5000));
            if (!await(till.journal.open(test::laybys::terminal().id)).holdsMoney()) break;
            LaybyPaymentsController& controller = till.start(slips_);
            for (int step = 0; step < 8; ++step) {
                const LaybyPaymentsPageState state = controller.state();
                QString refused;
                if (giveSupervisorsWord(controller, state.heldEvidence, supervisorEnded, refused)) {
                    if (!refused.isEmpty()) return refused;
                } else if (state.mayRelease() && (state.pendingRefused || state.recovered() || step % 2 == 1)) {
                    for (const PendingCardEvidence& held : state.heldEvidence) supervisorEnded.insert(held.commandUuid);
                    if (!await(controller.releaseHeld(supervisorCode, ReprintLabels{}))) {
                        if (releaseBegun(till.journal, test::laybys::terminal().id)) break;
                        return QStringLiteral("the release of a lay-by's held card money was refused");
                    }
                } else if (!state.unsettled.isEmpty() || state.pendingPayment() || state.pendingRefund()) {
                    await(controller.retry(ReprintLabels{}, supervisorAsks()));
                } else {
                    break;
                }
            }
        }

        LaybyTillOnFiles till(recovery, wire.client, terminalSim_.port(), std::chrono::milliseconds(5000));
        test::TerminalCardMoney card;
        if (const QString problem =
                settledCardMoney(till.journal, test::laybys::terminal().id, QStringLiteral("lay-by commands"),
                                 QLatin1String("PURCHASE"), {}, card);
            !problem.isEmpty())
            return problem;

        for (qint64 index = from; index <= to; ++index) {
            const QString number = laybyNumber(index);
            int changes = 0;
            Decimal erpOnCard;
            for (const ErpSimLaybyLedgerEntry& entry : wire.erp.laybys().ledger()) {
                if (entry.invoiceNo != number) continue;
                ++changes;
                if (entry.payType != QLatin1String("CC")) continue;
                const Decimal amount = Decimal::fromDouble(entry.amount);
                erpOnCard = entry.kind == ErpSimLaybyLedgerEntry::Kind::refund ? erpOnCard - amount : erpOnCard + amount;
            }
            if (changes > 1) return QStringLiteral("the ERP took %1 changes to lay-by %2").arg(changes).arg(number);
            std::optional<MoneyCommand> command;
            if (const QString problem = journalledCommand(*till.recovery, till.journal, number, supervisorEnded,
                                                          QStringLiteral("lay-by %1").arg(number), command);
                !problem.isEmpty())
                return problem;
            if (!command) {
                if (changes > 0)
                    return QStringLiteral("the ERP took a change to lay-by %1 that the money journal never had").arg(number);
                continue;
            }
            const QString key = command->key;
            const bool released = command->state == MoneyCommandState::released;
            if (released && changes > 0)
                return QStringLiteral("lay-by %1's command was released, yet the ERP took it").arg(number);
            const Decimal charged = card.netOf[key];
            const Decimal accounted = released ? Decimal() - card.paidOutOf[key] : erpOnCard;
            if (charged != accounted)
                return QStringLiteral("lay-by %1: the card terminal moved %2 net, the %3 %4")
                    .arg(number, money(charged),
                         released ? QStringLiteral("release recorded as paid out")
                                  : QStringLiteral("ERP recorded on card"),
                         money(accounted));
            for (const QString& id : card.paidOutIdsOf[key]) {
                bool slipped = false;
                for (const ReprintJob& job : slips_.printed)
                    if (job.kind == ReprintKind::paidOutCardRefund && job.payload["header"].value("transactionId", "") == id.toStdString())
                        slipped = true;
                if (!slipped) return QStringLiteral("card refund %1 was paid out without a slip").arg(id);
            }
        }
        return {};
    }

    // ---- Payments on account -------------------------------------------------------------------

    // The page's notice and failure by their kinds, then `more`, as a settling's history says them.
    template <typename State> static QString describe(const State& state, QStringList more)
    {
        QStringList words;
        if (state.notice) words.append(QStringLiteral("notice %1").arg(static_cast<int>(state.notice->kind)));
        if (state.failure) words.append(QStringLiteral("failure %1").arg(static_cast<int>(state.failure->kind)));
        words += more;
        return words.isEmpty() ? QStringLiteral("nothing held") : words.join(QStringLiteral(", "));
    }

    static QString describe(const DebtorPaymentsPageState& state)
    {
        QStringList words;
        if (state.pendingCommand)
            words.append(QStringLiteral("pending %1%2")
                             .arg(state.pendingCommand->transactionUuid,
                                  state.pendingRefused ? QStringLiteral(" (refused)") : QString()));
        for (const PendingCardEvidence& held : state.heldEvidence)
            words.append(QStringLiteral("held %1 of %2%3")
                             .arg(held.terminalTransactionId, held.commandUuid,
                                  held.unsettled ? QStringLiteral(" (unsettled)") : QString()));
        return describe(state, words);
    }

    // The invoice as the ERP holds it now.
    static std::optional<ErpSimInvoice> erpInvoice(test::ErpSimConnection& wire, const QString& number)
    {
        ErpSimStore& store = wire.erp.store();
        QMutexLocker lock(&store.mutex);
        return findInvoice(store.tables, number);
    }

    QString settleAndVerifyPayments(test::ErpSimConnection& wire, qint64 from, qint64 to)
    {
        const qint64 terminalId = TillFiles::sample().terminal.id;
        std::set<QString> supervisorEnded;
        QStringList history;
        for (int restart = 0; restart < 4; ++restart) {
            DebtorPaymentsTillOnFiles till(operational_, recovery_, wire.client, terminalSim_.port(),
                                           std::chrono::milliseconds(5000));
            if (!await(till.journal.open(terminalId)).holdsMoney()) break;
            DebtorPaymentsController& controller = till.start(slips_);
            history.append(QStringLiteral("restart"));
            for (int step = 0; step < 8; ++step) {
                const DebtorPaymentsPageState state = controller.state();
                history.append(describe(state));
                QString refused;
                if (giveSupervisorsWord(controller, state.heldEvidence, supervisorEnded, refused)) {
                    if (!refused.isEmpty()) return refused;
                } else if (state.mayRelease() && (!state.pendingCommand || state.pendingRefused || step % 2 == 1)) {
                    // Where the ERP refused the payment or it never left the till, the supervisor
                    // releases it; a payment taken up again is handed in on some restarts instead.
                    for (const PendingCardEvidence& held : state.heldEvidence)
                        supervisorEnded.insert(held.commandUuid);
                    if (state.pendingCommand) supervisorEnded.insert(state.pendingCommand->transactionUuid);
                    if (!await(controller.releaseHeld(supervisorCode))) {
                        // A reversal whose answer was lost leaves the release begun: the next start
                        // carries it on.
                        if (releaseBegun(till.journal, terminalId)) break;
                        return QStringLiteral("the release of a payment on account was refused: ") + describe(state);
                    }
                } else if (state.mayPost()) {
                    controller.setAuthorisationCode(supervisorCode);
                    await(controller.post(ReprintLabels{}));
                } else if (state.mayRetryLocal() && !state.outcomeComplete()) {
                    await(controller.retryLocalUpdates());
                } else {
                    break;
                }
            }
        }

        DebtorPaymentsTillOnFiles till(operational_, recovery_, wire.client, terminalSim_.port(),
                                       std::chrono::milliseconds(5000));
        test::TerminalCardMoney card;
        if (const QString problem = settledCardMoney(till.journal, terminalId, QStringLiteral("payments on account"),
                                                     QLatin1String("PURCHASE"), history, card);
            !problem.isEmpty())
            return problem;

        // Every payment the money journal holds, against the ERP's ledger and the till's record.
        const ErpSimDebtorPayments& erpPayments = wire.erp.debtorPayments();
        int heldByErp = 0;
        for (const auto& row : await(till.recovery->query("SELECT command_key FROM money_command_entries", {}))) {
            const QString key = QString::fromStdString(row.at(0).text());
            const std::optional<ErpSimPostedPayment> posted = erpPayments.posted(key);
            if (posted) ++heldByErp;
            if (!checkedPayments_.insert(key).second) continue;
            const QString what = QStringLiteral("payment on account %1").arg(key);
            const std::optional<MoneyCommand> command = await(till.journal.command(key));
            if (!command) return QStringLiteral("the money journal cannot read the command of %1").arg(what);
            if (const QString problem = countEnded(*command, supervisorEnded, what); !problem.isEmpty()) return problem;
            const bool released = command->state == MoneyCommandState::released;
            if (released && posted)
                return QStringLiteral("%1 was released, yet the ERP holds it as %2").arg(what, posted->paymentNumber);
            if (!released && !posted && debtorPaymentCommandOf(command->payloadJson))
                return QStringLiteral("%1 was handed in and finished, yet the ERP never took it").arg(what);

            Decimal erpOnCard;
            if (posted) {
                for (const QJsonValue& value : posted->receipt.value(QStringLiteral("payments")).toArray()) {
                    const QJsonObject line = value.toObject();
                    if (line.value(QStringLiteral("payType")).toString() == QLatin1String("CC"))
                        erpOnCard = erpOnCard + Decimal::fromDouble(line.value(QStringLiteral("amount")).toDouble());
                }
            }
            // A release gives every charge back: nothing stays charged for a payment the ERP never had.
            const Decimal accounted = released ? Decimal() : erpOnCard;
            if (card.netOf[key] != accounted)
                return QStringLiteral("%1: the card terminal kept %2 charged, the %3 %4")
                    .arg(what, money(card.netOf[key]),
                         released ? QStringLiteral("release left") : QStringLiteral("ERP recorded on card"),
                         money(accounted));

            QStringList recorded;
            for (const auto& number :
                 till.database->connection().query("SELECT DISTINCT invoice_payment_no FROM invoice_payment "
                                                   "WHERE json_extract(jparams, '$.transactionUuid') = ?",
                                                   {key.toStdString()}))
                recorded.append(QString::fromStdString(number.at(0).text()));
            if (recorded != (posted ? QStringList{posted->paymentNumber} : QStringList{}))
                return QStringLiteral("the ERP holds %1 as \"%2\", the till recorded it as \"%3\"")
                    .arg(what, posted ? posted->paymentNumber : QString(), recorded.join(QStringLiteral(", ")));
        }
        if (heldByErp != erpPayments.postedCount())
            return QStringLiteral("the ERP holds %1 payments on account, the money journal only %2 of them")
                .arg(erpPayments.postedCount())
                .arg(heldByErp);

        // Each invoice is paid at most once, wholly or in part, and its credit note taken from only
        // for the payment the ERP holds.
        for (qint64 index = from; index <= to; ++index) {
            const QString number = debtorInvoices.number(index);
            const std::optional<ErpSimInvoice> invoice = erpInvoice(wire, number);
            if (!invoice) return QStringLiteral("the ERP lost invoice %1").arg(number);
            std::set<QString> payments;
            Decimal paid;
            Decimal onNote;
            for (const ErpSimSyncRow& row : invoice->payments) {
                if (row.deleted) continue;
                payments.insert(row.payload.value(QStringLiteral("invoice_payment_no")).toString());
                const Decimal amount = Decimal::fromDouble(rowAmount(row.payload.value(QStringLiteral("amount"))));
                paid = paid + amount;
                if (row.payload.value(QStringLiteral("pay_type")).toString() == QLatin1String("CN"))
                    onNote = onNote + amount;
            }
            if (payments.size() > 1)
                return QStringLiteral("the ERP took %1 payments of invoice %2").arg(payments.size()).arg(number);
            const Decimal owes =
                Decimal::fromDouble(rowAmount(invoice->header.payload.value(QStringLiteral("balance"))));
            if (owes + paid != Decimal::fromInt(150))
                return QStringLiteral("invoice %1 owes %2 at the ERP after %3 was paid on it")
                    .arg(number, money(owes), money(paid));
            if (const char* worth = accountCreditNoteAmount(index)) {
                const std::optional<QJsonObject> note = wire.erp.sales().creditNote(accountCreditNote(index));
                const Decimal left =
                    note ? Decimal::fromDouble(rowAmount(note->value(QStringLiteral("balance")))) : Decimal();
                if (left + onNote != test::dec(worth))
                    return QStringLiteral(
                               "credit note %1 of %2 has %3 left at the ERP after %4 was taken for invoice %5")
                        .arg(accountCreditNote(index), QString::fromLatin1(worth), money(left), money(onNote), number);
            }
        }
        return {};
    }

    // Whether the ERP answered a request to `path` carrying `key` with a refusal.
    static bool refusedByErp(test::ErpSimConnection& wire, QLatin1StringView path, const QString& key)
    {
        for (const ErpSimJournalEntry& entry : wire.erp.journal().entries())
            if (entry.path == path && entry.status >= 400 && entry.status < 500 &&
                entry.outcome == ErpSimJournalEntry::Outcome::answered && entry.body.contains(key.toUtf8()))
                return true;
        return false;
    }

    // ---- Debtor returns ------------------------------------------------------------------------

    static QString describe(const DebtorReturnsPageState& state)
    {
        QStringList words;
        if (state.pending)
            words.append(QStringLiteral("pending %1 (%2)")
                             .arg(state.pending->transactionUuid)
                             .arg(static_cast<int>(state.pending->kind)));
        if (state.pendingCommand) words.append(QStringLiteral("command kept"));
        return describe(state, words);
    }

    QString settleAndVerifyDebtorReturns(test::ErpSimConnection& wire, qint64 from, qint64 to)
    {
        const qint64 terminalId = TillFiles::sample().terminal.id;
        std::set<QString> supervisorEnded;
        QStringList history;
        for (int restart = 0; restart < 4; ++restart) {
            DebtorReturnsTillOnFiles till(operational_, recovery_, wire.client);
            if (!await(till.journal.open(terminalId)).holdsMoney()) break;
            DebtorReturnsController& controller = till.start();
            history.append(QStringLiteral("restart"));
            for (int step = 0; step < 4; ++step) {
                const DebtorReturnsPageState state = controller.state();
                history.append(describe(state));
                if (state.releasable()) {
                    supervisorEnded.insert(state.pending->transactionUuid);
                    if (!await(controller.releaseUnrefreshed(supervisorCode)))
                        return QStringLiteral("the release of debtor return %1 was refused")
                            .arg(state.pending->transactionUuid);
                } else if (state.pendingCommand && state.mayProcess()) {
                    controller.setAuthorisationCode(supervisorCode);
                    await(controller.process(ReceiptLabels{}));
                } else {
                    break;
                }
            }
        }

        DebtorReturnsTillOnFiles till(operational_, recovery_, wire.client);
        if (const QString problem =
                openAfterSettling(await(till.journal.open(terminalId)), QStringLiteral("debtor returns"), history);
            !problem.isEmpty())
            return problem;
        for (qint64 index = from; index <= to; ++index) {
            const QString number = debtorInvoices.number(index);
            const QString what = QStringLiteral("debtor return %1").arg(index);
            std::optional<MoneyCommand> command;
            if (const QString problem =
                    journalledCommand(*till.recovery, till.journal, number, supervisorEnded, what, command);
                !problem.isEmpty())
                return problem;
            std::optional<ErpSimPostedReturn> posted;
            if (command) {
                if (const QString problem = heldOnceAndRecorded(wire, *till.database, what, command->key, posted);
                    !problem.isEmpty())
                    return problem;
                // Without a fault on the wire the ERP takes every return handed in; only one it
                // holds whose refresh never succeeds may be released.
                if (command->state == MoneyCommandState::released) {
                    if (!posted || !debtorReturnNeverRefreshed(index))
                        return QStringLiteral("%1 was released, though %2")
                            .arg(what, posted ? QStringLiteral("its refresh succeeds")
                                              : QStringLiteral("the ERP never had it"));
                } else if (!posted && command->state != MoneyCommandState::prepared &&
                           !(command->state == MoneyCommandState::done &&
                             refusedByErp(wire, routes::invoiceCompleteSale, command->key))) {
                    // A return the ERP refused moved nothing and ends there; any other ends taken.
                    return QStringLiteral("%1 ended %2, yet the ERP never took it").arg(what, toText(command->state));
                }
            }
            // The invoice is credited once: it owes its total less the return the ERP holds.
            const std::optional<ErpSimInvoice> invoice = erpInvoice(wire, number);
            if (!invoice) return QStringLiteral("the ERP lost invoice %1").arg(number);
            const Decimal owes =
                Decimal::fromDouble(rowAmount(invoice->header.payload.value(QStringLiteral("balance"))));
            Decimal credited;
            if (posted)
                credited = Decimal::fromDouble(std::abs(rowAmount(posted->header.value(QStringLiteral("total_at")))));
            if (owes + credited != Decimal::fromInt(150))
                return QStringLiteral("invoice %1 owes %2 at the ERP, with %3 credited by the return it holds")
                    .arg(number, money(owes), money(credited));
        }
        return {};
    }

    // ---- Sales ---------------------------------------------------------------------------------

    // What the sales' till uploads its completed invoices with, as its sync does.
    struct SaleUpload {
        SqliteSyncStorage& sync;
        HttpSyncApi& api;
        SyncDeviceIdentity identity;
        FixedClock& clock;
        test::SalesDatabase& till;
        int runs = 0;
        qint64 seededRowid = 0;
    };

    static QString describe(const LocalSalesState& state) { return test::saleledger::describe(state); }

    // After a kill the till starts again over the sale's files and the sale screen takes up the sale
    // the child left; the cashier finishes it (the rest in cash, or the card given back and the sale
    // left, as the seed draws), a supervisor settling from the terminal's own journal what the
    // terminal cannot account for. The completed invoices go up to the ERP, through a fault drawn
    // from the seed now and then. Then every sale's card money is checked against the ERP.
    QString settleAndVerifySales(test::KillRun& run, test::ErpSimConnection& wire, SaleUpload& upload,
                                 const QString& recovery, qint64 begun)
    {
        const auto draw = [&run](int below) { return std::uniform_int_distribution<int>(0, below - 1)(run.random); };
        const qint64 terminalId = test::SalesDatabase::registration().id;
        const bool abandon = draw(3) == 0;
        QStringList history{QStringLiteral("sale %1 %2").arg(begun).arg(abandon ? "left" : "completed")};
        for (int restart = 0; restart < 4; ++restart) {
            SalesTillOnFiles till(upload.till.filePath(), recovery, terminalSim_.port(),
                                  std::chrono::milliseconds(5000));
            LocalSalesController& sale = till.start();
            history.append(QStringLiteral("restart: ") + describe(sale.state()));
            if (sale.state().lines.isEmpty() && !await(till.journal.open(terminalId)).holdsMoney()) break;
            for (int step = 0; step < 10 && !sale.state().lines.isEmpty() && !sale.state().posted; ++step) {
                const LocalSalesState& state = sale.state();
                if (state.unaccountedCard && !isSettled(state.unaccountedCard->state)) {
                    const QString id = state.unaccountedCard->terminalTransactionId;
                    const bool carriedOut = terminalJournalShowsApproved(id);
                    await(sale.settleUnaccountedCard(QString::fromLatin1(saleSupervisorCode), carriedOut));
                    history.append(QStringLiteral("supervisor: %1 %2 at the terminal: ")
                                       .arg(id, carriedOut ? "carried out" : "not carried out") +
                                   describe(sale.state()));
                } else if (state.unaccountedCard && state.unaccountedCard->state == CardOperationState::approved &&
                           state.unaccountedCard->kind == CardOperationKind::reversal && cardTenderAt(state) >= 0) {
                    // The terminal gave a card tender's money back and the sale still holds the
                    // tender: the cashier removes it again, and the sale screen asks the terminal
                    // about the same reversal first.
                    await(sale.removePayment(cardTenderAt(state)));
                    history.append(QStringLiteral("card removed again: ") + describe(sale.state()));
                } else if (state.unaccountedCard && state.unaccountedCard->state == CardOperationState::approved &&
                           state.unaccountedCard->kind == CardOperationKind::purchase) {
                    // Money the terminal took that the sale holds no tender for: the cashier takes
                    // the card again for it, and the sale screen asks the terminal about the same
                    // operation first.
                    const std::optional<LocalPayType> card = payTypeOf(state, true);
                    if (!card) return QStringLiteral("the sale offers no card");
                    await(sale.addPayment(state.unaccountedCard->amount, CardCaptureMode::terminal, *card, QString()));
                    history.append(QStringLiteral("card again: ") + describe(sale.state()));
                } else if (abandon) {
                    if (const int at = cardTenderAt(state); at >= 0) {
                        await(sale.removePayment(at));
                        history.append(QStringLiteral("card removed: ") + describe(sale.state()));
                    } else {
                        sale.startNewSale();
                        history.append(QStringLiteral("new sale: ") + describe(sale.state()));
                    }
                } else if (const Decimal due = state.due(); due > Decimal()) {
                    const std::optional<LocalPayType> cash = payTypeOf(state, false);
                    if (!cash) return QStringLiteral("the sale offers no cash");
                    await(sale.addPayment(due, std::nullopt, *cash, QString()));
                    history.append(QStringLiteral("cash: ") + describe(sale.state()));
                } else {
                    await(sale.postInvoice(ReceiptLabels{}));
                    history.append(QStringLiteral("completed: ") + describe(sale.state()));
                }
            }
        }
        terminalSim_.clearQueue();
        if (QString problem = uploadSales(wire, upload, draw, history); !problem.isEmpty()) return problem;

        SalesTillOnFiles till(upload.till.filePath(), recovery, terminalSim_.port(), std::chrono::milliseconds(5000));
        // What the journal holds open, for the words of a fault: each command's state and its card
        // operations as the journal and the terminal have them, and whether the till recorded its sale.
        const MoneyJournalContents open = await(till.journal.open(terminalId));
        for (const MoneyCommand& command : open.commands) {
            QStringList operations;
            for (const CardOperation& operation : open.operationsOf(command.key))
                operations.append(QStringLiteral("%1 %2 %3 (%4 at the terminal)")
                                      .arg(toText(operation.kind), operation.terminalTransactionId,
                                           toText(operation.state),
                                           terminalJournalShowsApproved(operation.terminalTransactionId)
                                               ? QStringLiteral("approved")
                                               : QStringLiteral("not approved")));
            const qint64 recorded = upload.till
                                        .value("SELECT count(*) FROM invoice_header WHERE transaction_uuid = ?",
                                               {command.key.toStdString()})
                                        .integer();
            history.append(QStringLiteral("open: sale %1 %2, recorded %3 times, %4")
                               .arg(command.key, toText(command.state))
                               .arg(recorded)
                               .arg(operations.join(QStringLiteral(", "))));
        }
        test::TerminalCardMoney card;
        if (const QString problem = settledCardMoney(till.journal, terminalId, QStringLiteral("sales"),
                                                     QLatin1String("PURCHASE"), history, card);
            !problem.isEmpty())
            return problem;
        const std::set<QString> noSupervisorRelease;
        for (const auto& row : await(till.recovery->query("SELECT command_key FROM money_command_entries", {}))) {
            const QString key = QString::fromStdString(row.at(0).text());
            if (!checkedSales_.insert(key).second) continue;
            const std::optional<MoneyCommand> command = await(till.journal.command(key));
            if (!command) return QStringLiteral("the money journal cannot read the command of sale %1").arg(key);
            if (command->state != MoneyCommandState::done)
                return QStringLiteral("sale %1's money command ended %2").arg(key, toText(command->state));
            if (QString problem = countEnded(*command, noSupervisorRelease, QStringLiteral("sale ") + key);
                !problem.isEmpty())
                return problem;
        }

        // Every sale the till completed is at the ERP once, and its card payments there are the card
        // money the terminal kept for it; a sale never completed kept none.
        std::map<QString, QString> invoiceOf; // the sale's UUID to its invoice number, as the till recorded it
        for (const auto& row : upload.till.connection().query(
                 "SELECT transaction_uuid, invoice_no FROM invoice_header WHERE rowid > ?", {upload.seededRowid}))
            invoiceOf[QString::fromStdString(row.at(0).text())] = QString::fromStdString(row.at(1).text());
        ErpSimStore& store = wire.erp.store();
        QMutexLocker lock(&store.mutex);
        for (const auto& [uuid, invoiceNo] : invoiceOf) {
            int held = 0;
            for (const ErpSimSyncRow& row : store.tables.rows(invoicetables::header))
                if (!row.deleted && row.payload.value(QStringLiteral("invoice_no")).toString() == invoiceNo) ++held;
            if (held != 1)
                return QStringLiteral("the ERP holds invoice %1 of sale %2 %3 times (%4)")
                    .arg(invoiceNo, uuid)
                    .arg(held)
                    .arg(history.join(QStringLiteral(" | ")));
        }
        for (const auto& [uuid, net] : card.netOf) {
            const auto invoice = invoiceOf.find(uuid);
            Decimal erpOnCard;
            if (invoice != invoiceOf.end()) {
                for (const ErpSimSyncRow& row : store.tables.rows(invoicetables::payment))
                    if (!row.deleted && row.payload.value(QStringLiteral("invoice_no")).toString() == invoice->second &&
                        row.payload.value(QStringLiteral("pay_type")).toString() == QLatin1String("CC"))
                        erpOnCard =
                            erpOnCard + Decimal::fromDouble(rowAmount(row.payload.value(QStringLiteral("amount"))));
            }
            if (net != erpOnCard)
                return QStringLiteral(
                           "sale %1: the card terminal kept %2 charged, the ERP recorded %3 on card for %4: %5")
                    .arg(uuid, money(net), money(erpOnCard),
                         invoice == invoiceOf.end() ? QStringLiteral("no invoice") : invoice->second,
                         history.join(QStringLiteral(" | ")));
        }
        return {};
    }

    // The till's upload runs until nothing is left to go up, the first meeting a fault drawn from
    // the seed now and then (the clock moved past the back-off between runs).
    static QString uploadSales(test::ErpSimConnection& wire, SaleUpload& upload, const std::function<int(int)>& draw,
                               QStringList& history)
    {
        switch (draw(4)) {
        case 0:
            wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::commitThenDrop());
            history.append(QStringLiteral("upload committed, answer lost"));
            break;
        case 1:
            wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::respond(500));
            history.append(QStringLiteral("upload answered 500"));
            break;
        default:
            break;
        }
        for (int attempt = 0; attempt < 6; ++attempt) {
            // The run takes every invoice not uploaded yet into the queue first.
            if (attempt > 0 &&
                upload.till.value("SELECT count(*) FROM sync_queue WHERE status NOT IN ('SYNCED', 'CONFLICT')")
                        .integer() == 0 &&
                upload.till
                        .value("SELECT count(*) FROM invoice_header WHERE rowid > ? AND sync_status <> 'SYNCED'",
                               {upload.seededRowid})
                        .integer() == 0)
                return {};
            try {
                await(runUploadPhase(upload.sync.uploadQueue(), upload.sync.journal(), upload.api, upload.identity,
                                     "sale-upload-" + std::to_string(++upload.runs)));
            } catch (const std::exception& e) {
                history.append(QStringLiteral("upload: ") + QString::fromUtf8(e.what()));
            }
            upload.clock.advance(std::chrono::hours(24));
        }
        wire.erp.faults().clear();
        return QStringLiteral("the till's invoices never all reached the ERP: ") + history.join(QStringLiteral(" | "));
    }

    CardTerminalSim terminalSim_;
    qsizetype cardFrom_ = 0;
    test::RecordingReprintPrinter slips_;
    QString operational_;
    QString recovery_;
    // Payments on account checked after an earlier kill: each is checked once it has ended.
    std::set<QString> checkedPayments_;
    // Sales checked after an earlier kill.
    std::set<QString> checkedSales_;
    int finished_ = 0;
    // Returns the ERP holds as credit notes.
    int creditNotes_ = 0;
    int released_ = 0;
    int heldForWord_ = 0;
};

QTEST_GUILESS_MAIN(TestMoneyLedgerCrash)
#include "tst_money_ledger_crash.moc"
