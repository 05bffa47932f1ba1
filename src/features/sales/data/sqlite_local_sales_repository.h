#pragma once

#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "core/support/clock.h"
#include "core/support/decimal.h"
#include "features/sales/data/online_customer_hooks.h"
#include "features/sales/data/sales_scan_reader.h"
#include "features/sales/data/sales_statements.h"
#include "features/sales/domain/line_pricing.h"
#include "features/sales/domain/local_checkout_command.h"
#include "features/sales/domain/local_customer.h"
#include "features/sales/domain/local_customer_draft.h"
#include "features/sales/domain/local_posted_transaction.h"
#include "features/sales/domain/local_rfid_tag.h"
#include "features/sales/domain/local_sale_line.h"
#include "features/sales/domain/local_sale_product.h"
#include "features/sales/domain/local_sales_authoriser.h"
#include "features/sales/domain/local_sales_repository.h"
#include "features/sales/domain/local_salesperson.h"
#include "features/sales/domain/local_scan_result.h"
#include "features/sales/domain/online_customer_creation.h"
#include "features/sales/domain/scan_resolution.h"
#include "features/sales/domain/stored_rfid_tag.h"
#include "features/sales/domain/stored_sale_product.h"
#include "money/domain/local_pay_type.h"
#include "money/domain/terminal_sales_configuration.h"
#include "till/supervisor_authoriser.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace valtora {

class SalesOnlineCustomers;
class SalesPostingRows;

// The sales engine on the operational database. It borrows the one operational connection (never
// opens, closes or configures it) and keeps its prepared statements for reuse; they are finalized
// with the repository, which must therefore not outlive the database handle.
//
// The port's operations are coroutines over synchronous steps. Posting runs inside one
// BEGIN IMMEDIATE transaction that must not yield, so the steps it shares with the scan and the
// discount check are public and synchronous too.
//
// The class is split over several files by concern: configuration and pay types, authorisation and
// pricing, customers and salespeople, and posting; the scan's reads (SalesScanReader), the rows
// a posting writes (SalesPostingRows) and the customers reached through the ERP
// (SalesOnlineCustomers) are units of their own.
//
// Without the ERP's customer hooks (the plain repository the start-up makes) the customer search,
// selection and creation fail as unavailable; everything else is local.
class SqliteLocalSalesRepository : public LocalSalesRepository {
public:
    // Answers a new version 4 UUID in its usual 36-character text form.
    using UuidSource = std::function<QString()>;

    // The system clock and random UUIDs.
    explicit SqliteLocalSalesRepository(OperationalDatabase& database);
    // Time and identities through seams, so that a test can fix them. `clock` must outlive the
    // repository; an empty `newUuid` means random UUIDs.
    SqliteLocalSalesRepository(OperationalDatabase& database, const Clock& clock, UuidSource newUuid);
    ~SqliteLocalSalesRepository() override;

    // A new repository on the same database, clock and UUID source with the ERP's customer hooks
    // set, and its own empty map of pending creation requests.
    std::unique_ptr<SqliteLocalSalesRepository> withOnlineCustomerCreation(OnlineCustomerHooks hooks) const;

    SqliteLocalSalesRepository(const SqliteLocalSalesRepository&) = delete;
    SqliteLocalSalesRepository& operator=(const SqliteLocalSalesRepository&) = delete;

    QCoro::Task<TerminalSalesConfiguration> loadConfiguration(TerminalRegistration registration) override;
    QCoro::Task<QList<LocalPayType>> loadPaymentTypes(TerminalRegistration registration) override;
    QCoro::Task<QList<LocalPayType>> loadDebtorPaymentTypes(TerminalRegistration registration) override;
    QCoro::Task<LocalScanResult> resolveScan(QString code, TerminalRegistration registration) override;
    QCoro::Task<QList<LocalSaleProduct>> searchBarcodes(QString query, TerminalRegistration registration) override;
    QCoro::Task<QString> authorise(int posFunction, QString supervisorCode) override;
    QCoro::Task<LocalSalesAuthoriser> authoriseDiscount(Decimal percentage, QString supervisorCode) override;
    QCoro::Task<LocalSalesperson> findSalesperson(QString loginName, TerminalRegistration registration) override;
    QCoro::Task<QList<LocalCustomer>> searchCustomers(QString query) override;
    QCoro::Task<LocalCustomer> prepareCustomerForSale(LocalCustomer customer,
                                                      TerminalRegistration registration) override;
    QCoro::Task<LocalCustomer> createCustomer(LocalCustomerDraft draft, TerminalRegistration registration) override;
    QCoro::Task<LocalPostedTransaction> post(LocalCheckoutCommand command) override;
    QCoro::Task<std::optional<LocalPostedTransaction>> findRecorded(QString transactionUuid) override;

    // ---- Synchronous steps (they never yield; safe inside a write transaction) ----

    TerminalSalesConfiguration readConfiguration(const TerminalRegistration& registration);
    QList<LocalPayType> readPaymentTypes(const TerminalRegistration& registration);

    // A product row as the product projection reads it, with the two columns the checks need.
    using StoredProduct = StoredSaleProduct;

    // The supervisor code check for one POS function: the authoriser's login name.
    QString checkAuthoriser(int posFunction, const QString& supervisorCode);

    // The discount check: the authoriser of `percentage` off.
    LocalSalesAuthoriser checkDiscountAuthoriser(const Decimal& percentage, const QString& supervisorCode);

    // The one `vat` row coded "ZERO"; InvalidCheckoutException when there is none or more than one.
    ZeroVatRate readZeroVatRate();

    struct AuthorisedLinePrice {
        LinePrice price;
        std::optional<LocalSalesAuthoriser> authoriser; // present exactly when the line has a discount
    };

    // Prices a cart line from its product as read again: a line discount above 0 must first pass
    // the discount check with the line's authorisation code (trimmed); then LinePricing does the
    // arithmetic. `zeroVatRate` is present when the customer is sold to without VAT.
    AuthorisedLinePrice priceLine(const LocalSaleLine& line, const LocalSaleProduct& storedProduct,
                                  const std::optional<LocalCustomer>& customer,
                                  const std::optional<ZeroVatRate>& zeroVatRate, bool vatBranch);

    // The salesperson lookup of findSalesperson().
    LocalSalesperson readSalesperson(const QString& loginName, const TerminalRegistration& registration);

    // A cart line as posting writes it: the product as read again, the arithmetic of LinePricing,
    // and the tag and bill of entry as the database holds them now.
    struct PricedLine {
        LocalSaleProduct product;
        Decimal quantity;
        LinePrice price;
        std::optional<LocalRfidTag> rfidTag;
        std::optional<QString> temporaryBarcode;
        std::optional<QString> authoriserName; // present exactly when the line has a discount
        std::optional<QString> boeRef;         // duty-free branches only
        std::optional<qint64> boeLine;
    };

    // Checks every line of the cart against the database and prices it, in cart order; the first
    // failing check decides the exception. `zeroVatRate` is present when the customer is sold to
    // without VAT.
    QList<PricedLine> priceCheckoutLines(const QList<LocalSaleLine>& lines,
                                         const std::optional<LocalCustomer>& customer,
                                         const TerminalSalesConfiguration& configuration,
                                         const std::optional<ZeroVatRate>& zeroVatRate);

    // post() without the coroutine: the whole posting in one BEGIN IMMEDIATE transaction.
    LocalPostedTransaction postCheckout(const LocalCheckoutCommand& command);

    // What one posting has decided by the time it writes; defined in sales_posting_document.h and
    // used only by the posting files.
    struct PostingDocument;

private:
    // The one supervisor check on the kept statement; InvalidSalesAuthoriserException when it refuses.
    Supervisor checkSupervisor(int posFunction, const QString& supervisorCode);

    // Posting, in the order it runs inside the transaction.
    std::optional<LocalPostedTransaction> findPosted(LocalTransactionKind kind, const QString& transactionUuid);
    LocalPostedTransaction postInTransaction(const LocalCheckoutCommand& command, const QString& transactionUuid);
    void checkOpenShift(const LocalCheckoutCommand& command);
    void checkSalesperson(const LocalCheckoutCommand& command, const TerminalSalesConfiguration& configuration);
    void readCounters(PostingDocument& document);

    const Clock& clock_;
    UuidSource newUuid_;
    SalesStatements sql_;
    SalesScanReader scans_;
    std::unique_ptr<SalesPostingRows> rows_;
    std::unique_ptr<SalesOnlineCustomers> customers_;
};

} // namespace valtora
