#pragma once

// The ERP's side of payments on account: the default currency, the debtors and their unpaid
// invoices, their payment history and receipts, and the payment itself. Everything a payment
// changes lives in the one store: its invoice_payment rows (one per invoice a tender was applied
// to, under the receipt's payment number), the invoices' and the debtor's balances, the credit
// notes it used up; its receipt is registered where the reprints read receipts. The ledger is keyed
// by the terminal's transaction UUID (the request's "Idempotency-Key"): a payment is posted at
// most once, and a repeated request is answered with the receipt of the first. Thread-safe.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

namespace valtora::erpsim {

class ErpSimReprints;
class ErpSimReturns;
class ErpSimSales;
class ErpSimStore;
class ErpSimulator;

// The answer of one handler: status and body.
struct ErpSimPaymentAnswer {
    int status = 200;
    QJsonObject body;
};

// What the next accepted payment's answer does to its receipt (the payment itself is posted as
// usual).
enum class ErpSimReceiptQuirk {
    withoutPaymentNumber, // "paymentNumber" null
    differentAmount,      // "totalPaid" one more than was paid
    unreadable,           // a receipt without its "payments"
};

// One payment the ERP posted.
struct ErpSimPostedPayment {
    QString transactionUuid;
    QString paymentNumber;
    qint64 customerId = 0;
    QJsonObject receipt; // as registered, with its payment number
    int posts = 1;       // pay requests that carried its transaction UUID
};

class ErpSimDebtorPayments {
public:
    ErpSimDebtorPayments(ErpSimStore& store, ErpSimReturns& returns, ErpSimReprints& reprints, ErpSimSales& sales);

    // The default currency answered (id 1, ZAR at 1 unless set).
    void setDefaultCurrency(qint64 id, const QString& code, double rate);
    // The terminal a payment is taken at when the store holds no shift of its number (1 unless set).
    void setTerminalNo(int terminalNo);
    // Applies to the next accepted payment only.
    void scriptNextReceipt(ErpSimReceiptQuirk quirk);
    // A receipt the ERP holds from before (the demo's): it joins the debtor's payment history and
    // the reprints' receipts.
    void keepReceipt(const QJsonObject& receipt);

    ErpSimPaymentAnswer defaultCurrency() const;
    ErpSimPaymentAnswer searchDebtors(const QString& text, int pageSize) const;
    // The debtor of exactly this customer number, as the reprints look a receipt's customer up.
    ErpSimPaymentAnswer debtorByNumber(const QString& customerNo) const;
    ErpSimPaymentAnswer unpaidInvoices(qint64 customerId) const;
    ErpSimPaymentAnswer paymentHistory(qint64 customerId, int limit) const;
    ErpSimPaymentAnswer pay(const QJsonObject& body, const QString& transactionUuid);

    // What a test asserts: the ledger.
    std::optional<ErpSimPostedPayment> posted(const QString& transactionUuid) const;
    int postedCount() const;

    // The ledger as the kept store holds it between runs: an ERP knows a payment by its key for
    // good, so a payment sent again after a restart is answered with its receipt, not posted again.
    QJsonArray keptLedger() const;
    // The payments of a kept ledger; throws std::runtime_error saying what is wrong when it cannot
    // read them.
    static std::vector<ErpSimPostedPayment> readKeptLedger(const QJsonArray& entries);
    // Takes up kept payments read by readKeptLedger(): each is known by its key again, its receipt
    // joins the debtor's history and the reprints, and new payments are numbered after them.
    void restoreLedger(const std::vector<ErpSimPostedPayment>& payments);

private:
    ErpSimPaymentAnswer post(const QJsonObject& body, const QString& transactionUuid);
    QJsonObject answerFor(const ErpSimPostedPayment& payment);
    // The terminal of the shift the payment names, as the store holds the shift.
    int terminalOf(const QString& shiftNo) const;

    ErpSimStore& store_;
    ErpSimReturns& returns_;
    ErpSimReprints& reprints_;
    ErpSimSales& sales_;
    // The store's one lock.
    QRecursiveMutex& mutex_;
    QJsonObject currency_;
    std::optional<ErpSimReceiptQuirk> quirk_;
    std::map<QString, ErpSimPostedPayment> ledger_; // by transaction UUID
    QList<QJsonObject> receipts_;                   // every receipt, in posting order
    int nextPaymentNo_ = 10;
    int terminalNo_ = 1;
};

// GET default-currency, customers/search (by "q" and "pageSize"; by "customerNo" the reprints'
// lookup, which finds the reprints' own customers and every debtor of the store), customers/{id}/unpaid-invoices,
// customers/{id}/payments and POST pay, all on the device session. The receipts are the reprints' endpoint, the
// supervisor check the simulator's one check, the invoice balance the invoice by number of returns.
void addDebtorPaymentEndpoints(ErpSimulator& simulator, ErpSimDebtorPayments& payments, ErpSimReprints& reprints);

// The demo's payments on account: Nkosi's (D000001) invoices of the reprint demo as the ERP holds
// them (INVRB0000150 settled by receipt DPRB000009, INVRB0000166 and INVRB0000202 still owing)
// beside the debtor sale INVJHB1Z000102 of the returns demo, and his balance as the sum of what
// his invoices still owe. Seed after the returns and the reprints.
void seedDemoDebtorPayments(ErpSimDebtorPayments& payments, ErpSimStore& store, ErpSimReprints& reprints,
                            const QDateTime& now);

} // namespace valtora::erpsim
