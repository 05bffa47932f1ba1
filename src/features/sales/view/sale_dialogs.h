#pragma once

// The sale screen's questions to the cashier, one modal dialog each. The screen asks through this
// port, so that the answers of its tests are scripted and the real dialogs are chosen by the
// wiring. Every question answers none when the cashier cancels it; the screen then ends the action
// without a message. The widget given is the dialog's parent.

#include "core/support/decimal.h"
#include "features/sales/application/local_sales_state.h"
#include "features/sales/domain/local_rfid_tag.h"
#include "features/sales/domain/local_salesperson.h"
#include "features/sales/domain/receipt_duty_free_details.h"
#include "features/sales/domain/receipt_tax_details.h"
#include "money/domain/card_capture_mode.h"
#include "money/domain/local_pay_type.h"
#include "money/domain/validated_credit_note.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace valtora {

class LocalSalesController;

// The measured quantity of a weighed or measured item; the selling price only for a manually
// priced product.
struct SaleMeasurementAnswer {
    Decimal measure;
    Decimal base;
    std::optional<Decimal> sellingPrice;
};

// A discount as entered: the percentage and the code of the employee who authorised it.
struct SaleDiscountAnswer {
    Decimal percentage;
    QString supervisorCode;
};

// Applies a discount as entered; answers why it was refused (a wrong or disabled code, a discount
// above the authoriser's limit), or nothing once it applies. The dialog stays open on a refusal.
using SaleDiscountCheck = std::function<QCoro::Task<std::optional<QString>>(SaleDiscountAnswer)>;

// The customer chosen in the picker (none: a walk-in sale) and, at a VAT branch, the VAT-refund
// details printed on the receipt.
struct SaleCustomerAnswer {
    std::optional<LocalCustomer> customer;
    std::optional<ReceiptTaxDetails> taxDetails;
};

// The payment dialog's side of the sale: the live amounts and tenders, and the handlers the dialog
// calls. The screen owns it for as long as the dialog is open.
class SalePaymentSession : public QObject {
    Q_OBJECT

public:
    explicit SalePaymentSession(bool layby, QObject* parent = nullptr) : QObject(parent), layby_(layby) {}

    // A lay-by takes deposits below the total and never gives change.
    bool isLayby() const { return layby_; }
    virtual const LocalSalesState& state() const = 0;
    // A card terminal is configured for this terminal.
    virtual bool terminalAvailable() const = 0;
    // Adds a tender of the pay type with that id (none: no such pay type, nothing is added).
    virtual QCoro::Task<> addTender(qint64 payTypeId, Decimal amount, QString reference,
                                    std::optional<CardCaptureMode> mode) = 0;
    virtual QCoro::Task<> removeTender(int index) = 0;
    // The credit note as the ERP confirms it; failures pass to the caller.
    virtual QCoro::Task<ValidatedCreditNote> validateCreditNote(QString number) = 0;
    // Stops waiting for the card terminal's answer to the card operation under way (see
    // LocalSalesController::stopCardWait).
    virtual void stopCardWait() = 0;

signals:
    // The amounts, the tenders or the busy flag changed: the dialog shows them again.
    void changed();
    // The sale is settled and posts without a further press: the dialog closes with true.
    void completeRequested();

private:
    bool layby_;
};

class SaleDialogs {
public:
    virtual ~SaleDialogs() = default;

    virtual QCoro::Task<std::optional<LocalRfidTag>> chooseRfidTag(QWidget* parent, QList<LocalRfidTag> tags) = 0;
    virtual QCoro::Task<std::optional<SaleMeasurementAnswer>> measure(QWidget* parent, bool manualPricing,
                                                                      Decimal price) = 0;
    // A positive number.
    virtual QCoro::Task<std::optional<Decimal>> enterNumber(QWidget* parent, QString title, QString label,
                                                            QString initialText) = 0;
    virtual QCoro::Task<std::optional<QString>> authorise(QWidget* parent, QString prompt) = 0;
    // Answers the discount that `check` applied; nothing when the cashier gave up.
    virtual QCoro::Task<std::optional<SaleDiscountAnswer>> discount(QWidget* parent, QString title,
                                                                    Decimal oldPrice, Decimal currentPercentage,
                                                                    SaleDiscountCheck check) = 0;
    virtual QCoro::Task<std::optional<SaleCustomerAnswer>> pickCustomer(QWidget* parent,
                                                                        LocalSalesController& controller) = 0;
    // `fromCheckout`: opened by the checkout gate, and then not closed by tapping outside.
    virtual QCoro::Task<std::optional<ReceiptDutyFreeDetails>>
    dutyFreeDetails(QWidget* parent, std::optional<ReceiptDutyFreeDetails> current, bool fromCheckout) = 0;
    // True to go on; the lookup sets or clears the sale's salesperson.
    virtual QCoro::Task<bool> salesperson(QWidget* parent,
                                          std::function<QCoro::Task<std::optional<LocalSalesperson>>(QString)> lookup) = 0;
    // True to post.
    virtual QCoro::Task<bool> collectPayments(QWidget* parent, SalePaymentSession& session) = 0;
};

} // namespace valtora
