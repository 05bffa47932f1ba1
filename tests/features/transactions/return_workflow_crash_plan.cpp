/*
 * Turns an index into one return's ids, original invoice, refund command and card approval. The
 * builders keep no changing state, so a restarted process gets the same values for the same index.
 * keepApproval writes what approval builds to the journal, and sameApproval compares an entry read
 * back with it. Terminal 20, the shift number, the amount of 50 and the approval code appear in
 * both command and approval and have to change together.
 */
#include "return_workflow_crash_plan.h"

#include <QRegularExpression>

namespace valtora::test::returnworkflowcrash {

namespace {

// Dereferences the parse result unchecked, so the text has to be a valid decimal literal.
Decimal amount(const char* text)
{
    return *Decimal::parse(text);
}

// The caller has to keep bt plus vat equal to at, as in 86.96 + 13.04 = 100; nothing here checks
// it.
ReturnInvoiceLine line(qint64 id, const char* number, qint64 productId, const char* quantity, const char* at,
                       const char* bt, const char* vat)
{
    ReturnInvoiceLine result;
    result.lineId = id;
    result.originalInvoiceDetNo = QString::fromLatin1(number);
    result.productId = productId;
    result.ean = QStringLiteral("60090148%1").arg(productId);
    result.description = QStringLiteral("Product %1").arg(productId);
    result.quantity = amount(quantity);
    result.lineTotalAt = amount(at);
    result.lineTotalBt = amount(bt);
    result.vatAmount = amount(vat);
    // Derived from the total, so J1 gives 100 / 2 = 50 and J2 gives 50 / 1 = 50; a quantity of
    // zero has no unit price.
    result.unitPrice = amount(at) / amount(quantity);
    result.cost = amount("20");
    result.vatId = 1;
    return result;
}

} // namespace

QString transactionUuid(qint64 index)
{
    // Pads to the twelve digits that indexOf expects, so index 7 ends in 000000000007.
    return QStringLiteral("0c4b7a1e-0000-4000-8000-%1").arg(index, 12, 10, QLatin1Char('0'));
}

qint64 indexOf(const QString& uuid)
{
    // Anchored at both ends, so a UUID with another prefix gives -1. The child adds 1 to the
    // result before taking the maximum, so such a row counts as 0 and does not move its starting
    // index.
    static const QRegularExpression form(QStringLiteral("^0c4b7a1e-0000-4000-8000-(\\d{12})$"));
    const auto match = form.match(uuid);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

QString originalNumber(qint64 index)
{
    return QStringLiteral("INVJHB9Z%1").arg(index, 7, 10, QLatin1Char('0'));
}

qint64 originalId(qint64 index)
{
    return 500000 + index;
}

qint64 firstLineId(qint64 index)
{
    // Two ids per invoice keep neighbours apart: index 3 owns 600006 and 600007, and index 4
    // starts at 600008.
    return 600000 + 2 * index;
}

ReturnInvoice originalInvoice(qint64 index)
{
    ReturnInvoice invoice;
    invoice.invoiceId = originalId(index);
    invoice.originalInvoiceNo = originalNumber(index);
    invoice.invoiceType = QStringLiteral("INV");
    invoice.invoiceStatus = QStringLiteral("PAID");
    invoice.customerFirstName = QStringLiteral("Sipho");
    invoice.customerSurname = QStringLiteral("Khumalo");
    invoice.customerName = QStringLiteral("Sipho Khumalo");
    invoice.customerPhone = QStringLiteral("0825550199");
    invoice.employeeId = 12;
    invoice.branchId = 10;
    invoice.lines = {line(firstLineId(index), "J1", 501, "2", "100", "86.96", "13.04"),
                     line(firstLineId(index) + 1, "J2", restockedProduct, "1", "50", "43.48", "6.52")};
    return invoice;
}

QString cardTransaction(qint64 index)
{
    return QStringLiteral("CT-%1").arg(index, 8, 10, QLatin1Char('0'));
}

ReturnCommand command(qint64 index)
{
    ReturnCommand command;
    command.originalInvoiceId = originalId(index);
    // The second line's id, which is J2 in originalInvoice; the payment of 50 below equals that
    // line's total after tax.
    command.selectedLineIds = {firstLineId(index) + 1};
    command.disposition = ReturnDisposition::refund;
    command.terminal = TerminalRegistration{.id = 20, .branchId = 10, .terminalNo = 2};
    command.employee = LocalEmployee{.id = 12, .loginName = QStringLiteral("thandi")};
    command.shift.id = 31;
    command.shift.shiftNo = QStringLiteral("SHIFT-JHB-2-0007");
    command.shift.branchId = 10;
    command.shift.terminalNo = 2;
    command.authorisationCode = QStringLiteral("4826");
    // Also the key keepApproval gives the journal command, which is how the child finds the
    // approval to release once the return is recorded.
    command.transactionUuid = transactionUuid(index);
    LocalSalePayment card;
    card.payType = LocalPayType{.id = 2, .code = QStringLiteral("CC"), .description = QStringLiteral("Credit card")};
    card.amount = amount("50");
    card.cardCaptureMode = CardCaptureMode::terminal;
    CardPaymentEvidence evidence;
    evidence.transactionId = cardTransaction(index);
    evidence.isoResponseCode = QStringLiteral("00");
    evidence.rrn = QStringLiteral("6123%1").arg(index, 8, 10, QLatin1Char('0'));
    evidence.authorizationCode = QStringLiteral("A1B2C3");
    card.cardEvidence = evidence;
    command.refundPayment = card;
    return command;
}

// Works in three steps: the command, its refund operation, then the approved state with the
// terminal's answer. The fields come from approval(index), so the entry can later be checked
// against the same builder.
QCoro::Task<> keepApproval(MoneyJournal& journal, qint64 index)
{
    const PendingCardEvidence kept = approval(index);
    MoneyCommand command;
    command.kind = MoneyCommandKind::normalReturn;
    command.key = kept.commandUuid;
    command.terminalId = kept.terminalId;
    command.shiftNo = kept.shiftNo;
    command.reference = kept.reference;
    command.state = MoneyCommandState::cardOperations;
    co_await journal.prepare(command);
    // A kill may have come between the write and the terminal's answer.
    if (!co_await journal.cardOperation(kept.terminalTransactionId)) {
        CardOperation refund;
        refund.terminalTransactionId = kept.terminalTransactionId;
        refund.commandKey = kept.commandUuid;
        refund.kind = CardOperationKind::refund;
        refund.amount = kept.amount;
        co_await journal.writeCardOperation(refund);
    }
    // Stands outside the condition so that an operation already in the journal gets its approval
    // too.
    co_await journal.setCardOperationState(kept.terminalTransactionId, CardOperationState::approved, kept.terminalAnswer);
}

// An unreadable entry never matches, and an unsettled one is excused only from matching the
// terminal's answer. The approval time is not compared, since keepApproval does not pass it to the
// journal.
bool sameApproval(const PendingCardEvidence& held, const PendingCardEvidence& kept)
{
    return held.kind == kept.kind && held.commandUuid == kept.commandUuid &&
           held.terminalTransactionId == kept.terminalTransactionId && held.amount == kept.amount &&
           held.reference == kept.reference && held.shiftNo == kept.shiftNo && held.terminalId == kept.terminalId &&
           !held.unreadable && (held.unsettled || held.terminalAnswer == kept.terminalAnswer);
}

PendingCardEvidence approval(qint64 index)
{
    PendingCardEvidence evidence;
    evidence.kind = PendingCardCommandKind::normalReturn;
    evidence.commandUuid = transactionUuid(index);
    evidence.terminalTransactionId = cardTransaction(index);
    evidence.amount = amount("50");
    evidence.reference = originalNumber(index);
    evidence.shiftNo = QStringLiteral("SHIFT-JHB-2-0007");
    evidence.terminalId = 20;
    // Each index gets a second of its own, so later returns have later approval times.
    evidence.approvedAt = QDateTime::fromSecsSinceEpoch(1765900000 + index, Qt::UTC);
    evidence.terminalAnswer = QStringLiteral(R"({"approvalCode":"A1B2C3","maskedPan":"************4242"})");
    return evidence;
}

} // namespace valtora::test::returnworkflowcrash
