#pragma once

#include "core/support/decimal.h"
#include "money/domain/card_payment_evidence.h"
#include "money/domain/card_terminal_transaction_id.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace valtora {

// The card payment terminal on the branch network. Every operation connects to `host` (the
// terminal's address from the sales configuration), makes its exchange and disconnects again, so
// one shared, constant instance serves every caller and several operations may run at once.
// Every failure is a CardTerminalException.
class CardPaymentTerminal {
public:
    virtual ~CardPaymentTerminal() = default;

    // Takes a card payment of `amount` (above 0; sent rounded to cents). `transactionId` identifies
    // the payment towards the terminal: ids longer than the terminal accepts are shortened to
    // their first 30 letters and digits. The evidence of any well-formed reply comes back,
    // declined or approved: the caller decides whether it accepts the tender.
    virtual QCoro::Task<CardPaymentEvidence> purchase(Decimal amount, QString host, QString transactionId) const = 0;

    // Pays `amount` back to a card; same rules as purchase().
    virtual QCoro::Task<CardPaymentEvidence> refund(Decimal amount, QString host, QString transactionId) const = 0;

    // Asks the terminal, on a new connection, what became of the purchase or refund it was sent
    // under `transactionId` (shortened as purchase() shortens it): the evidence of the operation as
    // the terminal's own journal holds it, approved or declined. An id the terminal never received
    // answers declined evidence (nothing was taken or paid out under it). A terminal that cannot be
    // reached or does not answer throws CardTerminalException: the operation's fate is then unknown.
    virtual QCoro::Task<CardPaymentEvidence> queryStatus(QString host, QString transactionId) const = 0;

    // Settles the terminal's bank batch; true when the terminal reports the batch closed.
    virtual QCoro::Task<bool> closeBatch(QString host) const = 0;

    // The longest a purchase or refund waits before it fails, the status query that follows a late
    // reply included; and the longest a status query on its own waits. The cashier is told how
    // long is left.
    virtual std::chrono::milliseconds paymentTimeLimit() const = 0;
    virtual std::chrono::milliseconds statusQueryTimeLimit() const = 0;

protected:
    CardPaymentTerminal() = default;
    CardPaymentTerminal(const CardPaymentTerminal&) = default;
    CardPaymentTerminal& operator=(const CardPaymentTerminal&) = default;
};

} // namespace valtora
