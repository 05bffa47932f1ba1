/*
 * Turns an exception of a sale operation into a LocalSalesFailure, and that value into either a
 * fixed name or a translated sentence for the cashier. failureOf takes the first step by
 * rethrowing the exception and matching its type; toText and localSalesFailureMessage take the
 * second by using the enum's numeric value as an index into a table. Both tables therefore follow
 * the declaration order of the enum, entry for entry: a value added, moved or removed there needs
 * the same change in both, or a failure gets another one's name or sentence. The functions keep no
 * state between calls.
 */
#include "features/sales/application/local_sales_failure.h"

#include "money/domain/card_terminal_exception.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/sales/domain/online_customer_creation.h"

#include <QCoreApplication>

namespace valtora {

// Looks the name up by the enum's numeric value, so `failure` must be one of the declared values.
// The result does not depend on the application's language.
QString toText(LocalSalesFailure failure)
{
    // In the enum's order: configuration is 0 and takes the first name, database is 27 and takes
    // the twenty-eighth. The entries are plain strings, so the compiler does not notice when the
    // two lists drift apart.
    static const char* const names[] = {"configuration",
                                        "productNotFound",
                                        "productNotAllocated",
                                        "productObsolete",
                                        "rfidUnavailable",
                                        "rfidAlreadyScanned",
                                        "invalidMeasurement",
                                        "invalidQuantity",
                                        "invalidAuthoriser",
                                        "salespersonRequired",
                                        "invalidSalesperson",
                                        "salespersonDiscountExceeded",
                                        "laybyNotAllowed",
                                        "debtorNotAllowed",
                                        "insufficientDebtorCredit",
                                        "invalidCheckout",
                                        "billOfEntryRequired",
                                        "customerRequiresOnline",
                                        "customerCreationFailed",
                                        "customerLookupFailed",
                                        "customerSyncPending",
                                        "offlineCreditNote",
                                        "invalidCreditNote",
                                        "cardTerminal",
                                        "invalidCardReference",
                                        "cashOverTenderLimit",
                                        "printing",
                                        "database",
                                        "cardPaymentHeld",
                                        "cardPaymentOnDebtorOrQuotation",
                                        "withdrawnCardPayment",
                                        "unfinishedSaleLost",
                                        "cardMoneyUnaccounted"};
    // For printing, whose value is 26, this gives "LocalSalesFailure.printing".
    return QStringLiteral("LocalSalesFailure.") + QLatin1String(names[static_cast<int>(failure)]);
}

// `error` must hold an exception, because rethrowing a null pointer is undefined.
// customerLookupFailed and the five values declared after database never come out of here: code
// that detects those situations has to choose the value itself.
LocalSalesFailure failureOf(const std::exception_ptr& error)
{
    // An exception_ptr does not show the type it holds, so the exception is thrown again and
    // sorted by the handlers. They are tried from top to bottom and the first match wins: a
    // handler for a derived exception has to stand above one for its base, and a new one has to
    // stand above the final catch-all.
    try {
        std::rethrow_exception(error);
    } catch (const SalesConfigurationException&) {
        return LocalSalesFailure::configuration;
    } catch (const ProductNotFoundException&) {
        return LocalSalesFailure::productNotFound;
    } catch (const ProductNotAllocatedException&) {
        return LocalSalesFailure::productNotAllocated;
    } catch (const ProductObsoleteException&) {
        return LocalSalesFailure::productObsolete;
    } catch (const RfidTagQuantityException&) {
        // Shares the general checkout failure with InvalidCheckoutException, not invalidQuantity,
        // although the sentence of invalidQuantity also speaks of RFID items.
        return LocalSalesFailure::invalidCheckout;
    } catch (const RfidTagNotSaleableException&) {
        return LocalSalesFailure::rfidUnavailable;
    } catch (const RfidTagAlreadyScannedException&) {
        return LocalSalesFailure::rfidAlreadyScanned;
    } catch (const InvalidMeasurementException&) {
        return LocalSalesFailure::invalidMeasurement;
    } catch (const InvalidQuantityException&) {
        return LocalSalesFailure::invalidQuantity;
    } catch (const InvalidSalesAuthoriserException&) {
        // One value for a wrong code and for a code without the required POS function; the
        // cashier's sentence names both possibilities and does not tell which applied.
        return LocalSalesFailure::invalidAuthoriser;
    } catch (const SalespersonRequiredException&) {
        return LocalSalesFailure::salespersonRequired;
    } catch (const InvalidSalespersonException&) {
        return LocalSalesFailure::invalidSalesperson;
    } catch (const SalespersonDiscountExceededException&) {
        return LocalSalesFailure::salespersonDiscountExceeded;
    } catch (const LaybyNotAllowedException&) {
        return LocalSalesFailure::laybyNotAllowed;
    } catch (const DebtorSaleNotAllowedException&) {
        return LocalSalesFailure::debtorNotAllowed;
    } catch (const InsufficientDebtorCreditException&) {
        return LocalSalesFailure::insufficientDebtorCredit;
    } catch (const InvalidCheckoutException&) {
        return LocalSalesFailure::invalidCheckout;
    } catch (const BillOfEntryRequiredException&) {
        return LocalSalesFailure::billOfEntryRequired;
    } catch (const OnlineCustomerCreationException& e) {
        // Only `unavailable` sends the cashier to restore the connection. Any other reason the
        // exception carries, including one added to its enum later, becomes
        // customerCreationFailed, which asks to check the details and retry.
        return e.failure() == OnlineCustomerCreationFailure::unavailable ? LocalSalesFailure::customerRequiresOnline
                                                                         : LocalSalesFailure::customerCreationFailed;
    } catch (const CustomerCreationRefreshException&) {
        // Kept apart from a failed creation because the customer already exists in the ERP: what
        // has to be repeated is the sync to this terminal, not the creation.
        return LocalSalesFailure::customerSyncPending;
    } catch (const CreditNoteUnavailableException&) {
        // Says that the note could not be used for now, not that it is bad; a note that is itself
        // refused becomes invalidCreditNote.
        return LocalSalesFailure::offlineCreditNote;
    } catch (const InvalidCreditNoteException&) {
        return LocalSalesFailure::invalidCreditNote;
    } catch (const CardTerminalException&) {
        // The sentence for this value says that no sale was posted, so the exception suits only
        // steps that come before the sale is recorded. Details it carries are not passed on.
        return LocalSalesFailure::cardTerminal;
    } catch (const InvalidManualCardReferenceException&) {
        return LocalSalesFailure::invalidCardReference;
    } catch (const CashOverTenderLimitException&) {
        return LocalSalesFailure::cashOverTenderLimit;
    } catch (const ReceiptPrintingException&) {
        // The sentence for this value tells the cashier that the transaction is safe, so the
        // exception must mean that only the printing failed, after the sale was recorded.
        return LocalSalesFailure::printing;
    } catch (...) {
        // Takes whatever is not named above, even something not derived from std::exception, so no
        // exception leaves this function. The original error text is lost at this point; a caller
        // that wants it must log it separately.
        return LocalSalesFailure::database;
    }
}

// Translates on every call instead of once, so the sentence follows the translators installed at
// that moment.
QString localSalesFailureMessage(LocalSalesFailure failure)
{
    // QT_TRANSLATE_NOOP only marks a literal for the translation tools and leaves it in English
    // here; the translation happens at the end of the function. The English text is also the
    // lookup key, so rewording a sentence detaches it from its existing translations. Amounts such
    // as the R 200.00 of the cash limit are part of the text and do not follow the check that
    // enforces them.
    static const char* const texts[] = {
        QT_TRANSLATE_NOOP("LocalSalesFailure", "This terminal is missing required sales or currency configuration."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "No local product matches that scanned code."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "That product is not allocated to this branch and cannot be sold here."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "That product is obsolete and cannot be sold."),
        QT_TRANSLATE_NOOP("LocalSalesFailure",
                          "The RFID tag is unavailable, already used, or belongs to another branch."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "That RFID tag is already in this sale and cannot be scanned twice."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "Enter valid positive measurement values."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "Enter a valid quantity. RFID items must remain quantity one."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "The code is invalid or is not linked to the required POS function."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "Select a valid salesperson before completing the transaction."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "No enabled salesperson with that login name exists at this branch."),
        QT_TRANSLATE_NOOP("LocalSalesFailure",
                          "The discount exceeds the authorising employee's allowed discount percentage."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "Lay-by is unavailable on this terminal or no customer is selected."),
        QT_TRANSLATE_NOOP("LocalSalesFailure",
                          "Debtor sales are unavailable or the selected customer is not a debtor."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "The sale exceeds the debtor's available credit."),
        QT_TRANSLATE_NOOP("LocalSalesFailure",
                          "Check the cart and payments. The transaction is incomplete or invalid."),
        QT_TRANSLATE_NOOP("LocalSalesFailure",
                          "Every duty-free item requires a bill of entry reference and line. Scan a barcode or RFID "
                          "tag with both details before proceeding."),
        QT_TRANSLATE_NOOP("LocalSalesFailure",
                          "Connect to the ERP to create a customer. Customers cannot be created offline."),
        QT_TRANSLATE_NOOP("LocalSalesFailure",
                          "The ERP could not confirm customer creation. Check the details and retry."),
        QT_TRANSLATE_NOOP("LocalSalesFailure",
                          "Could not load the customer from the ERP. Check the connection and try again."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "The customer was created in the ERP. Retry customer sync to make it "
                                               "available on this terminal."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "Credit note payment is unavailable. Please try again."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "The credit note is invalid, used, or has insufficient balance."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "The card terminal did not approve the payment. No sale was posted."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "Manual card payment requires exactly four numeric digits."),
        QT_TRANSLATE_NOOP("LocalSalesFailure",
                          "Cash tender may not exceed the remaining balance by more than R 200.00."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "The transaction is safe, but the receipt could not be printed. Check "
                                               "the configured slip printer."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "The local sales operation could not be completed."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "The card terminal approved a payment on this sale. Remove that card "
                                               "payment first: it is refunded on the card terminal."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "A debtor sale or a quotation carries no payments, and the card "
                                               "terminal approved a payment on this sale. Remove that card payment "
                                               "first: it is refunded on the card terminal."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "The pay type of a card payment on this sale is no longer offered. "
                                               "Remove that card payment: it is refunded on the card terminal."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "The sale that was in progress could not be recovered. Start it "
                                               "again, and check any card payment taken for it on the card "
                                               "terminal."),
        QT_TRANSLATE_NOOP("LocalSalesFailure", "Card money of this sale is not accounted for yet. Follow the notice "
                                               "beside the sale total before the sale is completed or left."),
    };
    // Held as a signed number so that the range check below can also turn away a negative value.
    const int index = static_cast<int>(failure);
    // Counted from the table itself, so the range check follows when sentences are added.
    const int count = static_cast<int>(sizeof(texts) / sizeof(texts[0]));
    // A value outside the table gets the general sentence of database. With 33 sentences the last
    // valid index is 32: cashOverTenderLimit, 25, reads its own entry, while 33 or -1 would read
    // entry 27.
    const char* text =
        index >= 0 && index < count ? texts[index] : texts[static_cast<int>(LocalSalesFailure::database)];
    // The context has to be the same string as in the QT_TRANSLATE_NOOP marks, or the lookup finds
    // no translation and returns the English text.
    return QCoreApplication::translate("LocalSalesFailure", text);
}

} // namespace valtora
