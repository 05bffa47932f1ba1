#pragma once

#include "core/support/decimal.h"
#include "features/sales/application/local_sales_failure.h"
#include "features/sales/domain/local_customer.h"
#include "features/sales/domain/local_posted_transaction.h"
#include "features/sales/domain/local_sale_line.h"
#include "features/sales/domain/local_sales_draft.h"
#include "features/sales/domain/local_salesperson.h"
#include "features/sales/domain/receipt_duty_free_details.h"
#include "features/sales/domain/receipt_tax_details.h"
#include "features/sync/domain/sync_enums.h"
#include "money/domain/card_operation.h"
#include "money/domain/card_terminal_wait.h"
#include "money/domain/local_pay_type.h"
#include "money/domain/local_payment.h"
#include "money/domain/terminal_sales_configuration.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

namespace valtora {

// The sale in progress as the sale screen shows it. A value: the controller replaces it whole at
// every step.
struct LocalSalesState {
    bool isLoading = true;
    // Set while a sale is posted and while a card is taken on the terminal.
    bool isPosting = false;
    std::optional<TerminalSalesConfiguration> configuration;
    ExternalSyncState syncState = ExternalSyncState::notConfigured;
    QList<LocalPayType> payTypes;
    QList<LocalSaleLine> lines;
    QList<LocalSalePayment> payments;
    std::optional<LocalCustomer> customer;
    std::optional<LocalSalesperson> salesperson;
    std::optional<ReceiptDutyFreeDetails> dutyFree;
    std::optional<ReceiptTaxDetails> taxDetails;
    QString transactionUuid;
    std::optional<LocalSalesFailure> failure;
    std::optional<LocalPostedTransaction> posted;
    bool receiptPrintFailed = false;
    // Card money of the sale that the tenders do not account for, as the money journal holds it
    // (SaleCardJournal::unaccounted): until it is, the sale is neither completed nor left.
    std::optional<CardOperation> unaccountedCard;
    // A card operation of the sale waiting for the card terminal's answer.
    std::optional<CardTerminalWait> cardWait;

    static LocalSalesState initial(QString transactionUuid)
    {
        LocalSalesState state;
        state.transactionUuid = std::move(transactionUuid);
        return state;
    }

    // The sum of the lines' totals, to the cent.
    Decimal total() const
    {
        Decimal sum;
        for (const auto& line : lines)
            sum = sum + line.totalAt();
        return sum.roundedHalfAwayFromZero(2);
    }
    Decimal tendered() const
    {
        Decimal sum;
        for (const auto& payment : payments)
            sum = sum + payment.amount;
        return sum.roundedHalfAwayFromZero(2);
    }
    // What is still to be tendered, 0 to total.
    Decimal due() const { return std::clamp(total() - tendered(), Decimal(), std::max(total(), Decimal())); }
    // The change to give, 0 to tendered.
    Decimal change() const
    {
        return std::clamp(tendered() - total(), Decimal(), std::max(tendered(), Decimal())).roundedHalfAwayFromZero(2);
    }

    // Whether a tender is a card the terminal approved.
    bool holdsApprovedTerminalCard() const
    {
        return std::any_of(payments.begin(), payments.end(),
                           [](const LocalSalePayment& payment) { return payment.isApprovedTerminalCard(); });
    }

    // Whether a tender is an approved terminal card whose pay type is no longer offered.
    bool holdsWithdrawnCard() const
    {
        return std::any_of(payments.begin(), payments.end(),
                           [](const LocalSalePayment& payment) { return payment.payTypeWithdrawn; });
    }

    // The snapshot the draft store keeps.
    LocalSalesDraft draft() const
    {
        return LocalSalesDraft{transactionUuid, lines, payments, customer, salesperson, dutyFree, taxDetails};
    }

    friend bool operator==(const LocalSalesState&, const LocalSalesState&) = default;
};

} // namespace valtora
