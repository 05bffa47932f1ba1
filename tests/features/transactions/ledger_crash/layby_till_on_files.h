#pragma once

// The lay-by section of a till over its recovery database, as a start of the till makes it: the
// money journal, the lay-by workflow against the ERP, the card terminal client and the lay-by
// controller over them, and the answers the cashier and the supervisor give. The kill test's child
// runs one until it is killed; the parent starts one over the same file after each kill.

#include "core/database/recovery/app_database.h"
#include "debtor_payments/debtor_payments_bench.h"
#include "features/transactions/application/layby_payment_workflow.h"
#include "features/transactions/application/layby_payments_controller.h"
#include "features/transactions/data/http_layby_payment_gateway.h"
#include "features/transactions/tender_doubles.h"
#include "laybys/layby_fixture.h"
#include "money/application/card_operation_runner.h"
#include "money/data/card_terminal/kavo_card_payment_terminal.h"
#include "money/data/sqlite_money_journal.h"
#include "support/await.h"
#include "support/doubles/scripted_till_sync.h"

#include <QUuid>

#include <chrono>
#include <memory>

namespace valtora::test::ledgercrash {

inline const QString laybyRecoveryKey =
    QStringLiteral("3c9e6c0b9d8f7e6d5c4b3a2918273645f0e1d2c3b4a5968778695a4b3c2d1e0f");

// The lay-by of `index` ("LBRB80000007"), 1000.00 with 500.00 paid.
inline QString laybyNumber(qint64 index)
{
    return QStringLiteral("LBRB8%1").arg(index, 7, 10, QLatin1Char('0'));
}
// Even lay-bys take an instalment of 100.00, odd ones are refunded; on card where index / 2 is odd.
inline bool laybyRefunded(qint64 index)
{
    return index % 2 == 1;
}
inline bool laybyOnCard(qint64 index)
{
    return (index / 2) % 2 == 1;
}

struct LaybyTillOnFiles {
    LaybyTillOnFiles(const QString& recoveryFile, std::shared_ptr<HttpClient> client, quint16 terminalPort,
                     std::chrono::milliseconds terminalWait)
        : recovery(AppDatabase::openEncrypted(recoveryFile, laybyRecoveryKey)), journal(*recovery),
          terminal(terminalPort, std::chrono::milliseconds(2000), terminalWait),
          runner(journal, terminal, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
          sales(makeDebtorPaymentsRepository()), status(std::make_shared<ScriptedStatus>()),
          workflow(std::make_shared<HttpLaybyPaymentGateway>(std::move(client)), status, sync,
                   [](TerminalRegistration, LocalShift) -> QCoro::Task<void> { co_return; })
    {
    }

    ~LaybyTillOnFiles()
    {
        controller.reset();
        await(recovery->close());
    }

    LaybyPaymentsController& start(ReprintSlipPrinter& printer)
    {
        controller = std::make_unique<LaybyPaymentsController>(LaybyPaymentsControllerParts{
            .workflow = workflow,
            .salesRepository = *sales,
            .supervisors = *sales,
            .till = {
                .syncStatus = *status,
                .printer = printer,
                .journal = journal,
                .cardOperations = runner,
                .terminal = laybys::terminal(),
                .employee = LocalEmployee{5, QStringLiteral("thandi.n"), QStringLiteral("Thandi N")},
                .shift = laybys::shift(),
                .transactionIdGenerator = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
                .now = [] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC); },
            },
        });
        await(controller->start());
        return *controller;
    }

    // What the cashier and the supervisor answer: an instalment of 100.00 (a card charged on the
    // terminal through the journal, as the tender dialog does), the supervisor's code, the refund's
    // pay type and its card refund on the terminal.
    LaybyPaymentsAsks asks(bool onCard)
    {
        LaybyPaymentsAsks asks;
        asks.collectInstalment = [this, onCard](LaybyInstalmentRequest request)
            -> QCoro::Task<std::optional<QList<LocalSalePayment>>> {
            LocalSalePayment tender = laybys::tender("100", onCard ? laybys::card() : laybys::cash());
            if (onCard) {
                const CardOperationResult charged = co_await chargeForRequest(
                    journal, runner, MoneyCommandKind::laybyInstalment, request, tender.amount);
                if (!charged.approved() || !charged.evidence) co_return std::nullopt;
                tender.cardCaptureMode = CardCaptureMode::terminal;
                tender.reference = charged.operation.terminalTransactionId;
                tender.cardEvidence = charged.evidence;
            }
            co_return QList<LocalSalePayment>{tender};
        };
        asks.authorise = [](bool, std::optional<Decimal>) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("4826");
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

    std::unique_ptr<AppDatabase> recovery;
    SqliteMoneyJournal journal;
    KavoCardPaymentTerminal terminal;
    CardOperationRunner runner;
    std::unique_ptr<LocalSalesRepository> sales;
    std::shared_ptr<ScriptedStatus> status;
    ScriptedTillSync sync;
    OnlineLaybyPaymentWorkflow workflow;
    std::unique_ptr<LaybyPaymentsController> controller;
};

} // namespace valtora::test::ledgercrash
