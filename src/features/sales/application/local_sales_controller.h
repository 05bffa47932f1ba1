#pragma once

#include "core/support/clock.h"
#include "features/sales/application/local_sales_state.h"
#include "features/sales/application/sale_card_journal.h"
#include "features/sales/application/sale_customer_creation.h"
#include "features/sales/application/sale_state_keeper.h"
#include "features/sales/domain/local_customer_draft.h"
#include "features/sales/domain/local_scan_result.h"
#include "features/sales/domain/local_transaction_kind.h"
#include "features/sales/domain/online_customer_creation.h"
#include "features/sales/domain/receipts/native_receipt_printer.h"
#include "features/sales/domain/receipts/receipt_document.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "features/sales/domain/sale_cart.h"
#include "money/domain/card_capture_mode.h"
#include "money/domain/validated_credit_note.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace valtora {

class CardPaymentTerminal;
class CreditNotePrinter;
class CreditNoteService;
class ExternalSyncStatusPort;
class LocalSalesDraftStore;
class LocalSalesRepository;
class MoneyJournal;

// The collaborators of a sale controller; all borrowed, all outliving it.
struct LocalSalesControllerParts {
    LocalSalesRepository& repository;
    ExternalSyncStatusPort& syncStatus;
    const CardPaymentTerminal& cardTerminal;
    NativeReceiptPrinter& receiptPrinter;
    CreditNoteService& creditNotes;
    CreditNotePrinter& creditNotePrinter;
    ConfirmNextReceipt confirmNextReceipt; // may be empty
    TerminalRegistration registration;
    LocalEmployee employee;
    LocalShift shift;
    std::function<QString()> newUuid; // a new version 4 UUID text
    LocalSalesDraftStore& draftStore;
    const Clock& clock;
    // The till's money journal: the sale's card operations are written there before they are sent.
    MoneyJournal& journal;
};

// The state holder of the sale in progress. Every operation replaces the state whole and emits it;
// every change of the sale is also saved as the sale's draft through one strictly serial queue, so
// a restart within the shift resumes it. Operations never throw: failures become the state's
// failure. Operations marked as tasks are awaited by their callers (the sale screen, tests).
class LocalSalesController : public QObject {
    Q_OBJECT

public:
    explicit LocalSalesController(LocalSalesControllerParts parts, QObject* parent = nullptr);
    ~LocalSalesController() override;

    const LocalSalesState& state() const { return sale_.state(); }

    QCoro::Task<> initialize();

    QCoro::Task<std::optional<LocalScanResult>> resolveScan(QString text);
    // Adds the line the answer makes (SaleCart::withLine).
    void addResolvedScan(const ScanAnswer& answer);
    QCoro::Task<QList<LocalSaleProduct>> searchBarcodes(QString query);
    QCoro::Task<> setQuantity(int index, Decimal quantity, QString supervisorCode);
    QCoro::Task<> removeLine(int index, QString supervisorCode);
    QCoro::Task<> clearCart(QString supervisorCode);
    QCoro::Task<> restoreLinePrice(QString supervisorCode, int index);
    QCoro::Task<> applyLineDiscount(QString supervisorCode, int index, Decimal percentage);
    QCoro::Task<> applySaleDiscount(QString supervisorCode, Decimal percentage);
    // The authoriser's discount limit when the last discount was refused as above it.
    const std::optional<Decimal>& refusedDiscountLimit() const noexcept { return refusedDiscountLimit_; }

    void selectCustomer(std::optional<LocalCustomer> customer);
    QCoro::Task<QList<LocalCustomer>> searchCustomers(QString query);
    QCoro::Task<std::optional<LocalCustomer>> prepareCustomerForSale(LocalCustomer customer);
    QCoro::Task<std::optional<LocalCustomer>> createCustomer(LocalCustomerDraft draft);
    QCoro::Task<std::optional<LocalCustomer>> retryCustomerSync();
    bool hasPendingCustomerCreation() const { return customerCreation_.isPending(); }
    QCoro::Task<std::optional<LocalSalesperson>> selectSalesperson(QString loginName);

    void setDutyFreeDetails(const ReceiptDutyFreeDetails& details);
    void setTaxDetails(std::optional<ReceiptTaxDetails> details);
    bool validateDutyFreeBillOfEntry();

    // The note as the ERP confirms it; its failures pass to the caller; the state is unchanged.
    QCoro::Task<ValidatedCreditNote> validateCreditNote(QString number);
    QCoro::Task<> addPayment(Decimal amount, std::optional<CardCaptureMode> mode, LocalPayType payType,
                             QString reference);
    // Removes a tender. A card payment the terminal approved is first refunded on the terminal and
    // removed only when the refund is approved.
    QCoro::Task<> removePayment(int index);
    // Stops waiting for the card terminal's answer to the card operation under way: the operation
    // stays in the money journal, unsettled, and the next card payment asks the terminal about it
    // first (or a supervisor settles it beside the total). Nothing when none waits.
    void stopCardWait();

    QCoro::Task<> postInvoice(ReceiptLabels labels);
    QCoro::Task<> postLayby(ReceiptLabels labels);
    QCoro::Task<> postDebtor(ReceiptLabels labels);
    QCoro::Task<> postQuotation(QString supervisorCode, ReceiptLabels labels);

    void startNewSale();
    // A supervisor's word on the sale's card operation the terminal has not settled, after checking
    // the terminal's own journal: whether the terminal carried it out. The code must grant the
    // shifts' reconciliation, whose holder answers for the cash-up the money belongs to.
    QCoro::Task<> settleUnaccountedCard(QString supervisorCode, bool carriedOut);
    // Waits until every queued draft save and delete has finished; the controller emits nothing
    // afterwards.
    QCoro::Task<> close();
    bool isClosed() const { return sale_.isClosed(); }

signals:
    void stateChanged(const valtora::LocalSalesState& state);

private:
    // Whether the repository's check (a supervisor code for a POS function, or for a discount)
    // passes; when not, its failure is emitted.
    template <typename Answer> QCoro::Task<bool> passes(QCoro::Task<Answer> check);
    // passes() for the discount check, keeping the limit a refusal names.
    QCoro::Task<bool> discountPasses(Decimal percentage, QString supervisorCode);
    // Whether `rule` throws nothing; when it does, its failure is published.
    bool rulePasses(const std::function<void()>& rule);
    // Replaces the cart by what `change` makes of it, empties the tenders and saves the sale; when
    // `change` breaks a rule, its failure is published and the sale stays as it was.
    void changeCart(const std::function<SaleCart(const SaleCart&)>& change);
    // Reads again the sale's card money that its tenders do not account for.
    QCoro::Task<> readUnaccountedCard();
    QCoro::Task<> post(LocalTransactionKind kind, ReceiptLabels labels, std::optional<QString> quotationCode);
    // The sale is recorded with these tenders: nothing undoes it, its draft goes, and the card money
    // the tenders carry is accounted for, so its money command is done.
    QCoro::Task<> endRecordedSale(QString transactionUuid, QList<LocalSalePayment> tenders);

    LocalSalesControllerParts parts_;
    SaleStateKeeper sale_;
    SaleCustomerCreation customerCreation_;
    // The sale's card purchases and refunds, through the money journal.
    SaleCardJournal cards_;
    // The ids under which the card terminal approved a purchase in this session, refunded ones too;
    // the journal holds them across a restart.
    QSet<QString> approvedCardIds_;
    std::optional<Decimal> refusedDiscountLimit_;
};

} // namespace valtora
