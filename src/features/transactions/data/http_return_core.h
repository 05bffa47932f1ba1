#pragma once

// What both return gateways do the same way with the ERP's invoice operations: the invoice found
// for a return, the supervisor check, the complete-sale body of a return, its post and the reading
// of the answer, and the posted return read back. Where a normal return and a debtor return differ
// (the invoice type, the recipient and tender in the body, which answers leave the outcome open,
// what the posted return must carry), the gateway passes that in.

#include "features/transactions/data/return_answer_reading.h"
#include "features/transactions/domain/return_gateway.h"
#include "features/transactions/domain/return_types.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace valtora::returnanswers {

// The invoice found for a return, its lines left to the gateway. `headerOrItem`: a header without
// the date, the customer or the customer's names takes them from the search item.
ReturnInvoice returnInvoiceOf(const FoundReturnInvoice& found, const QString& type, bool headerOrItem);
// One invoice line as the ERP sent it; `magnitudes` takes quantity and amounts without their sign.
// The unit price is the line total over the quantity, or the price for a line without quantity.
ReturnInvoiceLine returnInvoiceLineOf(const json& object, bool magnitudes);

// One selected line as the return gives it back: the quantity and amounts, all without sign.
struct ReturnedLine {
    ReturnInvoiceLine line;
    Decimal quantity;
    Decimal unitPrice;
    Decimal lineTotalAt;
    Decimal lineTotalBt;
    Decimal vatAmount;
    Decimal lineCost;
};

// The sums of the returned lines, rounded to cents, without sign.
struct ReturnedTotals {
    Decimal totalAt;
    Decimal totalBt;
    Decimal totalVat;
    Decimal totalCost;
};
ReturnedTotals totalsOf(const QList<ReturnedLine>& lines);

// The parts of the complete-sale body that depend on the kind of return.
struct ReturnBodyParts {
    // The supervisor code, sent first, where the ERP wants it with the return.
    std::optional<QString> authCode;
    // The credit note number the ERP is asked to issue under.
    std::optional<QString> creditNoteNumber;
    json customerId;
    QString customerFirstName;
    QString customerSurname;
    QString phone;
    QString customerName;
    QString type;
    QString paymentMethod;
    json reference;
    QString remarks;
    json payments = json::array();
};

// The complete-sale body of a return under the reserved number: the returned lines as negative
// quantities and amounts, the totals negative, the supervisor as the authoriser.
json returnBody(const ReturnCommand& command, const ReturnInvoice& invoice, const ReturnBodyParts& parts,
                const ConfirmedAuthoriser& authoriser, const QList<ReturnedLine>& lines, const ReturnedTotals& totals);

// How one kind of return reads the answer of its post.
struct ReturnPostReading {
    // A 408 or 499 answer leaves the outcome open; else it is a refusal.
    bool timeoutLeavesOutcomeOpen = true;
    // Reads "success" under its exact key, takes "false" in any case as a refusal and reads a body
    // that is not an object as nothing; else the key in any spelling, "false" as written, and an
    // empty body as an empty object.
    bool strictSuccess = false;
    // Throws the kind's failure of a post whose outcome is unknown.
    std::function<void(ReturnFailureCause cause, QString returnNo)> outcomeUnknown;
};

// The answer of a post the ERP did not refuse.
struct ReturnPostAnswer {
    json answer;
    // Whether "success" reads as true.
    bool success = false;
    QString answeredNo;
};

// The result of an acknowledged post.
ReturnResult acceptedResult(const json& answer, const QString& answeredNo, const Decimal& total,
                            const ConfirmedAuthoriser& authoriser);

// The posted return's header is an object for the number `expectedNo` (when given) and the
// result's number, of the command's transaction, of `type` and of the command's branch.
void checkPostedHeader(const json* header, const ReturnCommand& command, const ReturnResult& result,
                       const std::optional<QString>& expectedNo, const QString& type);
// The posted return as kept with the result.
json postedSnapshot(const json& header, const QList<json>& details, const QList<json>& payments,
                    const json& creditNote);

} // namespace valtora::returnanswers

namespace valtora {

// The ERP's invoice operations as a return makes them, over the shared ERP client.
class HttpReturnCalls {
public:
    // `nameField` names the employee's name in the failure of an authorisation answer without one.
    HttpReturnCalls(std::shared_ptr<HttpClient> client, QString nameField);

    // The invoice of `type` with the typed number (see returnanswers::findReturnableInvoice).
    QCoro::Task<std::optional<returnanswers::FoundReturnInvoice>>
    findInvoice(QString typed, QString type, QList<QPair<QString, QString>> searchQuery);
    // The supervisor the ERP confirmed for the code (the text before its first comma, trimmed).
    QCoro::Task<returnanswers::ConfirmedAuthoriser> authorise(QString supervisorCode);
    // Posts the body. From the send on the request counts as sent: a failure that may have been
    // posted ends in the reading's `outcomeUnknown`; a refusal in OnlineReturnRejectedException. The
    // answer is returned as read; whether it acknowledges the return is the gateway's rule.
    QCoro::Task<returnanswers::ReturnPostAnswer> post(returnanswers::json body, QString returnNo,
                                                      returnanswers::ReturnPostReading reading);
    // The ERP's answer about the posted return, by its number and transaction UUID.
    QCoro::Task<returnanswers::json> fetchPosted(ReturnCommand command, ReturnResult result);

private:
    std::shared_ptr<HttpClient> client_;
    QString nameField_;
};

// What one kind of return does its own way: its gateway's source file defines the steps.
struct HttpReturnKind {
    // Names the employee's name in the failure of an authorisation answer without one.
    QString nameField;
    // The invoice to return for the typed number (trimmed, not empty), or none.
    QCoro::Task<std::optional<ReturnInvoice>> (*findReturnInvoice)(HttpReturnCalls& erp, QString typed);
    // Checks the command against the invoice, authorises it and posts it under the reserved number.
    QCoro::Task<ReturnResult> (*processReturn)(HttpReturnCalls& erp, ReturnCommand command, ReturnInvoice invoice);
    // The posted return the ERP answered with, checked against the command and kept with the result.
    ReturnResult (*postedReturn)(const ReturnCommand& command, ReturnResult result, const returnanswers::json& answer);
};

// A return gateway of one kind over the ERP's invoice operations: both gateways are one of these,
// each made with its kind's steps.
class HttpReturnCore : public ReturnGateway {
public:
    QCoro::Task<std::optional<ReturnInvoice>> findReturnInvoice(QString invoiceNo) final;
    // Checks the supervisor code for POS function 5 alone.
    QCoro::Task<void> authoriseReturn(QString supervisorCode) final;
    QCoro::Task<ReturnResult> processReturn(ReturnCommand command, ReturnInvoice invoice) final;
    QCoro::Task<ReturnResult> loadPostedReturn(ReturnCommand command, ReturnResult result) final;

protected:
    HttpReturnCore(std::shared_ptr<HttpClient> client, const HttpReturnKind& kind);
    ~HttpReturnCore() override;

private:
    HttpReturnCalls erp_;
    HttpReturnKind kind_;
};

} // namespace valtora
