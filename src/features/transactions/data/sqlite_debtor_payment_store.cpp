/*
 * Records a debtor payment that the ERP has posted in the terminal's database, as rows that
 * already count as synchronised. The receipt is first checked against the command without touching
 * the database. One transaction then looks for an earlier recording, inserts a row per allocation,
 * and finally copies the reported balances to the invoice headers and the debtor. A mismatch
 * throws InvalidDebtorPaymentException, which inside the transaction also undoes the rows inserted
 * so far. Balances are taken from the receipt, not calculated here.
 */
#include "features/transactions/data/sqlite_debtor_payment_store.h"

#include "core/database/sqlite.h"
#include "features/transactions/data/transaction_row_values.h"
#include "features/transactions/domain/debtor_payment_failures.h"

#include <QHash>
#include <QList>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace valtora {

using transactionvalues::bindableOf;
using transactionvalues::integerOf;
using transactionvalues::textOf;

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// An instant as the operational rows keep it: UTC, ISO-8601 with milliseconds.
std::string isoUtc(const QDateTime& at)
{
    return utf8(at.toUTC().toString(Qt::ISODateWithMs));
}

void requireBelongsToCommand(const DebtorPaymentCommand& command, const DebtorPaymentReceipt& receipt)
{
    // Blanks around the shift number do not count as a difference, so "S1 " matches "S1". The rows
    // are written from receipt values, so a receipt for another customer, shift or terminal must
    // stop here.
    if (receipt.customerId != command.customerId || receipt.shiftNo.trimmed() != command.shift.shiftNo.trimmed() ||
        receipt.terminalNo != command.terminal.terminalNo)
        throw InvalidDebtorPaymentException();
}

// Every line is allocated, only to the selected invoices, and its allocations add up to it to the
// cent.
void requireLinesAllocated(const DebtorPaymentCommand& command, const DebtorPaymentReceipt& receipt)
{
    for (const DebtorPaymentReceiptLine& line : receipt.payments) {
        // Rows are written per allocation, so a line without any would be missing from the record
        // unnoticed.
        if (line.allocations.isEmpty()) throw InvalidDebtorPaymentException();
        // The sum is kept exact and rounded only for the comparison. Parts of 33.333, 33.333 and
        // 33.334 add up to 100.00, whereas rounding each part first would give 99.99 and refuse a
        // correct line.
        Decimal allocated;
        for (const DebtorPaymentReceiptAllocation& allocation : line.allocations) {
            const bool selected = std::any_of(
                command.allocations.cbegin(), command.allocations.cend(),
                [&](const DebtorAllocation& chosen) { return chosen.invoiceHeaderId == allocation.invoiceHeaderId; });
            if (!selected) throw InvalidDebtorPaymentException();
            allocated = allocated + allocation.allocatedAmount;
        }
        if (allocated.roundedHalfAwayFromZero(2) != line.amount.roundedHalfAwayFromZero(2))
            throw InvalidDebtorPaymentException();
    }
}

// A header or the debtor is changed only when nothing changed or synchronised it after the payment
// was posted (a NULL time counts as the earliest).
constexpr const char* notNewerThanPosting = "sync_status = 'SYNCED' "
                                            "AND COALESCE(julianday(updated_at), 0) <= julianday(?7) "
                                            "AND COALESCE(julianday(last_synced_at), 0) <= julianday(?7)";

} // namespace

QString SqliteDebtorPaymentStore::mirrorGuid(const QString& paymentNumber, int line, int allocation)
{
    // Line and allocation are positions in the receipt, counted from 0: for payment R7 the first
    // allocation of the second line gives "debtor-receipt:R7:1:0". The same receipt therefore
    // yields the same GUIDs, as long as its order is kept.
    return QStringLiteral("debtor-receipt:%1:%2:%3").arg(paymentNumber).arg(line).arg(allocation);
}

QCoro::Task<void> SqliteDebtorPaymentStore::recordPostedPayment(DebtorPaymentCommand command,
                                                                DebtorPaymentReceipt receipt)
{
    // Nothing is awaited here, so the work runs without suspension and an exception reaches the
    // caller through the awaited task.
    recordNow(command, receipt, QDateTime::currentDateTimeUtc());
    co_return;
}

void SqliteDebtorPaymentStore::recordNow(const DebtorPaymentCommand& command, const DebtorPaymentReceipt& receipt,
                                         const QDateTime& now)
{
    requireBelongsToCommand(command, receipt);
    const QString number = receipt.number();
    requireLinesAllocated(command, receipt);

    const std::string recordedAt = isoUtc(now);
    // The two times have different roles. The posting time fills date, created_at and updated_at
    // and is the limit in notNewerThanPosting; the recording time fills only last_synced_at.
    const std::string postedAt = isoUtc(receipt.postedAt);
    const long long customerId = command.customerId;

    // The text is built once and stored in each inserted row, so a single row is enough to get the
    // whole receipt back.
    nlohmann::ordered_json metadata = nlohmann::ordered_json::object();
    metadata["debtorReceiptMirror"] = true;
    metadata["debtorPaymentReceipt"] = receipt.toJson();
    metadata["transactionUuid"] = utf8(command.transactionUuid.trimmed());
    const std::string jparams = metadata.dump();

    // The search for an earlier recording and the inserts share one write transaction, so two
    // recordings of the same payment cannot both find nothing and both insert.
    connection_.immediateTransaction([&] {
        const auto recorded = connection_.query(
            "SELECT customer_id FROM invoice_payment WHERE invoice_payment_no = ?1 AND debtor_payment = 1",
            {utf8(number)});
        if (!recorded.empty()) {
            for (const sqlite::Row& row : recorded) {
                // The same number under another customer is a conflict, not a repeat, and is
                // refused.
                if (integerOf(row["customer_id"]) != customerId) throw InvalidDebtorPaymentException();
            }
            return; // recorded before: nothing more is written
        }

        // QHash keeps no order, so this list remembers the order in which the invoices first
        // appeared, for the updates below.
        QList<QString> balanceOrder;
        QHash<QString, Decimal> balances;
        auto insert = connection_.prepare(R"sql(
INSERT INTO invoice_payment (invoice_payment_no, referrence, amount, customer_id, invoice_no, pay_type, shift_no,
    branch_id, terminal, date, authoriser, curr_code_id, curr_qty, rate, guid_invoice_payment, pay_type_id,
    invoice_header_id, debtor_payment, jparams, created_at, updated_at, created_by, updated_by, sync_status,
    last_modified_source, last_synced_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, NULL, 1, ?17, ?10, ?10, ?18, ?18,
    'SYNCED', 'SERVER', ?19))sql");
        // Indexes are used because l and a become part of the GUID.
        for (int l = 0; l < receipt.payments.size(); ++l) {
            const DebtorPaymentReceiptLine& line = receipt.payments.at(l);
            for (int a = 0; a < line.allocations.size(); ++a) {
                const DebtorPaymentReceiptAllocation& allocation = line.allocations.at(a);
                const QString invoiceNo = allocation.invoiceNo.trimmed();
                // The trimmed number serves only this test; the queries and the row use the number
                // as received.
                if (invoiceNo.isEmpty() || allocation.allocatedAmount.signum() <= 0)
                    throw InvalidDebtorPaymentException();
                // An invoice the terminal does not hold passes, since the loop then has nothing to
                // check. One it does hold must belong to the debtor and have no local change
                // waiting.
                for (const sqlite::Row& header :
                     connection_.query("SELECT customer_id, sync_status FROM invoice_header WHERE invoice_no = ?1",
                                       {utf8(allocation.invoiceNo)})) {
                    if (integerOf(header["customer_id"]) != customerId || textOf(header["sync_status"]) != "SYNCED")
                        throw InvalidDebtorPaymentException();
                }
                if (allocation.remainingBalance) {
                    // When several lines pay one invoice, the last reported balance wins: 60 and
                    // then 20 leaves 20, and the header is updated once.
                    if (!balances.contains(allocation.invoiceNo)) balanceOrder.append(allocation.invoiceNo);
                    balances.insert(allocation.invoiceNo, *allocation.remainingBalance);
                }
                // The values follow ?1 to ?19 by position, so adding or moving one means
                // renumbering the statement.
                insert.execute({utf8(number), utf8(line.reference), bindableOf(allocation.allocatedAmount),
                                static_cast<long long>(receipt.customerId), utf8(allocation.invoiceNo),
                                utf8(line.payType), utf8(receipt.shiftNo),
                                static_cast<long long>(command.terminal.branchId),
                                static_cast<long long>(receipt.terminalNo), postedAt, utf8(receipt.authoriser),
                                static_cast<long long>(line.currCodeId), bindableOf(allocation.currencyQuantity),
                                bindableOf(line.rate), utf8(mirrorGuid(number, l, a)),
                                static_cast<long long>(line.payTypeId), jparams, utf8(receipt.createdBy), recordedAt});
            }
        }

        for (const QString& invoiceNo : balanceOrder) {
            const Decimal balance = balances.value(invoiceNo);
            // A balance of zero sets paid to 1, any other sets it to 0. If the header was changed
            // or synchronised after the posting, the condition matches no row and the newer
            // balance stays, without an error.
            connection_.execute(std::string("UPDATE invoice_header SET balance = ?1, paid = ?2, updated_at = ?7, "
                                            "updated_by = ?3, last_modified_source = 'SERVER', last_synced_at = ?4 "
                                            "WHERE invoice_no = ?5 AND customer_id = ?6 AND ") +
                                    notNewerThanPosting,
                                {bindableOf(balance), balance.isZero() ? 1 : 0, utf8(receipt.createdBy), recordedAt,
                                 utf8(invoiceNo), customerId, postedAt});
        }

        if (receipt.remainingBalance) {
            const auto debtor = connection_.query("SELECT sync_status FROM customer WHERE id = ?1", {customerId});
            // An unknown debtor is skipped, but one with unsynchronised changes throws, and the
            // payment rows are then not kept either.
            if (!debtor.empty()) {
                if (textOf(debtor.front()["sync_status"]) != "SYNCED") throw InvalidDebtorPaymentException();
                // This statement has no ?2 and ?5. The empty values hold their places, so that
                // customerId stays ?6 and postedAt stays ?7, the number the shared condition
                // refers to.
                connection_.execute(std::string("UPDATE customer SET balance = ?1, updated_at = ?7, updated_by = ?3, "
                                                "last_modified_source = 'SERVER', last_synced_at = ?4 "
                                                "WHERE id = ?6 AND ") +
                                        notNewerThanPosting,
                                    {bindableOf(*receipt.remainingBalance), sqlite::Value(), utf8(receipt.createdBy),
                                     recordedAt, sqlite::Value(), customerId, postedAt});
            }
        }
    });
}

} // namespace valtora
