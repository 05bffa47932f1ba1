#pragma once

// What the money ledgers share about the sale screen's till: the rows its till needs besides the
// sales tests' seed, a sale's state in words for a fault's history, and the sale's pay types and
// card tender as a cashier picks them.

#include "core/database/sqlite.h"
#include "features/sales/application/local_sales_failure.h"
#include "features/sales/application/local_sales_state.h"
#include "features/sales/engine/posting_fixture.h"
#include "money/domain/credit_note_service.h"
#include "support/terminal_database.h"

#include "erp-sim/erp_simulator.h"
#include "erp-sim/sync/sync_state.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace valtora::test::saleledger {

// The sales tests' seed, and: the supervisor may settle card money the terminal cannot account for
// (the shifts' reconciliation), and the card terminal is at 127.0.0.1.
inline void seedSaleTill(sqlite::Connection& db)
{
    posting::seed(db);
    db.exec(R"sql(
INSERT INTO pos_function (id, description) VALUES (17, 'Reconciliation');
INSERT INTO user_function (id, employee_id, pos_function_id, permission) VALUES (9, 2, 17, 1);
INSERT INTO device_type (id, code) VALUES (1, 'PAYTERM');
INSERT INTO device (id, code, device_type_id) VALUES (1, 'PT1', 1);
INSERT INTO terminal_device (id, branch_terminal_id, device_id, ip_address) VALUES (1, 20, 1, '127.0.0.1');
)sql");
}

// The sales of the ledgers take no credit notes.
class NoCreditNotes final : public CreditNoteService {
public:
    QCoro::Task<ValidatedCreditNote> lookup(QString) override
    {
        throw std::runtime_error("the sales of the money ledgers take no credit notes");
        co_return ValidatedCreditNote{};
    }
};

// The sale till's device as the ERP knows it once registered, so that its uploads are taken.
inline void registerSaleTill(erpsim::ErpSimulator& erp, const SyncDeviceIdentity& identity)
{
    erp.sync().devices().registerDevice({{QStringLiteral("deviceId"), QString::fromStdString(identity.deviceId)},
                                         {QStringLiteral("branchId"), TerminalDatabase::branchId},
                                         {QStringLiteral("terminalId"), TerminalDatabase::terminalRowId},
                                         {QStringLiteral("deviceName"), QStringLiteral("Main Street terminal 2")},
                                         {QStringLiteral("platform"), QStringLiteral("linux")},
                                         {QStringLiteral("applicationVersion"), QStringLiteral("1.0.0")},
                                         {QStringLiteral("databaseVersion"), 1},
                                         {QStringLiteral("recoveryMode"), false}});
}

inline QString moneyText(const Decimal& amount)
{
    return QString::fromStdString(amount.roundedHalfAwayFromZero(2).toFixed(2));
}

// The sale as a fault's history tells it: its UUID, lines, tenders, card money not accounted for and
// the document it was posted as.
inline QString describe(const LocalSalesState& state)
{
    QStringList words{state.transactionUuid, QStringLiteral("%1 lines").arg(state.lines.size())};
    if (state.failure) words.append(QStringLiteral("failure %1").arg(toText(*state.failure)));
    for (const LocalSalePayment& payment : state.payments)
        words.append(
            payment.isApprovedTerminalCard()
                ? QStringLiteral("card %1 (%2)").arg(moneyText(payment.amount), payment.cardEvidence->transactionId)
                : QStringLiteral("%1 %2").arg(payment.payType.code, moneyText(payment.amount)));
    if (state.unaccountedCard)
        words.append(QStringLiteral("unaccounted %1 %2 (%3)")
                         .arg(toText(state.unaccountedCard->kind), state.unaccountedCard->terminalTransactionId,
                              toText(state.unaccountedCard->state)));
    if (state.posted) words.append(QStringLiteral("posted %1").arg(state.posted->number));
    return words.join(QStringLiteral(", "));
}

// The sale's first pay type that is a card (or cash).
inline std::optional<LocalPayType> payTypeOf(const LocalSalesState& state, bool card)
{
    for (const LocalPayType& type : state.payTypes)
        if (card ? type.isCard() : type.isCash) return type;
    return std::nullopt;
}

// Where the sale's first card tender the terminal approved stands among its payments, or -1.
inline int cardTenderAt(const LocalSalesState& state)
{
    const auto at = std::find_if(state.payments.begin(), state.payments.end(),
                                 [](const LocalSalePayment& payment) { return payment.isApprovedTerminalCard(); });
    return at == state.payments.end() ? -1 : static_cast<int>(at - state.payments.begin());
}

} // namespace valtora::test::saleledger
