#pragma once

// The debtor payments section of a till over its files, as a start of the till makes it: the
// online debtor payment workflow against the ERP over the till's files, the debtor payments
// controller over it, and the tender dialog's answers for each invoice (debtor_invoices.h says
// which). The refresh of the balances after a payment is another test's (the ledger looks at
// money): here it does nothing. The kill test's child runs one until it is killed; the parent
// starts one over the same files after each kill and settles what the child left open.

#include "debtor_invoices.h"
#include "till_files.h"

#include "core/api/erp_http_client.h"
#include "features/transactions/application/debtor_payment_workflow.h"
#include "features/transactions/data/http_debtor_payment_gateway.h"

#include <QDateTime>

namespace valtora::test::ledgercrash {

class NoDebtorPaymentRefresh final : public DebtorPaymentRefreshPort {
public:
    QCoro::Task<void> refreshAfterPayment(DebtorPaymentCommand, DebtorPaymentReceipt) override { co_return; }
};

struct DebtorPaymentsTillOnFiles : TillFiles {
    DebtorPaymentsTillOnFiles(const QString& operational, const QString& recoveryFile,
                              std::shared_ptr<HttpClient> client, quint16 terminalPort,
                              std::chrono::milliseconds terminalWait)
        : TillFiles(operational, recoveryFile, terminalPort, terminalWait), gateway(ErpApiClient(std::move(client))),
          workflow(
              [this](const TerminalRegistration& at, const LocalShift& shift, qint64 customerId) {
                  repository.requireDebtorPaymentReady(at, shift, customerId);
              },
              status, repository, gateway, refresh, sync)
    {
    }

    // A controller started over the till, as the debtor payments page makes it.
    DebtorPaymentsController& start(ReprintSlipPrinter& printer)
    {
        ReturnCommand till = sample();
        till.terminal.useDebtor = true;
        controller = std::make_unique<DebtorPaymentsController>(DebtorPaymentsControllerParts{
            .workflow = workflow,
            .salesRepository = *sales,
            .supervisors = *sales,
            .till = {
                .syncStatus = status,
                .printer = printer,
                .journal = journal,
                .cardOperations = runner,
                .terminal = till.terminal,
                .employee = till.employee,
                .shift = till.shift,
                .transactionIdGenerator = newUuid,
                .now = [] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0)); },
            },
        });
        await(controller->start());
        return *controller;
    }

    // The tender dialog's answer for the invoice of `index`: its tenders, each card charged on the
    // terminal through the journal first.
    DebtorTenderCapture collect(qint64 index)
    {
        return [this, index](DebtorTenderRequest request) -> QCoro::Task<std::optional<QList<LocalSalePayment>>> {
            return captureScriptedTenders(journal, runner, std::move(request), tendersOf(index));
        };
    }

    QList<ScriptedTender> tendersOf(qint64 index)
    {
        creditNoteText = accountCreditNote(index).toLatin1();
        const LocalPayType cash = DebtorPaymentsBench::cash();
        const LocalPayType card = DebtorPaymentsBench::card();
        const LocalPayType note = DebtorPaymentsBench::creditNote();
        switch (accountTenderOf(index)) {
        case AccountTender::cash:
            return {ScriptedTender{cash, "150", false}};
        case AccountTender::card:
            return {ScriptedTender{card, "150", true}};
        case AccountTender::cardAndCash:
            return {ScriptedTender{card, "50", true}, ScriptedTender{cash, "100", false}};
        case AccountTender::creditNote:
            return {ScriptedTender{note, "150", false, creditNoteText.constData()}};
        case AccountTender::creditNoteAndCard:
            return {ScriptedTender{note, "100", false, creditNoteText.constData()}, ScriptedTender{card, "50", true}};
        }
        return {};
    }

    HttpDebtorPaymentGateway gateway;
    ScriptedStatus status;
    NoDebtorPaymentRefresh refresh;
    OnlineDebtorPaymentWorkflow workflow;
    // The credit note the last tenders name; kept while they are captured.
    QByteArray creditNoteText;
    std::unique_ptr<DebtorPaymentsController> controller;
};

} // namespace valtora::test::ledgercrash
