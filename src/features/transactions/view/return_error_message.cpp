#include "features/transactions/view/return_error_message.h"

#include "features/sales/domain/card_terminal_exception.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/transactions/domain/return_failures.h"
#include "l10n/app_translations.h"

#include <QStringList>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace valtora {

namespace {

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
const char* const checkoutDetail = QT_TRANSLATE_NOOP(
    "valtora::ReturnErrorMessage",
    "No matching open shift was found for this terminal. Check the active shift and terminal setup.");
const char* const authoriserDetail = QT_TRANSLATE_NOOP(
    "valtora::ReturnErrorMessage", "The code is invalid or is not linked to the required POS function.");
const char* const configurationDetail =
    QT_TRANSLATE_NOOP("valtora::ReturnErrorMessage", "This terminal is missing required sales or currency configuration.");

// The Spanish catalogue answers for a Spanish localisation, the source text for an English one.
class Texts {
public:
    explicit Texts(const AppLocalizations& localizations) : spanish_(localizations.isSpanish()) {}

    QString operator()(const char* source) const
    {
        if (!spanish_) return QString::fromUtf8(source);
        const QString translated = spanishAppCatalogue().translate(context, source);
        return translated.isEmpty() ? QString::fromUtf8(source) : translated;
    }

private:
    bool spanish_;
};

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

// The unqualified name of the failure's dynamic type, for failures without a text of their own.
QString typeName(const std::exception& error)
{
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
    const qsizetype separator = name.lastIndexOf(QLatin1String("::"));
    return separator < 0 ? name : name.mid(separator + 2);
}

QString invalidDataDetail(const Texts& texts, const InvalidReturnException& invalid)
{
    return texts(invalidDetail).arg(invalid.failedField(), invalid.expected(), invalid.actual());
}

QString failureDetail(const Texts& texts, const std::exception_ptr& cause)
{
    if (!cause) return QString();
    try {
        std::rethrow_exception(cause);
    } catch (const ReturnStorageException& storage) {
        return texts(storageDetail).arg(storage.code()).arg(storage.message());
    } catch (const InvalidReturnException& invalid) {
        return invalidDataDetail(texts, invalid);
    } catch (const OnlineReturnRejectedException& rejected) {
        if (rejected.invalidData()) return invalidDataDetail(texts, *rejected.invalidData());
        const QString status =
            rejected.statusCode() ? QString::number(*rejected.statusCode()) : QStringLiteral("-");
        const QString message = rejected.message().isEmpty() ? texts(noErrorMessage) : rejected.message();
        return QStringLiteral("HTTP %1 - %2\n%3").arg(status, rejected.path(), message);
    } catch (const OnlineReturnUnavailableException& unavailable) {
        return QStringLiteral("HTTP %1 - %2\n%3").arg(texts(noResponse), unavailable.path(), unavailable.errorKind());
    } catch (const InvalidManualCardReferenceException&) {
        return texts(manualCardDetail);
    } catch (const CardTerminalException&) {
        return texts(cardTerminalDetail);
    } catch (const InvalidCheckoutException&) {
        return texts(checkoutDetail);
    } catch (const InvalidSalesAuthoriserException&) {
        return texts(authoriserDetail);
    } catch (const SalesConfigurationException&) {
        return texts(configurationDetail);
    } catch (const std::exception& other) {
        return typeName(other) + QStringLiteral(": ") + QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

template <typename Failure>
const Failure* as(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        // The exception object lives as long as the exception_ptr that holds it.
        return &failure;
    } catch (...) {
        return nullptr;
    }
}

} // namespace

QString returnErrorMessage(const AppLocalizations& localizations, const std::exception_ptr& error,
                           const QString& originalInvoiceNo, ReturnFailureStage stage, const QString& transactionUuid)
{
    const Texts texts(localizations);
    const QString lastLine = texts(originalAndTransactionText).arg(originalInvoiceNo, transactionUuid);
    if (!error) return stageLabel(texts, stage);

    if (const auto* unknown = as<OnlineReturnOutcomeUnknownException>(error)) {
        return QStringList{texts(outcomeUnknownText), texts(returnInvoiceText).arg(unknown->returnInvoiceNo()),
                           failureDetail(texts, unknown->cause()), lastLine}
            .join(QLatin1Char('\n'));
    }

    const auto* persistence = as<OnlineReturnPersistenceException>(error);
    const auto* operation = as<ReturnOperationException>(error);
    std::exception_ptr cause = error;
    if (persistence) {
        stage = persistence->stage();
        cause = persistence->cause();
    } else if (operation) {
        stage = operation->stage();
        cause = operation->cause();
    }
    if (!persistence && cause && as<OnlineReturnUnavailableException>(cause)) return texts(offlineText);

    const QString label = stageLabel(texts, stage);
    const QString detail = failureDetail(texts, cause);
    QStringList lines;
    if (persistence) {
        lines.append(texts(acceptedButFailedText).arg(persistence->result().invoiceNo, label, detail));
    } else {
        lines.append(texts(stageFailedText).arg(label, detail));
    }
    if (operation && operation->returnInvoiceNo()) {
        lines.append(texts(returnInvoiceText).arg(*operation->returnInvoiceNo()));
    }
    lines.append(lastLine);
    return lines.join(QLatin1Char('\n'));
}

} // namespace valtora
