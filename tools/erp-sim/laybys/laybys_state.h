#pragma once

// The ERP's side of lay-bys after their deposit: the lay-bys are the store's own (the ones the
// upload posted as "LB..." and any seeded alike, type "LBY"), and every change made here is written
// to the same invoice tables, so the invoice history hands it back to the terminal. An accepted
// instalment adds a payment row (lbpayment 1, with the shift and pay type it was taken in) and
// lowers the lay-by's balance; an expiry voids the lay-by; a refund pays back what was paid (a
// negative payment row) and voids it. Each accepted change is also written to the ledger, which is
// what the tests count. Lay-by requests carry no key: a request sent twice is applied twice, as
// the ERP would.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>

namespace valtora::erpsim {

class ErpSimStore;

// One accepted money operation.
struct ErpSimLaybyLedgerEntry {
    enum class Kind { instalment, expiry, refund };
    Kind kind = Kind::instalment;
    QString invoiceNo;
    double amount = 0; // the instalment, or what a refund paid back; 0 for an expiry
    QString paymentNo; // the instalment's or the refund's payment number
    QString shiftNo;
    QString payType;
};

// The answer of one handler: status and body.
struct ErpSimLaybyAnswer {
    int status = 200;
    QJsonObject body;
};

class ErpSimLaybys {
public:
    explicit ErpSimLaybys(ErpSimStore& store);

    // The ERP id of the lay-by (its header row's id, else one given when it is first seen), or 0 for
    // an unknown number.
    qint64 idOf(const QString& invoiceNo);
    // The `copies` every final invoice job carries from now on; none leaves the key out.
    void setFinalInvoiceCopies(std::optional<QJsonValue> copies);

    ErpSimLaybyAnswer search(const QString& query, bool unpaidOnly);
    ErpSimLaybyAnswer invoice(qint64 id);
    ErpSimLaybyAnswer history(qint64 id);
    ErpSimLaybyAnswer pay(const QJsonObject& body);
    ErpSimLaybyAnswer expire(const QJsonObject& body);
    ErpSimLaybyAnswer refund(const QJsonObject& body);
    ErpSimLaybyAnswer receipt(const QJsonObject& body);
    // The final invoice's jobs of a lay-by; none when the number is no lay-by of the store.
    std::optional<ErpSimLaybyAnswer> finalInvoiceJobs(const QJsonObject& body);

    // What a test asserts: the ledger, in order.
    QList<ErpSimLaybyLedgerEntry> ledger() const;

private:
    struct Layby;
    std::optional<Layby> find(qint64 id);
    std::optional<Layby> findByNumber(const QString& invoiceNo);
    Layby read(const QString& guid);
    QJsonObject summary(const Layby& layby) const;
    void voidLayby(const Layby& layby);

    ErpSimStore& store_;
    // The store's one lock.
    QRecursiveMutex& mutex_;
    std::map<QString, qint64> ids_; // by header GUID
    QList<ErpSimLaybyLedgerEntry> ledger_;
    std::optional<QJsonValue> finalInvoiceCopies_;
};

class ErpSimulator;
// The lay-by endpoints: search, invoice, history, instalment, expiry, refund and the instalment's
// receipt, all on the device session.
void addLaybyEndpoints(ErpSimulator& simulator, ErpSimLaybys& laybys);

// The demo's lay-by: LBRB000301 of Naledi Khumalo (customer 1) at Rosebank, R 1 200.00 with a
// deposit and two instalments paid and R 650.00 left.
void seedDemoLaybys(ErpSimStore& store);

} // namespace valtora::erpsim
