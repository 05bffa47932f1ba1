#pragma once

// The ERP's reprint side: the slip payloads it builds for invoices, gift notes, payouts, transfers
// and lay-by payments, the recent lists, the debtor customers and their payment receipts. Shift-close
// payloads and the recent closes come from the shift closes (shift/shift_state.h); the supervisor
// check is the simulator's one check. Unknown documents answer 404 with "success" false. Thread-safe.

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace valtora::erpsim {

class ErpSimShifts;
class ErpSimulator;

struct ErpSimReprintInvoice {
    QString invoiceNo;
    QString date; // as the ERP writes it
    QString customerName;
    double totalAt = 0;
    // The jobs the ERP builds: the print path ("/api/print-invoice", "/api/print-gift-note",
    // "/api/print-debtor-receipt", "/api/print-layby-receipt") and its payload.
    QList<std::pair<QString, QJsonObject>> jobs;
};

struct ErpSimReprintPayout {
    QString payOutNo;
    QString shiftNo;
    QString date;
    QString reason;
    double amount = 0;
    QJsonObject payload;
};

class ErpSimReprints {
public:
    explicit ErpSimReprints(ErpSimShifts& shifts);

    void putInvoice(ErpSimReprintInvoice invoice);
    void putPayout(ErpSimReprintPayout payout);
    void putIbt(const QString& ibtNo, const QJsonObject& payload);
    void putLaybyPayment(const QString& paymentNo, const QJsonObject& payload);
    void putCustomer(qint64 id, const QString& customerNo, const QString& name);
    // Kept under its customer and "paymentNumber".
    void putReceipt(qint64 customerId, const QJsonObject& receipt);
    // Answers the invoice jobs of numbers not put here (another area's documents), when it has them.
    using OtherInvoiceJobs = std::function<std::optional<std::pair<int, QJsonObject>>(const QJsonObject& body)>;
    void setOtherInvoiceJobs(OtherInvoiceJobs other);

    // The answers (status and body).
    std::pair<int, QJsonObject> invoiceByNo(const QString& invoiceNo) const;
    std::pair<int, QJsonObject> invoiceJobs(const QJsonObject& body) const;
    std::pair<int, QJsonObject> payoutPayload(const QJsonObject& body) const;
    std::pair<int, QJsonObject> ibtPayload(const QJsonObject& body) const;
    std::pair<int, QJsonObject> laybyPaymentPayload(const QJsonObject& body) const;
    std::pair<int, QJsonObject> customerSearch(const QString& customerNo) const;
    std::pair<int, QJsonObject> receipt(qint64 customerId, const QString& receiptNo) const;
    QJsonObject recentInvoices() const;
    QJsonObject recentShifts() const;
    QJsonObject shiftPayouts(const QString& shiftNo) const;

private:
    ErpSimShifts& shifts_;
    // The store's one lock.
    QRecursiveMutex& mutex_;
    std::map<QString, ErpSimReprintInvoice> invoices_;
    std::map<QString, ErpSimReprintPayout> payouts_;
    QHash<QString, QJsonObject> ibts_;
    QHash<QString, QJsonObject> laybyPayments_;
    QList<QJsonObject> customers_;
    QHash<QString, QJsonObject> receipts_; // "<customerId>/<paymentNumber>"
    OtherInvoiceJobs otherInvoiceJobs_;
};

// The reprint endpoints, served from `reprints`.
void addReprintEndpoints(ErpSimulator& simulator, ErpSimReprints& reprints);

// The demo's reprints at Rosebank (branch 1), dated from `now` (erp_sim_reprints_demo.cpp): invoices
// INVRB0000201 (yesterday, with its gift note), INVRB0000202 (a debtor sale three days ago, with its
// account slip) and INVRB0000203 (twelve days old); payout PORB000031 of shift 7, transfer
// IBTRB000012, lay-by payment LBPRB000005 of today; receipt DPRB000009 of customer D000001; and the
// closes of shifts 6 and 7.
void seedDemoReprints(ErpSimReprints& reprints, ErpSimShifts& shifts, const QDateTime& now);

} // namespace valtora::erpsim
