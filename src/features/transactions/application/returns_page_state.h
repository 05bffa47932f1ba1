#pragma once

// The returns screen as one value: what the cashier typed and ticked, the invoice found, the
// command that must be sent again unchanged, and the approved card refund that no recorded return
// carries yet. The controller replaces it whole at every step; the screen renders it.

#include "core/support/decimal.h"
#include "features/transactions/domain/return_failure_value.h"
#include "features/transactions/domain/return_types.h"
#include "money/domain/local_pay_type.h"
#include "money/domain/money_command.h"
#include "money/domain/pending_card_evidence.h"
#include "money/domain/terminal_sales_configuration.h"

#include <QList>
#include <QString>

#include <optional>
#include <set>

namespace valtora {

// What went wrong, as a value; the screen turns it into English or Spanish.
struct ReturnsPageFailure {
    enum class Kind {
        configuration,       // the terminal's configuration or pay types could not be loaded
        invoiceNotFound,     // the ERP has no such invoice of this kind
        noLinesSelected,     // nothing to return
        codeBlank,           // no supervisor code typed
        refundsDisabled,     // a refund on a terminal whose refund switch is off
        recipientIncomplete, // a credit note without first name, surname and phone
        cardTerminal,        // the card terminal did not approve the refund, or failed
        workflow,            // a failure of the return workflow: `error` at `stage`
        printing,            // the return is recorded; a document did not print
        paidOutSlipNotPrinted, // a release recorded a card refund as paid out; its slip did not print
        recovered,           // a return command left open before a restart waits to be handed in again
    };

    Kind kind = Kind::configuration;
    // For `workflow`: the failure caught, the stage the screen was in, the original invoice number
    // and the command's transaction UUID (empty before a command exists).
    ReturnFailure error;
    ReturnFailureStage stage = ReturnFailureStage::lookup;
    QString originalInvoiceNo;
    QString transactionUuid;
    // The card terminal had approved the refund before the failure: the screen says so first.
    bool afterApprovedCardRefund = false;
    // For `paidOutSlipNotPrinted`: the card terminal's transaction id the slip is reprinted under.
    QString cardTransactionId;
    // For `recovered`: where the journal had the command when the page took it up again.
    MoneyCommandState recoveredState = MoneyCommandState::prepared;

    friend bool operator==(const ReturnsPageFailure&, const ReturnsPageFailure&) = default;
};

// A completed return, for the success notice.
struct ReturnsPageNotice {
    QString returnInvoiceNo;
    std::optional<QString> creditNoteNo;

    friend bool operator==(const ReturnsPageNotice&, const ReturnsPageNotice&) = default;
};

struct ReturnsPageState {
    QString invoiceNumberText;
    QString authorisationCode;
    QString firstName;
    QString surname;
    QString phone;
    std::optional<ReturnInvoice> invoice;
    std::set<qint64> selection;
    ReturnDisposition disposition = ReturnDisposition::refund;
    QList<LocalPayType> payTypes;
    std::optional<TerminalSalesConfiguration> configuration;
    bool busy = false;
    std::optional<ReturnsPageNotice> notice;
    std::optional<ReturnsPageFailure> failure;
    // Sent again unchanged by the next processing.
    std::optional<ReturnCommand> pendingCommand;
    std::optional<ReturnInvoice> pendingInvoice;
    // The pending command was taken up from the money journal after a restart: it is handed in
    // again under its own UUID once a supervisor's code is typed again (the code is never kept).
    bool pendingRecovered = false;
    // The card refund the terminal approved for a return no one has recorded yet (this session's
    // pending command, or one kept across a restart). While it exists the screen holds the section.
    std::optional<PendingCardEvidence> heldRefund;
    // Where the journal has the held refund's command: none before it is known.
    std::optional<MoneyCommandState> heldState;

    // Searching and editing are refused: an operation runs, a command waits to be sent again, or
    // an approved refund waits for its return.
    bool locked() const { return busy || pendingCommand.has_value() || heldRefund.has_value(); }
    // The supervisor code can be typed: nothing is locked, or a recovered command waits for it.
    bool mayTypeCode() const { return !locked() || (pendingRecovered && !busy); }
    // The section is held: a command waits to be sent again or a card refund waits for its return.
    bool holdsSection() const { return pendingCommand.has_value() || heldRefund.has_value(); }
    // A supervisor may release the held refund: the ERP refused its return (or its release is
    // under way). A return that never left the till is handed in while the page holds its command,
    // never released: its refund moved money. After an unknown answer, or one the ERP accepted, the
    // ERP may hold the return.
    bool mayReleaseHeld() const;
    bool refundsAllowed() const { return !configuration || configuration->useRefund; }
    // The selected lines' totals after tax, to 2 places; 0 without an invoice.
    Decimal selectedTotal() const;
    // Every line's total after tax, to 2 places.
    Decimal invoiceAmount() const;
    bool allLinesSelected() const;
    // "Process return" can be pressed: a pending command can always be sent again; otherwise a
    // configuration is loaded, something is selected and no approved refund waits without its
    // command (after a restart only a supervisor can release it).
    bool mayProcess() const;
    ReturnCustomerDetails recipient() const { return ReturnCustomerDetails{firstName, surname, phone}; }

    friend bool operator==(const ReturnsPageState&, const ReturnsPageState&) = default;
};

// "R " and the amount rounded to 2 places in its shortest form, ".00" added to a whole amount:
// R 12.00, R 12.5, R 12.25.
QString returnsScreenMoney(const Decimal& amount);

} // namespace valtora
