#pragma once

// The tender dialog of the money sections that take payments against an amount owed (a debtor's
// account, a lay-by): the sale screen's collection and capture dialogs, set so that a tender never
// exceeds what is still owed, no change is given and a part payment may be completed. A card is
// charged on the terminal while the dialog is open, through the money journal: the caller's
// command is written there first, and the charge under its own id before it is sent, so that it
// outlives the dialog, the caller and the process until the command is recorded. Once approved it
// can no longer be removed nor the dialog cancelled. The dialog posts nothing and writes nothing
// else.

#include "core/support/decimal.h"
#include "money/domain/local_pay_type.h"
#include "money/domain/local_payment.h"
#include "money/domain/pending_card_evidence.h"
#include "money/domain/terminal_sales_configuration.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class QWidget;

namespace valtora {

class CardOperationRunner;
class CreditNoteService;
class MoneyJournal;

// What the dialog works with, handed over by the caller's wiring. Each must outlive the dialog.
struct TransactionPaymentServices {
    CreditNoteService& creditNotes;
    // Where the caller's command and each card charge are written before the charge is sent, and
    // the charges through it.
    MoneyJournal& journal;
    CardOperationRunner& cardOperations;
    // The time an approval is kept under; empty: the current time.
    std::function<QDateTime()> now;
};

// The command the card charges of this dialog belong to: the caller records it with the tenders
// handed back and then brings it to an end in the journal.
struct TransactionCardCommand {
    PendingCardCommandKind kind = PendingCardCommandKind::debtorPayment;
    QString commandUuid;
    QString reference; // what the cashier and a supervisor know the command by (a debtor's name); may be empty
    QString shiftNo;
    qint64 terminalId = 0;
};

// Answers a message that refuses a tender of that amount, or none to accept it.
using TransactionTenderCheck = std::function<QCoro::Task<std::optional<QString>>(Decimal amount)>;

struct TransactionPaymentOptions {
    bool singleTender = false; // at most one tender (a lay-by payment)
    // Asked before each tender is taken; empty: none. Its own failure passes to the caller's error
    // handling and the dialog stays open.
    TransactionTenderCheck validateBeforeCapture;
};

// Opens the tender dialog over `context` for `due` and answers the tenders captured, in capture
// order, when the completion button (captioned `title`) is pressed, or none when the dialog is
// cancelled. `payTypes` are offered in the order given; only the configuration's card terminal
// host is used.
QCoro::Task<std::optional<QList<LocalSalePayment>>>
collectTransactionPayments(QString title, TerminalSalesConfiguration configuration, QWidget* context,
                           TransactionPaymentServices services, TransactionCardCommand command,
                           QList<LocalPayType> payTypes, Decimal due, TransactionPaymentOptions options = {});

} // namespace valtora
