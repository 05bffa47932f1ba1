/*
 * Turns a sale that posting has already priced and numbered into database rows, and fails the
 * posting where a stored row no longer allows it. Inserts go through a small column-and-value
 * builder whose statement also carries the upload stamp; tags, the debtor account and the
 * terminal's counters are changed by guarded updates that must hit exactly one row. The document
 * is the shared input: its timestamp, login name, number and counters are reused across the rows,
 * so these agree with each other. The lines of a quotation need the row id its header insert
 * returns, and the counters are advanced from the same start values that numbered the tenders.
 * Nothing here undoes rows already written when a later step throws; that rests on the caller's
 * transaction.
 */
#include "features/sales/data/sales_posting_rows.h"

#include "features/sales/data/sales_posting_document.h"
#include "features/sales/data/sales_row_values.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/sync/data/sync_outbox_stamp.h"
#include "till/terminal_document_number.h"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

namespace valtora {

namespace {

using namespace sales_row;

// One row to insert, column by column, so that a column and its value cannot drift apart.
class InsertRow {
public:
    // The table name goes into the statement unquoted, unlike the columns, so it has to be a fixed
    // name from the code and never input.
    explicit InsertRow(std::string table) : table_(std::move(table)) {}

    // Returns the row itself so that calls chain. A column set twice is not merged: it would
    // appear twice in the column list.
    InsertRow& set(const char* column, sqlite::Value value)
    {
        columns_.emplace_back(column);
        values_.push_back(std::move(value));
        return *this;
    }

    // The statement text; the same columns always give the same text, so it is prepared once.
    std::string sql() const
    {
        std::string sql = "INSERT INTO " + table_ + " (";
        for (const std::string& column : columns_)
            sql += sqlite::quoteIdentifier(column) + ", ";
        // The stamp columns come last in both lists, which is why each loop can end in a comma.
        // Their values stand in the text itself and values() holds nothing for them, so the number
        // of placeholders equals the number of set() calls.
        sql += syncstamp::insertColumns + ") VALUES (";
        for (std::size_t i = 0; i < columns_.size(); ++i)
            sql += "?, ";
        sql += syncstamp::insertValues + ")";
        return sql;
    }

    // In the order of the set() calls, which is the order of the placeholders in sql().
    const sqlite::Params& values() const { return values_; }

private:
    std::string table_;
    std::vector<std::string> columns_;
    sqlite::Params values_;
};

// An empty or null QString becomes empty text, not NULL. Where a column must tell "none" from
// "empty", callers pass sqlite::Value() or use trimmedOrNull.
sqlite::Value textValue(const QString& value)
{
    return sqlite::Value(value.toStdString());
}

// Absent or blank after trimming gives NULL.
sqlite::Value trimmedOrNull(const std::optional<QString>& value)
{
    if (!value || value->trimmed().isEmpty()) return sqlite::Value();
    return textValue(value->trimmed());
}

// Zero stays zero: callers pass 0 for a missing customer, tag or BOE line, and the column then
// holds 0 rather than NULL.
sqlite::Value id(qint64 value)
{
    return sqlite::Value(static_cast<long long>(value));
}

// The names on the header: the passenger's at a duty-free sale, else the customer's (as read,
// masked), else none.
std::pair<QString, QString> headerNames(const LocalCheckoutCommand& command)
{
    // The passenger wins even when a customer is chosen too. Such a header carries the passenger's
    // names beside the customer's id, email and cell, because those are read from the customer
    // separately.
    if (command.dutyFree) return {command.dutyFree->firstName.trimmed(), command.dutyFree->surname.trimmed()};
    if (command.customer) return {command.customer->firstName, command.customer->surname};
    return {QString(), QString()};
}

// The columns an invoice and a quotation header share.
void setCommonHeaderColumns(InsertRow& row, const SqliteLocalSalesRepository::PostingDocument& document)
{
    const LocalCheckoutCommand& command = document.command;
    const auto [firstName, surname] = headerNames(command);
    // The balance depends on the kind of sale: a layby of 500.00 with 100.00 tendered stores
    // 400.00, an invoice stores 0, and a debtor sale or quotation stores the full total. The
    // document's one timestamp serves as date, created_at and updated_at, so the three cannot
    // differ.
    row.set("shift_no", textValue(command.shift.shiftNo))
        .set("date", textValue(document.timestamp))
        .set("total_bt", number(document.totalExclusive))
        .set("customer_id", id(command.customer ? command.customer->id : 0))
        .set("vat", number(document.vat))
        .set("total_at", number(document.total))
        .set("terminal", id(document.configuration.terminalNo))
        .set("balance", number(document.headerBalance()))
        .set("discount", number(document.discount))
        .set("profit", number(document.profit))
        .set("lines", id(document.lines.size()))
        .set("total_cost", number(document.cost))
        .set("first_name", textValue(firstName))
        .set("surname", textValue(surname))
        .set("email", textValue(command.customer ? command.customer->email : QString()))
        .set("cell", textValue(command.customer ? command.customer->cell : QString()))
        .set("branch_id", id(command.registration.branchId))
        .set("void", 0)
        .set("employee_id", id(document.employeeId))
        .set("created_at", textValue(document.timestamp))
        .set("created_by", textValue(document.loginName))
        .set("updated_at", textValue(document.timestamp))
        .set("updated_by", textValue(document.loginName));
}

// The card particulars kept with a card tender, in a fixed key order.
std::string cardParameters(const LocalSalePayment& tender)
{
    // The ordered variant keeps keys as they are added; the plain nlohmann::json would sort them
    // by name.
    nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
    // This key is there for every card tender, as null when no capture mode is known, whereas the
    // keys below are left out altogether when the terminal gave no evidence.
    parameters["captureMode"] =
        tender.cardCaptureMode ? nlohmann::ordered_json(toText(*tender.cardCaptureMode).toStdString()) : nullptr;
    if (const auto& evidence = tender.cardEvidence) {
        parameters["transactionId"] = evidence->transactionId.toStdString();
        parameters["result"] = evidence->result.toStdString();
        parameters["isoResponseCode"] = evidence->isoResponseCode.toStdString();
        parameters["responseCode"] = evidence->responseCode.toStdString();
        parameters["displayText"] = evidence->displayText.toStdString();
        parameters["rrn"] = evidence->rrn.toStdString();
        parameters["uti"] = evidence->uti.toStdString();
        parameters["entryMode"] = evidence->entryMode.toStdString();
        parameters["rawResponse"] = evidence->rawResponse.toStdString();
    }
    // Terminal replies may hold bytes that are not UTF-8; they are kept replaced, not refused.
    return parameters.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The WHERE clause doubles as the check that the tag can still be sold: a tag that is disabled,
// sold or deleted matches nothing, and markTagsSold sees that in the number of changed rows. ?1 is
// the posting's timestamp, used for three dates and bound once.
const std::string soldTagSql = R"sql(
UPDATE rfid_tag
   SET enabled = 0, disabled = 1, disabled_reason = 'SOLD', date_disabled = ?1, sold_date = ?1, client_id = ?2,
       updated_at = ?1, updated_by = ?3, )sql" + syncstamp::pendingUpdate + R"sql(
 WHERE id = ?4 AND enabled = 1 AND disabled = 0 AND sold_date IS NULL AND deleted_at IS NULL
)sql";

// Read again from the table at posting time, because the customer carried in the command may be
// older than the stored balance and limit.
const std::string debtorAccountSql = R"sql(
SELECT type, cash_only, balance, credit_limit FROM customer WHERE id = ? AND deleted_at IS NULL LIMIT 1
)sql";

// Writes a finished balance instead of adding in SQL, so it is only correct while nothing else can
// change the row between debtorAccountSql and this update. The posting's write transaction
// provides that.
const std::string debtorChargeSql = R"sql(
UPDATE customer
   SET balance = ?1, updated_at = ?2, updated_by = ?3, )sql" + syncstamp::pendingUpdate + R"sql(
 WHERE id = ?4 AND deleted_at IS NULL
)sql";

// The counters are advanced on the same row they were read from: the terminal the `config` row
// names. A counter the document does not use keeps its stored value.
const std::string counterCondition = R"sql(
 WHERE id = ?4 AND branch_id = ?5 AND terminal_no = ?6 AND activated = 1 AND deleted_at IS NULL
   AND EXISTS (SELECT 1 FROM config cfg
                WHERE cfg.id = 1 AND cfg.branch_id = branch_terminal.branch_id
                  AND cfg.terminal_no = branch_terminal.terminal_no)
)sql";

// Shared tail of both SET lists; the WHERE clause follows it directly, so it must not end in a
// comma.
const std::string markTerminalRow = R"sql(
       updated_at = ?2, updated_by = ?3, )sql" + syncstamp::pendingUpdate + R"sql(
)sql";

// ?1 to ?6 mean the same in both counter statements, and the second counter takes ?7, so
// advanceCounters can fill one parameter list and append to it for invoices only. These strings
// are built in order of definition, so the two fragments have to stand above them.
const std::string invoiceCountersSql =
    "UPDATE branch_terminal SET next_invoice = ?1, next_payment = ?7," + markTerminalRow + counterCondition;
const std::string quotationCounterSql =
    "UPDATE branch_terminal SET next_quotation = ?1," + markTerminalRow + counterCondition;

} // namespace

// Writes the header of an invoice, layby or debtor sale; quotations have their own table and
// method. The row gets a GUID of its own, while transaction_uuid keeps the UUID of the sale.
void SalesPostingRows::insertInvoiceHeader(const PostingDocument& document)
{
    const LocalCheckoutCommand& command = document.command;
    const auto& dutyFree = command.dutyFree;
    // Takes a pointer to the member to read, so that each passenger column becomes NULL in the
    // same way when the sale is not duty-free.
    const auto passenger = [&](QString ReceiptDutyFreeDetails::*field) {
        return dutyFree ? textValue((*dutyFree).*field) : sqlite::Value();
    };
    const char* type = "INV";
    if (command.kind == LocalTransactionKind::layby) type = "LBY";
    if (command.kind == LocalTransactionKind::debtor) type = "DRS";

    InsertRow row("invoice_header");
    setCommonHeaderColumns(row, document);
    // Only a plain invoice counts as paid, and only a layby gets status "E"; a debtor sale is
    // unpaid with status "I". At a duty-free sale the passport is the passenger's and the address
    // stays NULL, even if tax details were entered. Otherwise both come from the tax details, with
    // blanks stored as NULL.
    row.set("invoice_no", textValue(document.number))
        .set("paid", command.kind == LocalTransactionKind::invoice ? 1 : 0)
        .set("type", type)
        .set("status", command.kind == LocalTransactionKind::layby ? "E" : "I")
        .set("change", number(document.plan.change))
        .set("guid_invoice_header", textValue(newUuid_()))
        .set("transaction_uuid", textValue(document.transactionUuid))
        .set("gender", passenger(&ReceiptDutyFreeDetails::gender))
        .set("seat", passenger(&ReceiptDutyFreeDetails::seat))
        .set("destination", passenger(&ReceiptDutyFreeDetails::destination))
        .set("air_class", passenger(&ReceiptDutyFreeDetails::passengerClass))
        .set("flight_no", passenger(&ReceiptDutyFreeDetails::flightNumber))
        .set("carrier", passenger(&ReceiptDutyFreeDetails::carrier))
        .set("passport", dutyFree ? textValue(dutyFree->passportNumber)
                                  : trimmedOrNull(command.taxDetails ? std::optional(command.taxDetails->passportNumber)
                                                                     : std::nullopt))
        .set("invoice_address",
             dutyFree || !command.taxDetails ? sqlite::Value() : trimmedOrNull(command.taxDetails->address))
        .set("authoriser", textValue(document.discountAuthorisers));
    // Columns that do not apply are set to NULL rather than left out, so every kind of invoice
    // produces the same text and shares one prepared statement.
    sql_.statement(row.sql()).execute(row.values());
}

qint64 SalesPostingRows::insertQuotationHeader(const PostingDocument& document)
{
    const LocalCheckoutCommand& command = document.command;
    // A duty-free quotation stores neither the passport nor the address of the tax details.
    const bool taxDetailsApply = !command.dutyFree && command.taxDetails;
    InsertRow row("quotation_header");
    setCommonHeaderColumns(row, document);
    row.set("quotation_no", textValue(document.number))
        .set("paid", 0)
        .set("authoriser", textValue(document.quotationAuthoriser))
        .set("type", "QTE")
        .set("status", "E")
        // A quotation's identity is the sale's own UUID: it is how a repeated posting finds it.
        .set("guid_quotation_header", textValue(document.transactionUuid))
        .set("passport", taxDetailsApply ? trimmedOrNull(command.taxDetails->passportNumber) : sqlite::Value())
        .set("quotation_address", taxDetailsApply ? trimmedOrNull(command.taxDetails->address) : sqlite::Value());
    sql_.statement(row.sql()).execute(row.values());
    // Has to be read straight after the header's insert: the next insert on this connection, such
    // as the first detail row, replaces the value.
    return sql_.connection().lastInsertRowId();
}

// Serves both kinds of document: a header id given means quotation tables and column names, none
// means the invoice ones. Passing none for a quotation would therefore write its lines as invoice
// details.
void SalesPostingRows::insertDetails(const PostingDocument& document, std::optional<qint64> quotationHeaderId)
{
    const LocalCheckoutCommand& command = document.command;
    const bool quotation = quotationHeaderId.has_value();
    // Counts from 1 in the order of the document's lines. It is stored as the line and also ends
    // the detail number: the second line of document N gets "N-2".
    int lineNo = 0;
    for (const PricedLine& line : document.lines) {
        ++lineNo;
        // A temporary barcode takes precedence over the tag's id, and a line with neither keeps
        // NULL. The tag's row id is still stored in rfidtag_id whichever of the two is used here.
        sqlite::Value serialNo;
        if (line.temporaryBarcode) {
            serialNo = textValue(*line.temporaryBarcode);
        } else if (line.rfidTag) {
            serialNo = textValue(line.rfidTag->tagId);
        }

        InsertRow row(quotation ? "quotation_detail" : "invoice_detail");
        // "cost" is the product's last cost as stored, while "total_cost" is the cost worked out
        // for the priced line. An absent BOE reference becomes NULL, but an absent BOE line
        // becomes 0.
        row.set("shift_no", textValue(command.shift.shiftNo))
            .set(quotation ? "quotation_no" : "invoice_no", textValue(document.number))
            .set("date", textValue(document.timestamp))
            .set("total_bt", number(line.price.totalExclusive))
            .set("vat", number(line.price.vat))
            .set("total_at", number(line.price.total))
            .set("discount", number(line.price.discountAmount))
            .set("profit", number(line.price.profit))
            .set("total_cost", number(line.price.cost))
            .set("authoriser", line.authoriserName ? textValue(*line.authoriserName) : sqlite::Value())
            .set("quantity", number(line.quantity))
            .set("cost", number(line.product.lastCost))
            .set("price", number(line.price.unitPrice))
            .set("description", textValue(line.product.description))
            .set("product_id", id(line.product.id))
            .set("line", lineNo)
            .set(quotation ? "quotation_det_no" : "invoice_det_no",
                 textValue(document.number + u'-' + QString::number(lineNo)))
            .set("serial_no", serialNo)
            .set("void", 0)
            .set("branch_id", id(command.registration.branchId))
            .set("terminal", id(document.configuration.terminalNo))
            .set(quotation ? "guid_quotation_detail" : "guid_invoice_detail", textValue(newUuid_()))
            .set("vat_id", id(line.price.vatId))
            .set("rfidtag_id", id(line.rfidTag ? line.rfidTag->id : 0))
            .set("boeref", line.boeRef ? textValue(*line.boeRef) : sqlite::Value())
            .set("boe_line", id(line.boeLine.value_or(0)))
            .set("created_at", textValue(document.timestamp))
            .set("created_by", textValue(document.loginName))
            .set("updated_at", textValue(document.timestamp))
            .set("updated_by", textValue(document.loginName));
        if (quotation) row.set("quotation_header_id", id(*quotationHeaderId));
        sql_.statement(row.sql()).execute(row.values());
    }
}

// Lines without a tag are skipped. If the same tag stands on two lines, the first update marks it
// sold, the second then matches no row, and the posting fails instead of selling one tag twice.
void SalesPostingRows::markTagsSold(const PostingDocument& document)
{
    const LocalCheckoutCommand& command = document.command;
    for (const PricedLine& line : document.lines) {
        if (!line.rfidTag) continue;
        const auto changed =
            sql_.statement(soldTagSql)
                .execute({textValue(document.timestamp), id(command.customer ? command.customer->id : 0),
                          textValue(document.loginName), id(line.rfidTag->id)});
        if (changed != 1) throw RfidTagNotSaleableException();
    }
}

// Writes one row per applied payment of the plan; an empty plan, as for a debtor sale, writes
// none.
void SalesPostingRows::insertTenderRows(const PostingDocument& document)
{
    const LocalCheckoutCommand& command = document.command;
    const TerminalSalesConfiguration& configuration = document.configuration;
    // Offset from the first free payment number: with nextPayment 41 and three payments the rows
    // take 41, 42 and 43. advanceCounters relies on this being one number per payment without
    // gaps.
    qint64 place = 0;
    for (const AppliedPayment& applied : document.plan.payments) {
        const LocalSalePayment& tender = applied.payment;
        const auto& evidence = tender.cardEvidence;
        const QString reference = tender.reference.trimmed();
        // The first that is not blank is stored: the tender's own reference, the terminal's
        // transaction id, then the description of the pay type.
        QString storedReference = reference;
        if (storedReference.isEmpty() && evidence) storedReference = evidence->transactionId.trimmed();
        if (storedReference.isEmpty()) storedReference = tender.payType.description;
        const auto fromEvidence = [&](QString CardPaymentEvidence::*field) {
            return evidence ? textValue((*evidence).*field) : sqlite::Value();
        };
        // With manual capture the digits come from the tender's own reference, not from the
        // fallback stored above, so a transaction id or description never lands in cc_digits.
        sqlite::Value cardDigits = fromEvidence(&CardPaymentEvidence::maskedPan);
        if (tender.cardCaptureMode == CardCaptureMode::manual) cardDigits = textValue(reference);
        // A card tender without evidence is stored as not verified, and so is one whose evidence
        // is not an approval; verified_by then stays NULL.
        const bool verified = evidence && evidence->approved();

        InsertRow row("invoice_payment");
        // The amount is stored twice, as amount and as curr_qty, which agree because the rate is
        // fixed at 1. Credit notes are written with the code "CN" whatever code their pay type
        // has, though pay_type_id still points to that type.
        row.set("invoice_payment_no",
                textValue(terminalDocumentNumber(TerminalDocumentKinds::payment, configuration.branchCode,
                                                 configuration.terminalNo, document.nextPayment + place)))
            .set("referrence", textValue(storedReference))
            .set("amount", number(applied.amount))
            .set("customer_id", id(command.customer ? command.customer->id : 0))
            .set("invoice_no", textValue(document.number))
            .set("pay_type", textValue(tender.payType.isCreditNote() ? QStringLiteral("CN") : tender.payType.code))
            .set("shift_no", textValue(command.shift.shiftNo))
            .set("branch_id", id(command.registration.branchId))
            .set("terminal", id(configuration.terminalNo))
            .set("date", textValue(document.timestamp))
            .set("curr_code_id", id(configuration.currencyId))
            .set("curr_qty", number(applied.amount))
            .set("rate", 1)
            .set("device_no", fromEvidence(&CardPaymentEvidence::terminalId))
            .set("guid_invoice_payment", textValue(newUuid_()))
            .set("pay_type_id", id(tender.payType.id))
            .set("authorisation_code", fromEvidence(&CardPaymentEvidence::authorizationCode))
            .set("cc_auth_code", fromEvidence(&CardPaymentEvidence::authorizationCode))
            // The slip number is unique across all tenders: a terminal that sent none leaves NULL,
            // which may repeat, where an empty text would refuse every later such tender.
            .set("cc_slip_no", evidence ? trimmedOrNull(evidence->receiptNo) : sqlite::Value())
            .set("cc_digits", cardDigits)
            .set("cc_sequence", fromEvidence(&CardPaymentEvidence::rrn))
            .set("verified", verified ? 1 : 0)
            .set("verified_by", verified ? textValue(document.loginName) : sqlite::Value())
            .set("jparams", tender.payType.isCard() ? sqlite::Value(cardParameters(tender)) : sqlite::Value())
            .set("lbpayment", command.kind == LocalTransactionKind::layby ? 1 : 0)
            .set("debtor_payment", 0)
            .set("created_at", textValue(document.timestamp))
            .set("created_by", textValue(document.loginName))
            .set("updated_at", textValue(document.timestamp))
            .set("updated_by", textValue(document.loginName));
        sql_.statement(row.sql()).execute(row.values());
        ++place;
    }
}

// Raises the debtor's balance by the sale's total, after checking the stored account. A command
// without a debtor customer is refused as not allowed; a failed check of the account itself is
// reported as insufficient credit, also when the account is gone, cash only or no longer a debtor.
void SalesPostingRows::chargeDebtor(const PostingDocument& document)
{
    const auto& customer = document.command.customer;
    if (!customer || !customer->isDebtor()) throw DebtorSaleNotAllowedException();
    // The account is read and checked in exact decimals: the credit left is a difference of stored
    // money values, which binary floating point in SQL would get wrong by a fraction of a cent.
    const auto rows = sql_.statement(debtorAccountSql).query({id(customer->id)});
    if (rows.empty()) throw InsufficientDebtorCreditException();
    const sqlite::Row& account = rows.front();
    const Decimal balance = decimal(account["balance"]);
    // The limit may be reached but not passed: with a limit of 1000.00 and a balance of 850.00, a
    // sale of 150.00 goes through and one of 150.01 is refused. A negative balance adds to the
    // credit left.
    const bool chargeable = text(account["type"]).toUpper() == QLatin1String("DEBTOR") &&
                            !boolean(account["cash_only"]) &&
                            decimal(account["credit_limit"]) - balance >= document.total;
    if (!chargeable) throw InsufficientDebtorCreditException();
    const auto changed = sql_.statement(debtorChargeSql)
                             .execute({number(balance + document.total), textValue(document.timestamp),
                                       textValue(document.loginName), id(customer->id)});
    if (changed != 1) throw InsufficientDebtorCreditException();
}

void SalesPostingRows::advanceCounters(const PostingDocument& document)
{
    const TerminalRegistration& registration = document.command.registration;
    // The order must follow ?1 to ?6 of the counter statements. The leading 0 only holds the place
    // of the new counter, which each branch below fills before executing.
    sqlite::Params params{0,
                          textValue(document.timestamp),
                          textValue(document.loginName),
                          id(registration.id),
                          id(registration.branchId),
                          id(registration.terminalNo)};
    std::int64_t changed = 0;
    if (document.isQuotation()) {
        params[0] = id(document.nextQuotation + 1);
        changed = sql_.statement(quotationCounterSql).execute(params);
    } else {
        // Stores the next free numbers, not the last used ones. With nextPayment 41 and three
        // payments, the payment counter becomes 44.
        params[0] = id(document.nextInvoice + 1);
        // Every tender row takes a number, the change row included; a debtor sale takes none.
        params.push_back(id(document.nextPayment + document.plan.payments.size()));
        changed = sql_.statement(invoiceCountersSql).execute(params);
    }
    // No row changes when the terminal is no longer activated, was deleted, or is not the one the
    // config row names. Going on would leave the number just used free to be given out again, so
    // the posting fails.
    if (changed != 1) throw SalesConfigurationException();
}

} // namespace valtora
