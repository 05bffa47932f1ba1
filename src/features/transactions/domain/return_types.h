#pragma once

// What every return shares: the request a return screen builds, the original invoice as the ERP
// reports it for returning, the credit-note recipient and the posted return. All values are
// immutable; money and quantities are exact decimals.

#include "core/support/decimal.h"
#include "money/domain/local_payment.h"
#include "money/domain/validated_credit_note.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <optional>
#include <set>

namespace valtora {

// What the customer gets: money back in cash or by card ("RFD"), a credit note instead of money
// ("CNT"), or a return booked against a debtor account ("DRS").
enum class ReturnDisposition { refund, creditNote, debtorReturn };

// Every return is posted by the ERP; the only value.
enum class ReturnSource { online };

// The step of a return that failed.
enum class ReturnFailureStage { lookup, authorisation, reserveNumber, onlinePost, postedSnapshot, localSave, refresh };

// "ReturnDisposition.refund" and so on: the enumeration's name, a point and the value's name.
QString toText(ReturnDisposition disposition);
QString toText(ReturnSource source);
QString toText(ReturnFailureStage stage);

// The recipient of a credit note, as typed on the returns screen (untrimmed).
struct ReturnCustomerDetails {
    QString firstName;
    QString surname;
    QString phone;

    // First name, surname and phone are all non-blank.
    bool isComplete() const;
    // The trimmed first name, one blank and the trimmed surname, the whole trimmed again.
    QString fullName() const;

    friend bool operator==(const ReturnCustomerDetails&, const ReturnCustomerDetails&) = default;
};

// One return request.
struct ReturnCommand {
    qint64 originalInvoiceId = 0;
    std::set<qint64> selectedLineIds;
    ReturnDisposition disposition = ReturnDisposition::refund;
    TerminalRegistration terminal;
    LocalEmployee employee;
    LocalShift shift;
    // The supervisor code as typed; only the text before its first comma, trimmed, is used. Never
    // logged or written anywhere.
    QString authorisationCode;
    // A version 4 UUID made by the screen: the idempotency key of the workflows and of the ERP.
    QString transactionUuid;
    std::optional<LocalSalePayment> refundPayment;         // refunds only
    std::optional<ReturnCustomerDetails> customerDetails; // credit notes only
    std::optional<QString> creditNoteNumber;               // credit notes only
    std::optional<QString> returnInvoiceNo;                // filled after the reservation
    std::optional<Decimal> returnQuantity;                 // debtor returns; none: whole lines

    // A copy with the given values replaced and every other field kept.
    ReturnCommand copyWith(std::optional<QString> newReturnInvoiceNo = std::nullopt,
                           std::optional<std::set<qint64>> newSelectedLineIds = std::nullopt) const;

    friend bool operator==(const ReturnCommand&, const ReturnCommand&) = default;
};

// One returnable line of an original invoice.
struct ReturnInvoiceLine {
    qint64 lineId = 0;
    QString originalInvoiceDetNo;
    qint64 productId = 0;
    QString ean;
    QString description;
    Decimal quantity;
    Decimal unitPrice;   // after tax
    Decimal lineTotalBt; // before tax
    Decimal vatAmount;
    Decimal lineTotalAt; // after tax
    Decimal cost;        // per unit, never negative
    qint64 vatId = 0;
    qint64 rfidTagId = 0; // 0 when none

    // The VAT as a fraction of the amount before tax (0.15 for 15 %): 0 when that amount is 0,
    // exact when the quotient terminates, else cut at 6 places.
    Decimal vatPercentage() const;

    friend bool operator==(const ReturnInvoiceLine&, const ReturnInvoiceLine&) = default;
};

// An original invoice as the ERP reports it for returning.
struct ReturnInvoice {
    qint64 invoiceId = 0;
    QString originalInvoiceNo;
    QString invoiceType;   // "INV" or "DRS"
    QString invoiceStatus; // upper-cased; empty when the ERP gives none
    std::optional<QDateTime> invoiceDate;
    qint64 customerId = 0; // 0 for a walk-in customer
    QString customerName;
    QString customerFirstName;
    QString customerSurname;
    QString customerPhone;
    qint64 employeeId = 0;
    QList<ReturnInvoiceLine> lines;
    ReturnSource source = ReturnSource::online;
    qint64 branchId = 0;

    ReturnInvoice copyWith() const;

    friend bool operator==(const ReturnInvoice&, const ReturnInvoice&) = default;
};

// A posted return.
struct ReturnResult {
    // The ERP's id when acknowledged by the ERP, 0 when provisional, the local invoice_header row
    // id once recorded.
    qint64 invoiceId = 0;
    QString invoiceNo;
    Decimal totalAt; // positive, 2 places
    ReturnSource source = ReturnSource::online;
    std::optional<QString> creditNoteNo;
    std::optional<ValidatedCreditNote> issuedCreditNote;
    std::optional<QString> authoriserName;
    qint64 authoriserId = 0;
    // The posted return as downloaded: "header" (object), "details" and "payments" (lists of
    // objects), "creditNote" (object or null).
    std::optional<nlohmann::ordered_json> postedSnapshot;

    // A copy with the snapshot replaced and each named value replaced only when given.
    ReturnResult copyWith(std::optional<nlohmann::ordered_json> snapshot,
                          std::optional<QString> newCreditNoteNo = std::nullopt,
                          std::optional<ValidatedCreditNote> newIssuedCreditNote = std::nullopt) const;

    // The customer the posted snapshot's header names: its "customer_id" read as a whole number
    // from its text (301 and "301" alike, blanks around the text dropped); 0 when the header or the
    // value is missing or blank; none when the value is no whole number.
    std::optional<qint64> postedCustomerId() const;

    friend bool operator==(const ReturnResult&, const ReturnResult&) = default;
};

} // namespace valtora
