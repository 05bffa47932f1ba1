#pragma once

#include "core/support/decimal.h"
#include "features/sales/domain/local_checkout_command.h"
#include "features/sales/domain/local_customer.h"
#include "features/sales/domain/local_customer_draft.h"
#include "features/sales/domain/local_posted_transaction.h"
#include "features/sales/domain/local_sale_product.h"
#include "features/sales/domain/local_sales_authoriser.h"
#include "features/sales/domain/local_salesperson.h"
#include "features/sales/domain/local_scan_result.h"
#include "money/domain/local_pay_type.h"
#include "money/domain/terminal_money_settings.h"
#include "money/domain/terminal_sales_configuration.h"
#include "till/supervisor_authoriser.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace valtora {

// The sales engine's port on the operational database, and the supervisor check and the terminal's
// money settings of the money pages. Failures are LocalSalesException kinds unless an operation says
// otherwise; SQLite errors pass through unchanged. Only post() writes.
class LocalSalesRepository : public SupervisorCheck, public TerminalMoneySettings {
public:
    virtual ~LocalSalesRepository() = default;

    // The registered terminal's selling settings; SalesConfigurationException when the terminal
    // row, the `config` row naming it, its branch or a currency is missing, or the branch's code or
    // name is blank.
    QCoro::Task<TerminalSalesConfiguration> loadConfiguration(TerminalRegistration registration) override = 0;

    // The point-of-sale pay types the terminal's switches allow, ordered by code.
    QCoro::Task<QList<LocalPayType>> loadPaymentTypes(TerminalRegistration registration) override = 0;

    // loadPaymentTypes, followed by the account pay types "SD", "WAR" and "PCH", which debtor
    // payments may always take.
    QCoro::Task<QList<LocalPayType>> loadDebtorPaymentTypes(TerminalRegistration registration) override = 0;

    // What a scanned or typed code is: a bill-of-entry barcode (duty-free branches), a weighted
    // barcode, a 24-character RFID tag or a product barcode.
    virtual QCoro::Task<LocalScanResult> resolveScan(QString code, TerminalRegistration registration) = 0;

    // Up to 20 saleable products whose barcode contains the query: exact matches first, then codes
    // starting with it.
    virtual QCoro::Task<QList<LocalSaleProduct>> searchBarcodes(QString query, TerminalRegistration registration) = 0;

    // The login name of the one enabled employee whose supervisor code is `supervisorCode` (trimmed)
    // and who holds the POS function with permission; InvalidSalesAuthoriserException otherwise.
    QCoro::Task<QString> authorise(int posFunction, QString supervisorCode) override = 0;

    // The supervisor who may grant `percentage` off: the code must authorise PosFunction::discount
    // (InvalidSalesAuthoriserException) and the employee's discount limit must reach the percentage
    // (SalespersonDiscountExceededException).
    virtual QCoro::Task<LocalSalesAuthoriser> authoriseDiscount(Decimal percentage, QString supervisorCode) = 0;

    // The one enabled employee of the terminal's branch (or of no branch) with this login name,
    // compared ignoring letter case; InvalidSalespersonException otherwise.
    virtual QCoro::Task<LocalSalesperson> findSalesperson(QString loginName, TerminalRegistration registration) = 0;

    // The ERP's customers matching the query, names masked. An empty query answers an empty list
    // without asking anyone; without the ERP's customer search: CustomerLookupException.
    virtual QCoro::Task<QList<LocalCustomer>> searchCustomers(QString query) = 0;

    // A customer found by the search as the terminal holds it once the ERP's current row has been
    // synchronised down (names masked); CustomerLookupException when that is not possible.
    virtual QCoro::Task<LocalCustomer> prepareCustomerForSale(LocalCustomer customer,
                                                              TerminalRegistration registration) = 0;

    // Creates the customer in the ERP and answers it as stored on the terminal. Failures:
    // InvalidCheckoutException (see checkCustomerDraft), OnlineCustomerCreationException,
    // SalesConfigurationException, and CustomerCreationRefreshException when the ERP created the
    // customer but it has not reached the terminal yet.
    virtual QCoro::Task<LocalCustomer> createCustomer(LocalCustomerDraft draft, TerminalRegistration registration) = 0;

    // Writes the sale as an invoice, lay-by, debtor sale or quotation, numbered from the
    // terminal's counters, in one transaction: either the whole document is stored, with its
    // tenders, sold tags, debtor charge and advanced counters, or nothing is. Posting a
    // transaction UUID that is already stored answers the stored document and writes nothing.
    virtual QCoro::Task<LocalPostedTransaction> post(LocalCheckoutCommand command) = 0;

    // The invoice, lay-by or debtor sale stored under this transaction UUID, as posting it answered;
    // none when no such document is stored.
    virtual QCoro::Task<std::optional<LocalPostedTransaction>> findRecorded(QString transactionUuid) = 0;

protected:
    LocalSalesRepository() = default;
    LocalSalesRepository(const LocalSalesRepository&) = default;
    LocalSalesRepository& operator=(const LocalSalesRepository&) = default;
};

} // namespace valtora
