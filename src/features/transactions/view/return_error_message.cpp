/*
 * Builds the multi-line text for a failed return by choosing a template from the failure's kind
 * and filling in a stage label and a cause detail. The templates are untranslated source literals,
 * and Texts looks each one up in the chosen language at the moment it is used. A cause is turned
 * into its detail by failureDetail, which serves both public functions, so a cause reads the same
 * alone and inside the full message. Nothing is kept between calls.
 */
#include "features/transactions/view/return_error_message.h"

#include <QStringList>

namespace valtora {

namespace {

// Must stay equal to the context literal in each macro below, because a translation is found by
// context and source text together. The macros only mark a literal for extraction and yield it
// unchanged.
constexpr const char* context = "valtora::ReturnErrorMessage";

const char* const outcomeUnknownText = QT_TRANSLATE_NOOP(
    "valtora::ReturnErrorMessage",
    "The ERP response could not be confirmed. Keep this return open and select Process return to check the same "
    "request. Do not create another return or issue another refund.");
const char* const returnInvoiceText = QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "Return invoice: %1");
const char* const originalAndTransactionText =
    QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "Original invoice: %1\nTransaction: %2");
const char* const offlineText = QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "Offline, returns not available.");
const char* const acceptedButFailedText = QT_TRANSLATE_NOOP(
    "valtora::ReturnErrorMessage",
    "ERP accepted return %1, but %2 failed.\n%3\nSelect Process return to retry saving it without posting another "
    "return.");
const char* const stageFailedText = QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "%1 failed.\n%2");

const char* const lookupLabel = QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "Invoice lookup");
const char* const authorisationLabel = QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "Return authorisation");
const char* const reserveNumberLabel =
    QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "Local invoice number reservation");
const char* const onlinePostLabel = QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "ERP return posting");
const char* const postedSnapshotLabel =
    QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "Downloading the posted return");
const char* const localSaveLabel = QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "Saving the return to SQLite");
const char* const refreshLabel = QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "Refresh invoice and customer");

const char* const storageDetail = QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "SQLite error %1: %2");
const char* const invalidDetail =
    QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "Invalid return data: %1. Expected %2; received %3.");
const char* const noErrorMessage =
    QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "ERP did not provide an error message.");
const char* const noResponse = QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "no response");
const char* const manualCardDetail =
    QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "Manual card payment requires exactly four numeric digits.");
const char* const cardTerminalDetail = QT_TRANSLATE_NOOP(
    "valtora::ReturnErrorMessage", "The card terminal did not approve the payment. No sale was posted.");
const char* const checkoutDetail =
    QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage",
                      "No matching open shift was found for this terminal. Check the active shift and terminal setup.");
const char* const authoriserDetail = QT_TRANSLATE_NOOP(
    "valtora::ReturnErrorMessage", "The code is invalid or is not linked to the required POS function.");
const char* const configurationDetail = QT_TRANSLATE_NOOP(
    "valtora::ReturnErrorMessage", "This terminal is missing required sales or currency configuration.");

// The texts of this file in the language of a localisation.
class Texts {
public:
    // Keeps a reference, so the localisation must outlive this object; here it lives only as long
    // as one call.
    explicit Texts(const AppLocalizations& localizations) : localizations_(localizations) {}

    QString operator()(const char* source) const { return localizations_.text(context, source); }

private:
    const AppLocalizations& localizations_;
};

// The switch has no default, so a compiler can warn when a new stage lacks a label. A value
// outside the enumeration yields an empty label.
QString stageLabel(const Texts& texts, ReturnFailureStage stage)
{
    switch (stage) {
    case ReturnFailureStage::lookup:
        return texts(lookupLabel);
    case ReturnFailureStage::authorisation:
        return texts(authorisationLabel);
    case ReturnFailureStage::reserveNumber:
        return texts(reserveNumberLabel);
    case ReturnFailureStage::onlinePost:
        return texts(onlinePostLabel);
    case ReturnFailureStage::postedSnapshot:
        return texts(postedSnapshotLabel);
    case ReturnFailureStage::localSave:
        return texts(localSaveLabel);
    case ReturnFailureStage::refresh:
        return texts(refreshLabel);
    }
    return QString();
}

QString invalidDataDetail(const Texts& texts, const ReturnFailureCause::InvalidData& invalid)
{
    // One call with three arguments fills the places in a single pass, so a received value that
    // itself contains %1 is shown as it is and not replaced.
    return texts(invalidDetail).arg(invalid.failedField, invalid.expected, invalid.actual);
}

QString saleRuleDetail(const Texts& texts, ReturnFailureCause::SaleRule rule)
{
    using SaleRule = ReturnFailureCause::SaleRule;
    switch (rule) {
    case SaleRule::manualCardReference:
        return texts(manualCardDetail);
    case SaleRule::cardTerminal:
        return texts(cardTerminalDetail);
    case SaleRule::checkout:
        return texts(checkoutDetail);
    case SaleRule::authoriser:
        return texts(authoriserDetail);
    case SaleRule::configuration:
        return texts(configurationDetail);
    }
    return QString();
}

// Tries the kinds of cause in turn and returns the detail of the first that matches. A cause that
// holds none of them gives an empty string, which the callers insert as it is.
QString failureDetail(const Texts& texts, const ReturnFailureCause& cause)
{
    using Cause = ReturnFailureCause;
    // The message goes in last, so percent signs inside it are not taken for places still to fill.
    // Code 5 with "database is locked" gives "SQLite error 5: database is locked".
    if (const auto* storage = cause.as<Cause::Storage>())
        return texts(storageDetail).arg(storage->code).arg(storage->message);
    if (const auto* invalid = cause.as<Cause::InvalidData>()) return invalidDataDetail(texts, *invalid);
    if (const auto* rejected = cause.as<Cause::Rejected>()) {
        // A rejection that carries a failed data check is described by field, expected and
        // received value, and its HTTP status and message are then left out.
        if (rejected->invalidData) return invalidDataDetail(texts, *rejected->invalidData);
        // Status and message are both optional: status 409 without a message gives "HTTP 409", the
        // path, and on the next line the text that the ERP provided no message; without a status a
        // dash stands in its place.
        const QString status = rejected->statusCode ? QString::number(*rejected->statusCode) : QStringLiteral("-");
        const QString message = rejected->message.isEmpty() ? texts(noErrorMessage) : rejected->message;
        return QStringLiteral("HTTP %1 - %2\n%3").arg(status, rejected->path, message);
    }
    if (const auto* unavailable = cause.as<Cause::Unavailable>())
        return QStringLiteral("HTTP %1 - %2\n%3").arg(texts(noResponse), unavailable->path, unavailable->errorKind);
    if (const auto* rule = cause.as<Cause::SaleRule>()) return saleRuleDetail(texts, *rule);
    if (const auto* other = cause.as<Cause::Other>()) return other->typeName + QStringLiteral(": ") + cause.text;
    if (cause.as<Cause::Unknown>()) return cause.text;
    return QString();
}

} // namespace

QString returnFailureDetail(const AppLocalizations& localizations, const ReturnFailureCause& cause)
{
    return failureDetail(Texts(localizations), cause);
}

// The order of the tests decides the text: no failure first, then an unknown outcome, then
// offline, and last the general form. The stage passed in is used unless the failure brings its
// own.
QString returnErrorMessage(const AppLocalizations& localizations, const ReturnFailure& failure,
                           const QString& originalInvoiceNo, ReturnFailureStage stage, const QString& transactionUuid)
{
    using Kind = ReturnFailure::Kind;
    const Texts texts(localizations);
    const QString lastLine = texts(originalAndTransactionText).arg(originalInvoiceNo, transactionUuid);
    if (failure.isNone()) return stageLabel(texts, stage);

    // Tested before the offline case, so a lost connection that leaves the outcome open still
    // warns against a second return and does not read as plain offline. Without a return number
    // that line ends after its colon.
    if (failure.kind == Kind::outcomeUnknown) {
        return QStringList{texts(outcomeUnknownText),
                           texts(returnInvoiceText).arg(failure.returnInvoiceNo.value_or(QString())),
                           failureDetail(texts, failure.cause), lastLine}
            .join(QLatin1Char('\n'));
    }

    const bool persistence = failure.kind == Kind::persistence;
    const bool operation = failure.kind == Kind::operation;
    // The failure the workflow wrapped tells the stage it failed at.
    if (persistence || operation) stage = failure.stage;
    // A persistence failure is excluded because the ERP has already accepted that return; the
    // short offline text would hide this and the advice to retry the saving.
    if (!persistence && failure.cause.as<ReturnFailureCause::Unavailable>()) return texts(offlineText);

    const QString label = stageLabel(texts, stage);
    const QString detail = failureDetail(texts, failure.cause);
    QStringList lines;
    // With return R-7, stage localSave and an SQLite cause, the text says that the ERP accepted
    // return R-7 but "Saving the return to SQLite" failed, followed by the SQLite detail and the
    // retry advice.
    if (persistence) {
        lines.append(texts(acceptedButFailedText).arg(failure.returnInvoiceNo.value_or(QString()), label, detail));
    } else {
        lines.append(texts(stageFailedText).arg(label, detail));
    }
    // Only an operation failure adds this line, and only when a number is known; the persistence
    // text above already names the return.
    if (operation && failure.returnInvoiceNo) lines.append(texts(returnInvoiceText).arg(*failure.returnInvoiceNo));
    lines.append(lastLine);
    return lines.join(QLatin1Char('\n'));
}

} // namespace valtora
