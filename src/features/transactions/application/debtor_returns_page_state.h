#pragma once

// The debtor returns screen as one value: what the cashier typed and ticked, the debtor invoice
// found, and the return that must be sent again unchanged. The controller replaces it whole at
// every step; the screen renders it.

#include "core/support/decimal.h"
#include "features/transactions/domain/return_failure_value.h"
#include "features/transactions/domain/return_types.h"
#include "money/domain/terminal_sales_configuration.h"

#include <QList>
#include <QString>

#include <optional>
#include <set>

namespace valtora {

// What went wrong, as a value; the screen turns it into English or Spanish.
struct DebtorReturnsFailure {
    enum class Kind {
        configuration,   // the terminal's configuration could not be loaded
        offline,         // the ERP is not reported online, or could not be reached
        invoiceNotFound, // the ERP has no such debtor invoice
        noLinesSelected, // nothing to return
        invalidQuantity, // the quantity does not fit every ticked line
        codeBlank,       // no supervisor code typed
        workflow,        // a failure of the debtor return workflow: `error` at `stage`
        printing,        // the return is complete; the receipt did not print
    };

    Kind kind = Kind::configuration;
    ReturnFailure error;
    ReturnFailureStage stage = ReturnFailureStage::lookup;
    QString originalInvoiceNo;
    QString transactionUuid;

    friend bool operator==(const DebtorReturnsFailure&, const DebtorReturnsFailure&) = default;
};

// Why a return waits to be sent again.
struct DebtorReturnsPending {
    enum class Kind {
        refresh,        // posted and recorded; the refresh of the invoice and customer failed
        localUpdates,   // posted; downloading or recording it failed
        outcomeUnknown, // the post's answer was not read
    };
    Kind kind = Kind::outcomeUnknown;
    QString returnInvoiceNo; // empty when not known
    QString originalInvoiceNo;
    QString transactionUuid;
    // Of an unknown outcome: what failed when the posted return was looked for (none after the
    // post itself).
    ReturnFailureCause cause;

    friend bool operator==(const DebtorReturnsPending&, const DebtorReturnsPending&) = default;
};

// A success notice: a completed return, or a posted return a supervisor released from its refresh.
struct DebtorReturnsNotice {
    enum class Kind { completed, released };
    Kind kind = Kind::completed;
    QString returnInvoiceNo;

    friend bool operator==(const DebtorReturnsNotice&, const DebtorReturnsNotice&) = default;
};

struct DebtorReturnsPageState {
    QString invoiceNumberText;
    QString quantityText = QStringLiteral("1");
    QString authorisationCode;
    std::optional<ReturnInvoice> invoice;
    std::set<qint64> selection;
    std::optional<TerminalSalesConfiguration> configuration;
    // Sent again unchanged by the next processing.
    std::optional<ReturnCommand> pendingCommand;
    std::optional<ReturnInvoice> pendingInvoice;
    std::optional<DebtorReturnsPending> pending;
    // The pending command was taken up from the money journal after a restart: it is handed in
    // again under its own UUID once a supervisor's code is typed again (the code is never kept).
    bool pendingRecovered = false;
    std::optional<DebtorReturnsNotice> notice;
    std::optional<DebtorReturnsFailure> failure;
    bool busy = false;

    bool locked() const { return busy || pendingCommand.has_value(); }
    // The supervisor code can be typed: nothing is locked, or a recovered command waits for it.
    bool mayTypeCode() const { return !locked() || (pendingRecovered && !busy); }
    // The quantity as typed: "1,5" reads as 1.5; none when it is not plainly one number.
    std::optional<Decimal> parsedQuantity() const;
    // The ticked lines in the invoice's order.
    QList<ReturnInvoiceLine> selectedLines() const;
    // Positive, at most two decimals, within every ticked line, and 1 when an RFID line is ticked.
    bool validQuantity() const;
    // The ticked lines' share of their totals for the quantity; 0 unless the quantity is valid.
    Decimal selectedTotal() const;
    // A posted return whose refresh failed: a supervisor may release it.
    bool releasable() const { return !busy && pending && pending->kind == DebtorReturnsPending::Kind::refresh; }
    bool mayProcess() const { return !busy && configuration.has_value(); }

    friend bool operator==(const DebtorReturnsPageState&, const DebtorReturnsPageState&) = default;
};

// A line's total per unit: exact when it terminates, else cut at 12 places.
Decimal debtorReturnUnit(const ReturnInvoiceLine& line);

} // namespace valtora
