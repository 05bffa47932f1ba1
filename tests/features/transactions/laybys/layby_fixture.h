/*
 * Gives lay-by tests matching data on both sides of a call: rows placed straight into the
 * simulator's store, and commands that refer to them. A test seeds a lay-by, passes the id it gets
 * back to instalment() or action(), and turns the resulting task into text with outcomeOf(). The
 * pieces agree through fixed values, namely branch 10, terminal 2, the cash pay type and the
 * supervisor code, so a change to one of these has to be made wherever it is repeated.
 */
#pragma once

// What the lay-by tests share: a lay-by as erp-sim's store holds an uploaded one, the terminal and
// shift the commands name, the commands themselves, and the outcome of a task as one line of text.

#include "erp-sim/erp_simulator.h"
#include "erp-sim/laybys/laybys_state.h"
#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"
#include "erp-sim/transactions/returns_state.h"
#include "features/transactions/domain/layby_failures.h"
#include "features/transactions/domain/layby_types.h"
#include "support/await.h"
#include "support/decimal.h"

#include <QJsonObject>
#include <QMutexLocker>
#include <QString>

#include <QCoro/QCoroTask>

#include <initializer_list>
#include <memory>

namespace valtora::test::laybys {

// Branch 10 and terminal 2 match shift() and the rows seedLayby() writes by default. Lay-bys are
// switched on here.
inline TerminalRegistration terminal()
{
    return TerminalRegistration{.id = 20, .branchId = 10, .terminalNo = 2, .useLayBuy = true};
}

// The shift number differs from the S10-2-0001 on seeded rows, so payments made through a command
// can be told apart from those made earlier.
inline LocalShift shift()
{
    LocalShift open;
    open.id = 7;
    open.shiftNo = QStringLiteral("S10-2-0007");
    open.branchId = 10;
    open.terminalNo = 2;
    return open;
}

// Id 1 and code CA are also what seedLayby() writes on its payment rows.
inline LocalPayType cash()
{
    return LocalPayType{.id = 1, .code = QStringLiteral("CA"), .description = QStringLiteral("Cash"), .isCash = true};
}

inline LocalPayType card()
{
    return LocalPayType{.id = 2, .code = QStringLiteral("CC"), .description = QStringLiteral("Credit card")};
}

// The amount is passed as text and parsed by dec, so a test states the decimal it means without
// going through a double.
inline LocalSalePayment tender(const char* amount, LocalPayType type = cash(), QString reference = {})
{
    LocalSalePayment payment;
    payment.payType = std::move(type);
    payment.amount = dec(amount);
    payment.reference = std::move(reference);
    return payment;
}

// Pays with a single cash tender. A test that needs a card or a split payment can replace tenders
// on the returned command.
inline LaybyPaymentCommand instalment(qint64 id, const char* amount)
{
    LaybyPaymentCommand command;
    command.invoiceHeaderId = id;
    command.tenders = {tender(amount)};
    command.terminal = terminal();
    command.employee = LocalEmployee{5, QStringLiteral("thandi.n"), QStringLiteral("Thandi N")};
    command.shift = shift();
    return command;
}

// Leaving out payType gives a command without one, for actions that name no pay type.
inline LaybyActionCommand action(qint64 id, std::optional<LocalPayType> payType = std::nullopt)
{
    LaybyActionCommand command;
    command.invoiceHeaderId = id;
    command.terminal = terminal();
    command.shift = shift();
    // This is the code addSupervisor() registers, so a test that expects the ERP to accept it has
    // to call that first.
    command.authorisationCode = QStringLiteral("4826");
    command.payType = std::move(payType);
    return command;
}

// The supervisor of POS function 10 ("4826", Pieter Botha).
inline void addSupervisor(erpsim::ErpSimulator& erp)
{
    erp.returns().addSupervisor(QStringLiteral("4826"),
                                erpsim::ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {10}});
}

// A lay-by as erp-sim holds an uploaded one: header (with its invoice header id), one line and the
// payments made so far.
// Answers its ERP id.
inline qint64 seedLayby(erpsim::ErpSimulator& erp, const QString& number, double total,
                        std::initializer_list<double> payments, qint64 customerId = 1, qint64 branchId = 10)
{
    erpsim::ErpSimStore& store = erp.store();
    {
        // One lock covers the header, line and payment rows, so code that takes the same mutex
        // does not see half a lay-by. The inner block releases it before the lookup at the end.
        QMutexLocker lock(&store.mutex);
        // The keys of the other rows are built from this one, such as lay-X-l1 and lay-X-p1 for
        // number X, so lay-bys in one test need different numbers.
        const QString guid = QStringLiteral("lay-") + number;
        // The header's balance is the total less this sum: a total of 300 with payments of 50 and
        // 25 leaves 225. An empty list leaves the full total and writes no payment rows.
        double paid = 0;
        for (const double amount : payments)
            paid += amount;
        store.tables.put(erpsim::invoicetables::header, guid,
                         {{QStringLiteral("id"), store.takeInvoiceId()},
                          {QStringLiteral("invoice_no"), number},
                          {QStringLiteral("transaction_uuid"), QStringLiteral("tx-") + number},
                          {QStringLiteral("type"), QStringLiteral("LBY")},
                          {QStringLiteral("status"), QStringLiteral("E")},
                          {QStringLiteral("date"), QStringLiteral("2026-12-01 10:00:00")},
                          {QStringLiteral("shift_no"), QStringLiteral("S10-2-0001")},
                          {QStringLiteral("branch_id"), branchId},
                          {QStringLiteral("terminal"), 2},
                          {QStringLiteral("customer_id"), customerId},
                          {QStringLiteral("first_name"), QStringLiteral("Naledi")},
                          {QStringLiteral("surname"), QStringLiteral("Khumalo")},
                          {QStringLiteral("total_at"), total},
                          {QStringLiteral("balance"), total - paid},
                          {QStringLiteral("void"), 0}});
        // A single line of quantity 1 carries the whole total, so header and line agree.
        store.tables.put(erpsim::invoicetables::detail, guid + QStringLiteral("-l1"),
                         {{QStringLiteral("invoice_no"), number},
                          {QStringLiteral("invoice_det_no"), number + QStringLiteral("-1")},
                          {QStringLiteral("line"), 1},
                          {QStringLiteral("branch_id"), branchId},
                          {QStringLiteral("product_id"), 501},
                          {QStringLiteral("quantity"), 1},
                          {QStringLiteral("total_at"), total}});
        // Counts from 1 and keeps the payment keys and numbers apart, even when two amounts are
        // equal.
        int n = 0;
        for (const double amount : payments) {
            ++n;
            store.tables.put(erpsim::invoicetables::payment, guid + QStringLiteral("-p%1").arg(n),
                             {{QStringLiteral("invoice_no"), number},
                              {QStringLiteral("invoice_payment_no"), number + QStringLiteral("-P%1").arg(n)},
                              {QStringLiteral("referrence"), QString()},
                              {QStringLiteral("amount"), amount},
                              {QStringLiteral("pay_type"), QStringLiteral("CA")},
                              {QStringLiteral("pay_type_id"), 1},
                              {QStringLiteral("branch_id"), branchId},
                              {QStringLiteral("customer_id"), customerId},
                              {QStringLiteral("shift_no"), QStringLiteral("S10-2-0001")},
                              {QStringLiteral("terminal"), 2},
                              {QStringLiteral("date"), QStringLiteral("2026-12-01 10:00:00")},
                              {QStringLiteral("curr_code_id"), 1},
                              {QStringLiteral("curr_qty"), amount},
                              {QStringLiteral("rate"), 1},
                              {QStringLiteral("lbpayment"), 1}});
        }
    }
    return erp.laybys().idOf(number);
}

// The outcome of a task as text: "ok", "rejected <status or -> <message>", "unknown", "online" or
// "format <message>"; any other failure as "other <what>".
template <typename T> QString outcomeOf(QCoro::Task<T> task)
{
    // The task's value is dropped, since just the way it ended matters here. Handlers are tried in
    // order, so the general one for std::exception has to stay last.
    try {
        await(std::move(task));
        return QStringLiteral("ok");
    } catch (const LaybyRejectedException& e) {
        // A missing status shows as "-", and trimming removes the trailing space left by an empty
        // message. Both texts go into one arg call, so a percent sign and digit inside the message
        // is not taken for a placeholder.
        return QStringLiteral("rejected %1 %2")
            .arg(e.statusCode() ? QString::number(*e.statusCode()) : QStringLiteral("-"), e.message())
            .trimmed();
    } catch (const LaybyOutcomeUnknownException&) {
        return QStringLiteral("unknown");
    } catch (const LaybyRequiresOnlineException&) {
        return QStringLiteral("online");
    } catch (const LaybyFormatException& e) {
        return QStringLiteral("format ") + e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("other ") + QString::fromLocal8Bit(e.what());
    }
}

} // namespace valtora::test::laybys
