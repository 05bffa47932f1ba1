#pragma once

// What the debtor payments screen's tests stand on: the whole payment on account from real parts
// against erp-sim (the debtor Thabo Nkosi, D000301, owing 115.00 on one sale), the real card terminal
// client against card-terminal-sim, the money journal on a real recovery database, and in-memory
// stand-ins for the sales repository and the reprint printer. The tender dialog's stand-in charges
// the card tenders it is told to hand back on card-terminal-sim through the journal, under the
// request's command, as the tender dialog does.

#include "card_terminal_sim.h"
#include "features/sales/domain/local_sales_repository.h"
#include "features/transactions/application/debtor_payments_controller.h"
#include "features/transactions/debtor_payment_flow.h"
#include "features/transactions/tender_doubles.h"
#include "money/application/card_operation_runner.h"
#include "money/application/watched_money_journal.h"
#include "money/data/card_terminal/kavo_card_payment_terminal.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace valtora::test {

// Records the jobs it is given; fails while `fails` is set.
class RecordingReprintPrinter final : public ReprintSlipPrinter {
public:
    QList<ReprintJob> printed;
    bool fails = false;
    QCoro::Task<void> printJobs(QList<ReprintJob> jobs, ReprintLabels, std::optional<QString>) override;
};

// One tender the dialog's stand-in hands back; a card is charged on card-terminal-sim first.
struct ScriptedTender {
    LocalPayType payType;
    const char* amount = "0";
    bool card = false;
    // A credit note the ERP holds, given as the tender.
    const char* creditNoteNo = nullptr;
};

// The tender dialog's stand-in: the tenders handed back for the request, each card tender charged on
// card-terminal-sim through the journal under the request's command first, as the tender dialog
// does; a charge not approved is left out.
QCoro::Task<std::optional<QList<LocalSalePayment>>> captureScriptedTenders(MoneyJournal& journal,
                                                                           CardOperationRunner& cardOperations,
                                                                           DebtorTenderRequest request,
                                                                           QList<ScriptedTender> tenders);

// The sales repository in memory: the card terminal at 127.0.0.1, cash, card, "WAR" and "pch", and the
// supervisor code "4826". (Made apart from the flow: the two fixtures cannot share a file.)
std::unique_ptr<LocalSalesRepository> makeDebtorPaymentsRepository();
// The configuration that repository answers; none fails its load.
std::optional<TerminalSalesConfiguration>& configurationOf(LocalSalesRepository& repository);

class DebtorPaymentsBench {
public:
    // The payment's gateways wait for answers as long as `timeouts` say.
    explicit DebtorPaymentsBench(HttpTimeouts timeouts = {});

    DebtorPaymentFlow flow;
    std::unique_ptr<LocalSalesRepository> repository;
    CardTerminalSim terminalSim;
    std::unique_ptr<KavoCardPaymentTerminal> terminal;
    JournalOnDisk evidence;
    // The journal as the till's screens share it, announcing each write.
    WatchedMoneyJournal watched{evidence.journal()};
    std::unique_ptr<CardOperationRunner> cardOperations;
    RecordingReprintPrinter printer;
    // The screen's own synchronisation status, when set; else the workflow's.
    ScriptedStatus* screenStatus = nullptr;

    // The card money the journal holds for the flow's terminal.
    QList<PendingCardEvidence> kept();

    // The next answers of the tender dialog; none (or an empty queue) cancels it.
    std::deque<std::optional<QList<ScriptedTender>>> tenders;
    QList<DebtorTenderRequest> tenderRequests;

    static LocalPayType cash();
    static LocalPayType card();
    static LocalPayType creditNote();

    DebtorPaymentsControllerParts parts();
    DebtorTenderCapture collect();
    // Another unpaid invoice of the debtor at erp-sim only (a capture may offer it; nothing posts it).
    void addErpInvoice(qint64 id, const QString& invoiceNo, double balance);
    // Another till settled the sale meanwhile: erp-sim refuses every payment of it from now on.
    void settleSaleElsewhere();
    // REFUND requests card-terminal-sim received, as "<amount>".
    QStringList cardRefunds() const;

private:
    QCoro::Task<std::optional<QList<LocalSalePayment>>> answer(DebtorTenderRequest request);
    int cardIds_ = 0;
};

} // namespace valtora::test
