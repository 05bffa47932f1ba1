/*
 * Brings cached invoices and credit notes up to the ERP's balances after a debtor payment, and
 * compares the cached payment rows with the receipt. refreshAfterPayment passes synchronisation
 * the numbers to download together with an action, afterRefresh, which runs the balance,
 * verification and credit note phases in that order. Server balances are read before a transaction
 * opens, so no transaction here spans an await. Because the phases do not share a transaction, a
 * failed verification leaves the invoice balances written before it in place and stops the credit
 * note phase from starting.
 */
#include "features/transactions/data/sync_debtor_payment_refresh.h"

#include "core/database/sqlite.h"
#include "features/sync/domain/till_sync.h"
#include "features/transactions/data/http_debtor_payment_gateway.h"
#include "features/transactions/data/transaction_row_values.h"
#include "money/data/http_credit_note_service.h"
#include "money/domain/credit_note_exceptions.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace valtora {

using transactionvalues::bindableOf;
using transactionvalues::integerOf;
using transactionvalues::textOf;

namespace {

const char* const missingNumber = "The selected invoice is missing its business number.";

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A blank number is an error, not a skipped allocation. refreshAfterPayment reaches this through
// invoiceNumbers, so it fails before any download is requested.
QString allocationNumber(const DebtorAllocation& allocation)
{
    const QString number = allocation.invoiceNo.trimmed();
    if (number.isEmpty()) throw DebtorPaymentRefreshError(missingNumber);
    return number;
}

// The current time in UTC with milliseconds. Each write phase takes it once, so the rows it
// updates share one last_synced_at.
std::string nowIso()
{
    return utf8(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
}

// A credit note tendered: the pay type code CN or CNT, or one that speaks of a credit note.
bool isCreditNoteTender(const QString& payType)
{
    const QString code = payType.trimmed().toLower();
    // Both words are needed in a longer code: "Credit Note" counts as a tender of this kind,
    // "Credit Card" does not.
    return code == QLatin1String("cn") || code == QLatin1String("cnt") ||
           (code.contains(QLatin1String("credit")) && code.contains(QLatin1String("note")));
}

// The amount of a payment row as the exact decimal of its text; an unreadable amount counts as
// nothing, so that the sum falls short rather than passing.
Decimal amountOf(const sqlite::Value& value)
{
    // The type test keeps this branch to cells stored as integers; other cells go through their
    // text, so a fraction is not dropped here.
    if (const auto integer = value.toInt64(); integer && value.type() == sqlite::Value::Type::integer)
        return Decimal::fromInt(*integer);
    if (const auto text = value.toText()) return Decimal::parseLenient(*text).value_or(Decimal());
    return Decimal();
}

} // namespace

SyncDebtorPaymentRefresh::SyncDebtorPaymentRefresh(sqlite::Connection& connection, TillSync& sync,
                                                   HttpCreditNoteService& creditNotes,
                                                   HttpDebtorPaymentGateway& gateway)
    : connection_(connection), sync_(sync), creditNotes_(creditNotes), gateway_(gateway)
{
}

QStringList SyncDebtorPaymentRefresh::invoiceNumbers(const DebtorPaymentCommand& command,
                                                     const DebtorPaymentReceipt& receipt)
{
    QList<qint64> ids;
    QHash<qint64, QString> byId;
    for (const DebtorPaymentReceiptLine& line : receipt.payments) {
        for (const DebtorPaymentReceiptAllocation& allocation : line.allocations) {
            // ids fixes an invoice's place at its first appearance, while the insert below
            // overwrites its number. If header 7 comes first as A1 and later as A2, the result has
            // A2 in the first place.
            if (!byId.contains(allocation.invoiceHeaderId)) ids.append(allocation.invoiceHeaderId);
            byId.insert(allocation.invoiceHeaderId, allocation.invoiceNo);
        }
    }
    QStringList numbers;
    for (const qint64 id : ids) {
        // Two header ids can carry the same number, so the numbers are checked for repeats as well
        // as the ids.
        if (!numbers.contains(byId.value(id))) numbers.append(byId.value(id));
    }
    // The command adds what the receipt did not list: a receipt with A1 and a command with A1 and
    // A2 give A1, A2.
    for (const DebtorAllocation& allocation : command.allocations) {
        const QString number = allocationNumber(allocation);
        if (!numbers.contains(number)) numbers.append(number);
    }
    return numbers;
}

// The action's lambda is not a coroutine itself. It passes its copies to afterRefresh, whose
// by-value parameters live in that coroutine's own frame and so outlast the lambda. It also
// captures this, so the object has to stay alive until the refresh has finished.
QCoro::Task<void> SyncDebtorPaymentRefresh::refreshAfterPayment(DebtorPaymentCommand command,
                                                                DebtorPaymentReceipt receipt)
{
    std::vector<std::string> numbers;
    for (const QString& number : invoiceNumbers(command, receipt))
        numbers.push_back(utf8(number));
    const SyncTerminal terminal{command.terminal.branchId, command.terminal.id};
    // The action hands its values to a coroutine of its own: nothing is captured by a coroutine.
    co_await sync_.refreshDebtorInvoices(
        terminal, SyncDebtorRefresh{.invoiceNumbers = std::move(numbers),
                                    .customerIds = {command.customerId},
                                    .afterRefresh = [this, command, receipt]() { return afterRefresh(command, receipt); },
                                    .refreshTerminalSnapshot = false});
}

QCoro::Task<void> SyncDebtorPaymentRefresh::afterRefresh(DebtorPaymentCommand command, DebtorPaymentReceipt receipt)
{
    // The balances come first because verifyPayments takes from them which invoices must be in the
    // history. Credit notes come last, so a receipt that does not add up throws before any of
    // their balances is requested.
    const QList<DebtorInvoiceBalance> balances = co_await refreshInvoiceBalances(command);
    verifyPayments(command, receipt, balances);
    co_await refreshCreditNotes(receipt);
}

// Reads and checks the balances of all allocations first, then writes them together. A wrong
// answer for the last invoice therefore stops the method before the first header is changed.
QCoro::Task<QList<DebtorInvoiceBalance>> SyncDebtorPaymentRefresh::refreshInvoiceBalances(DebtorPaymentCommand command)
{
    QList<DebtorInvoiceBalance> balances;
    for (const DebtorAllocation& allocation : command.allocations) {
        const QString number = allocationNumber(allocation);
        const DebtorInvoiceBalance balance = co_await gateway_.readInvoiceBalance(number);
        // Numbers are compared without regard to case or outer blanks. The branch is compared only
        // when the allocation names one. A zero balance is accepted, a negative one is not.
        if (balance.invoiceNo.trimmed().toUpper() != number.toUpper() || balance.customerId != command.customerId ||
            (allocation.branchId && balance.branchId != *allocation.branchId) || balance.balance.signum() < 0)
            throw DebtorPaymentRefreshError("The refreshed invoice has a different identity.");
        balances.append(balance);
    }

    const std::string syncedAt = nowIso();
    // An immediate transaction takes SQLite's write lock at its start, so no other connection can
    // change a header between its check and its update.
    connection_.immediateTransaction([&] {
        for (const DebtorInvoiceBalance& balance : balances) {
            const auto headers = connection_.query(
                "SELECT customer_id, branch_id, sync_status FROM invoice_header WHERE invoice_no = ?1",
                {utf8(balance.invoiceNo)});
            // An invoice that is not cached is passed over here. verifyPayments decides afterwards
            // whether its absence is an error, which depends on the branch.
            if (headers.empty()) continue;
            const sqlite::Row& header = headers.front();
            // The number must lead to one synced header of the same customer and branch. The
            // update repeats the SYNCED condition, so it cannot touch a header in another state.
            if (headers.size() > 1 || textOf(header["sync_status"]) != QLatin1String("SYNCED") ||
                integerOf(header["customer_id"]) != balance.customerId ||
                integerOf(header["branch_id"]) != balance.branchId)
                throw DebtorPaymentRefreshError("The cached invoice cannot accept the server balance.");
            connection_.execute("UPDATE invoice_header SET balance = ?1, paid = ?2, last_modified_source = 'SERVER', "
                                "last_synced_at = ?3 WHERE invoice_no = ?4 AND sync_status = 'SYNCED'",
                                {bindableOf(balance.balance), balance.paid ? 1 : 0, syncedAt, utf8(balance.invoiceNo)});
        }
    });
    co_return balances;
}

void SyncDebtorPaymentRefresh::verifyPayments(const DebtorPaymentCommand& command, const DebtorPaymentReceipt& receipt,
                                              const QList<DebtorInvoiceBalance>& balances)
{
    const qint64 branchId = command.terminal.branchId;
    QStringList numbers;
    QSet<QString> expected;
    for (const DebtorInvoiceBalance& balance : balances) {
        // Only invoices of the terminal's own branch are required in its history. Those of other
        // branches do not enter expected, though the receipt may still add them to numbers below.
        if (balance.branchId != branchId || numbers.contains(balance.invoiceNo)) continue;
        numbers.append(balance.invoiceNo);
        expected.insert(balance.invoiceNo);
    }
    QHash<QString, Decimal> allocated;
    for (const DebtorPaymentReceiptLine& line : receipt.payments) {
        for (const DebtorPaymentReceiptAllocation& allocation : line.allocations) {
            // Several payment lines can pay one invoice, so their shares are added up: 30 in cash
            // and 20 by card on A1 give 50 for A1.
            allocated.insert(allocation.invoiceNo, allocated.value(allocation.invoiceNo) + allocation.allocatedAmount);
            if (!numbers.contains(allocation.invoiceNo)) numbers.append(allocation.invoiceNo);
        }
    }

    // The ERP's rows of the payment are found by its number. A receipt that came without one was
    // recorded under a number of the terminal's making, which the ERP's rows never carry: the
    // history download takes its mirror rows over by their values, and those keep the payment's
    // transaction UUID, so the ERP's number is read from them. Until then the terminal's number
    // finds the mirror rows themselves, and the check says the receipt has not finished refreshing.
    std::string paymentNumber = utf8(receipt.number());
    if (!receipt.paymentNumber) {
        // json_extract raises an error on malformed JSON, so the CASE tests json_valid first and
        // yields NULL instead. IS NOT 1 keeps rows without the mirror flag, where the extract is
        // NULL; a plain <> would drop them.
        const auto taken = connection_.query(
            "SELECT invoice_payment_no FROM invoice_payment WHERE deleted_at IS NULL "
            "AND (CASE WHEN json_valid(jparams) THEN json_extract(jparams, '$.transactionUuid') END) = ?1 "
            "AND (CASE WHEN json_valid(jparams) THEN json_extract(jparams, '$.debtorReceiptMirror') END) IS NOT 1 "
            "LIMIT 1",
            {utf8(command.transactionUuid.trimmed())});
        if (!taken.empty()) paymentNumber = utf8(textOf(taken.front()["invoice_payment_no"]));
    }
    const std::string paymentRows = "SELECT amount, sync_status, jparams FROM invoice_payment WHERE invoice_no = ?1 "
                                    "AND invoice_payment_no = ?2 AND deleted_at IS NULL";

    for (const QString& number : numbers) {
        std::vector<sqlite::Row> headers;
        for (sqlite::Row& row : connection_.query(
                 "SELECT branch_id, sync_status FROM invoice_header WHERE invoice_no = ?1", {utf8(number)})) {
            // The query goes by number alone, so rows of other branches are filtered out before
            // the headers are counted.
            if (integerOf(row["branch_id"]) == branchId) headers.push_back(std::move(row));
        }
        if (headers.empty()) {
            // A missing header is an error for an invoice whose balance named this branch. One
            // known only from the receipt is passed over without a check of its amounts.
            if (expected.contains(number))
                throw DebtorPaymentRefreshError("A selected invoice is missing from the refreshed history.");
            continue;
        }
        if (headers.size() > 1 || textOf(headers.front()["sync_status"]) != QLatin1String("SYNCED"))
            throw DebtorPaymentRefreshError("The paid invoice has not finished refreshing.");
        // An invoice the receipt allocated nothing to needs just its synced header; there is no
        // amount to compare.
        if (!allocated.contains(number)) continue;

        // Starts at zero, so an invoice without any payment rows fails the comparison below unless
        // its allocation also rounds to zero.
        Decimal sum;
        for (const sqlite::Row& row : connection_.query(paymentRows, {utf8(number), paymentNumber})) {
            const QString metadataText = textOf(row["jparams"]);
            bool mirror = false;
            if (!metadataText.isEmpty()) {
                // parse throws on malformed text, which ends the check rather than counting a row
                // whose origin cannot be told.
                const auto metadata = nlohmann::ordered_json::parse(utf8(metadataText));
                const auto found = metadata.is_object() ? metadata.find("debtorReceiptMirror") : metadata.end();
                // Only a JSON true marks a mirror row. A missing key, a number or the text "true"
                // leaves the row counted as the ERP's.
                mirror = metadata.is_object() && found != metadata.end() && found->is_boolean() && found->get<bool>();
            }
            // One mirror or unsynced row is enough to fail, even if the amounts would add up.
            if (textOf(row["sync_status"]) != QLatin1String("SYNCED") || mirror)
                throw DebtorPaymentRefreshError("The posted receipt has not finished refreshing.");
            sum = sum + amountOf(row["amount"]);
        }
        // Both sides are rounded after summing, not row by row: a sum of 10.005 becomes 10.01 and
        // equals an allocation of 10.01. The test works both ways, so a surplus fails like a
        // shortfall.
        if (sum.roundedHalfAwayFromZero(2) != allocated.value(number).roundedHalfAwayFromZero(2))
            throw DebtorPaymentRefreshError("The refreshed receipt is missing payment allocations.");
    }
}

QCoro::Task<void> SyncDebtorPaymentRefresh::refreshCreditNotes(DebtorPaymentReceipt receipt)
{
    QStringList references;
    for (const DebtorPaymentReceiptLine& line : receipt.payments) {
        if (!isCreditNoteTender(line.payType)) continue;
        const QString reference = line.reference.trimmed();
        // A blank reference is kept in the list on purpose of the check below, which then throws
        // instead of letting a credit note tender pass unrefreshed.
        if (!references.contains(reference)) references.append(reference);
    }
    // Without a credit note tender there is no server request and no transaction.
    if (references.isEmpty()) co_return;

    QList<ValidatedCreditNote> notes;
    for (const QString& reference : references) {
        if (reference.isEmpty()) throw InvalidCreditNoteException();
        const ValidatedCreditNote note = co_await creditNotes_.readBalance(reference);
        // The answer must be for the note asked about and not negative. Nothing has been written
        // at this point, so a bad answer for one note leaves the others unchanged too.
        if (note.number.trimmed().toUpper() != reference.toUpper() || note.balance.signum() < 0)
            throw InvalidCreditNoteException();
        notes.append(note);
    }

    const std::string syncedAt = nowIso();
    connection_.immediateTransaction([&] {
        for (const ValidatedCreditNote& note : notes) {
            // Put into the same form as upper(trim(...)) in the SQL, so a cached " cn12 " is found
            // for CN12.
            const std::string number = utf8(note.number.trimmed().toUpper());
            const auto rows = connection_.query(
                "SELECT sync_status FROM credit_note WHERE upper(trim(cred_note_number)) = ?1", {number});
            // A note that is not cached has no row to correct and is not an error, unlike a
            // missing invoice of the terminal's branch.
            if (rows.empty()) continue;
            // A row with another status is refused, since the server's balance would overwrite a
            // note whose local changes are not yet sent.
            if (rows.size() > 1 || textOf(rows.front()["sync_status"]) != QLatin1String("SYNCED"))
                throw DebtorPaymentRefreshError("The credit note has local work awaiting sync.");
            connection_.execute("UPDATE credit_note SET balance = ?1, used = ?2, last_modified_source = 'SERVER', "
                                "last_synced_at = ?3, sync_error = NULL "
                                "WHERE upper(trim(cred_note_number)) = ?4 AND sync_status = 'SYNCED'",
                                {bindableOf(note.balance), note.used ? 1 : 0, syncedAt, number});
        }
    });
}

} // namespace valtora
