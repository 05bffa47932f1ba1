#pragma once

// What the at-most-once tests of the normal and the debtor return share: the faults a seed scripts
// on the return's requests (through the money requests' fault support), the return handed in twice
// at once, erp-sim let finish between calls, and the run of every seed with its failures printed.

#include "features/transactions/domain/return_failures.h"
#include "features/transactions/domain/return_types.h"
#include "support/await.h"
#include "support/erp_sim_connection.h"
#include "support/money_wire_faults.h"
#include "support/terminal_database.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"
#include "erp-sim/transactions/returns_state.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QList>
#include <QMutexLocker>
#include <QStringList>
#include <QtTest>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

namespace valtora::test::returnsonce {

// Drawn from the seed's numbers, as every money command of the at-most-once tests.
using valtora::test::uuidFrom;

// Longer than any prompt answer of erp-sim on a loaded machine, shorter than the slow answers the
// faults script.
constexpr std::chrono::milliseconds receiveTimeout{300};
constexpr std::chrono::milliseconds slowAnswer{600};

// The terminal's wait for erp-sim's answers in these tests.
inline HttpTimeouts returnFaultTimeouts()
{
    HttpTimeouts timeouts;
    timeouts.receive = receiveTimeout;
    return timeouts;
}

// How the seeds' returns ended, for the run's last words.
struct ReturnTally {
    int recorded = 0;
    int neverPosted = 0;

    void count(bool wasRecorded) { ++(wasRecorded ? recorded : neverPosted); }
};

// What one call answered, in words a failing seed prints. `OutcomeUnknown` is the workflow's own
// failure for an outcome it cannot know; `withRow` adds the recorded return's row.
template <typename OutcomeUnknown> QString outcomeOf(QCoro::Task<ReturnResult>& task, bool withRow)
{
    try {
        const ReturnResult result = await(std::move(task));
        return withRow ? QStringLiteral("recorded %1 (row %2)").arg(result.invoiceNo).arg(result.invoiceId)
                       : QStringLiteral("recorded %1").arg(result.invoiceNo);
    } catch (const OutcomeUnknown&) {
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

inline Next nextAfter(const QString& outcome)
{
    if (outcome.startsWith(QLatin1String("recorded"))) return Next::done;
    if (outcome.startsWith(QLatin1String("outcome unknown")) || outcome.startsWith(QLatin1String("accepted")))
        return Next::fetch;
    return Next::post;
}

// Scripts one fault on the request the next call makes first, and says which: on the post, one of
// the money requests' wire faults, a return the ERP posts only after a lookup or two, or (where the
// workflow asks for one) a supervisor check left unanswered; on the fetch of a return the ERP may
// hold, a server error, a closed connection or a time-out. Now and then none.
inline QString scriptReturnFault(ErpSimConnection& wire, Next next, std::mt19937_64& random, bool supervisorChecked)
{
    const auto draw = [&random](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    erpsim::ErpSimFaultScript& faults = wire.erp.faults();
    if (next == Next::post) {
        static constexpr MoneyFault onThePost[] = {MoneyFault::lostAfterCommit,  MoneyFault::serverErrorBefore,
                                                   MoneyFault::serverErrorAfter, MoneyFault::timeOutAfterCommit,
                                                   MoneyFault::timeOutBefore,    MoneyFault::refusal,
                                                   MoneyFault::connectionClosed, MoneyFault::none};
        constexpr int wireFaults = static_cast<int>(std::size(onThePost));
        const int kind = draw(wireFaults + (supervisorChecked ? 2 : 1));
        if (kind == wireFaults) {
            const int lookups = 1 + draw(2);
            wire.erp.returns().postNextLater(lookups);
            return QStringLiteral("posted after %1 lookups").arg(lookups);
        }
        if (kind > wireFaults) {
            scriptWireFault(faults, erpsim::Method::Post, QString(erpsim::routes::validateAuthorizer),
                            MoneyFault::connectionClosed, 422, draw, slowAnswer);
            return QStringLiteral("supervisor check unanswered");
        }
        scriptWireFault(faults, erpsim::Method::Post, QString(erpsim::routes::invoiceCompleteSale), onThePost[kind],
                        422, draw, slowAnswer);
        return QString::fromLatin1(nameOf(onThePost[kind]));
    }
    static constexpr MoneyFault onTheFetch[] = {MoneyFault::serverErrorBefore, MoneyFault::connectionClosed,
                                                MoneyFault::timeOutAfterCommit, MoneyFault::none};
    const MoneyFault fault = onTheFetch[draw(static_cast<int>(std::size(onTheFetch)))];
    scriptWireFault(faults, erpsim::Method::Get, QString(erpsim::routes::invoicePostedByNumber), fault, 422, draw,
                    slowAnswer);
    return QStringLiteral("fetch: ") + QString::fromLatin1(nameOf(fault));
}

// Hands the command in twice at once; both calls must answer alike. `next` says where the workflow
// stands after them.
template <typename OutcomeUnknown, typename Workflow, typename Command>
QString handInTwice(Workflow& workflow, const Command& command, const ReturnInvoice& invoice, bool withRow,
                    QStringList& history, Next& next)
{
    auto first = workflow.processReturn(command, invoice);
    auto second = workflow.processReturn(command, invoice);
    const QString one = outcomeOf<OutcomeUnknown>(first, withRow);
    const QString two = outcomeOf<OutcomeUnknown>(second, withRow);
    history.append(one);
    if (one != two) return QStringLiteral("the two calls answered \"%1\" and \"%2\"").arg(one, two);
    if (one.startsWith(QLatin1String("unexpected"))) return one;
    next = nextAfter(one);
    return {};
}

// Lets erp-sim finish the requests it is still working on (a slow answer's commit) and forgets what
// was scripted and not used.
inline QString settle(ErpSimConnection& wire)
{
    QDeadlineTimer deadline(std::chrono::seconds(30));
    for (;;) {
        bool pending = false;
        for (const erpsim::ErpSimJournalEntry& entry : wire.erp.journal().entries()) {
            if (entry.outcome == erpsim::ErpSimJournalEntry::Outcome::pending) pending = true;
        }
        if (!pending) break;
        if (deadline.hasExpired()) return QStringLiteral("erp-sim still answering after 30 s");
        QTest::qWait(20);
    }
    wire.erp.faults().clear();
    return {};
}

// Hands the return in with a fault scripted before each of one to three calls (`handIn` hands it
// in, erp-sim settling after each call), then without faults until it is recorded: without faults
// every return the ERP holds is recorded within a few calls (a prompt answer that came late on a
// loaded machine costs one more); one it never posted stays unknown for good. "" or the problem;
// `next` says where the workflow stood at the end.
inline QString handInThroughFaults(ErpSimConnection& wire, std::mt19937_64& random, bool supervisorChecked,
                                   QStringList& history, Next& next, const std::function<QString(Next&)>& handIn)
{
    next = Next::post;
    const int faulty = std::uniform_int_distribution<int>(1, 3)(random);
    for (int call = 0; call < faulty && next != Next::done; ++call) {
        history.append(scriptReturnFault(wire, next, random, supervisorChecked));
        if (QString problem = handIn(next); !problem.isEmpty()) return problem;
        if (QString problem = settle(wire); !problem.isEmpty()) return problem;
    }
    for (int call = 0; call < 8 && next != Next::done; ++call) {
        if (QString problem = handIn(next); !problem.isEmpty()) return problem;
        if (QString problem = settle(wire); !problem.isEmpty()) return problem;
    }
    return {};
}

// Where a return stands once a seed is done: the ERP's invoice rows that carry its UUID (its ledger),
// the return as erp-sim saw it posted, and the terminal's invoice headers that carry the UUID.
struct ReturnHeld {
    QList<QJsonObject> ledger;
    std::optional<erpsim::ErpSimPostedReturn> posted;
    std::vector<sqlite::Row> headers;

    bool recorded() const { return headers.size() == 1; }
};

// Reads where the return stands into `held` and answers the first time it is held more than once:
// in the ERP's ledger, in erp-sim's posts, at the terminal; "" when it is held once at most.
inline QString readHeldOnce(ErpSimConnection& wire, TerminalDatabase& terminal, const QString& uuid, ReturnHeld& held)
{
    {
        erpsim::ErpSimStore& store = wire.erp.store();
        QMutexLocker lock(&store.mutex);
        for (const erpsim::ErpSimSyncRow& row : store.tables.rows(erpsim::invoicetables::header)) {
            if (row.payload.value(QStringLiteral("transaction_uuid")).toString() == uuid)
                held.ledger.append(row.payload);
        }
    }
    if (held.ledger.size() > 1)
        return QStringLiteral("the ERP's ledger holds return %1 %2 times").arg(uuid).arg(held.ledger.size());
    held.posted = wire.erp.returns().posted(uuid);
    if (held.posted && held.posted->posts != 1)
        return QStringLiteral("return %1 was posted again after the ERP had it (%2 posts)")
            .arg(uuid)
            .arg(held.posted->posts);
    held.headers = terminal.connection().query(
        "SELECT id, invoice_no, type, total_at FROM invoice_header WHERE transaction_uuid = ?", {uuid.toStdString()});
    if (held.headers.size() > 1)
        return QStringLiteral("the terminal recorded return %1 %2 times").arg(uuid).arg(held.headers.size());
    return {};
}

// Runs every seed (`runSeed` answers "" or its problem and notes its calls) and prints each failing
// one, with its calls and how to replay it under `replayVariable`, up to five. Answers the failures.
inline int runSeeds(const std::vector<quint32>& seeds, const char* replayVariable,
                    const std::function<QString(quint32 seed, QStringList& history)>& runSeed)
{
    qInfo("%zu seeds", seeds.size());
    int failures = 0;
    for (const quint32 seed : seeds) {
        QStringList history;
        const QString problem = runSeed(seed, history);
        if (problem.isEmpty()) continue;
        ++failures;
        qWarning().noquote() << QStringLiteral("seed %1 failed (replay with %2=%1): %3\n  calls: %4")
                                    .arg(seed)
                                    .arg(QLatin1String(replayVariable), problem, history.join(QStringLiteral(" | ")));
        if (failures >= 5) break;
    }
    return failures;
}

} // namespace valtora::test::returnsonce
