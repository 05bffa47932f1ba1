#pragma once

// The ERP's side of returns: invoices that can be returned, supervisors and their POS functions,
// and the returns posted through complete-sale, keyed by the terminal's transaction UUID so that a
// resent post is answered without posting twice. The invoices are the store's: an invoice seeded
// here is booked in the store's invoice tables, a sale uploaded through synchronisation can be
// returned as it stands there, and a posted return is booked there too, with its effect on the
// original invoice (store/erp_sim_invoices.h), so the invoice history shows both.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>

#include <map>
#include <optional>

namespace valtora::erpsim {

// An invoice as the ERP holds it for returning. `lines` are objects with id, invoiceDetNo,
// productId, ean, description, quantity, lineTotalAfterTax, lineTotalBeforeTax, vatAmount, cost,
// vatId, rfidTagId, inventory and creditNoteRefUsed.
struct ErpSimReturnableInvoice {
    qint64 id = 0;
    QString invoiceNo;
    QString type; // "INV" or "DRS"
    QJsonObject header;
    QJsonArray lines;
};

struct ErpSimSupervisor {
    qint64 employeeId = 0;
    QString fullName;
    QSet<int> posFunctions;
};

// One posted return: the complete-sale acknowledgement and the posted rows.
struct ErpSimPostedReturn {
    qint64 invoiceId = 0;
    QString invoiceNo;
    QString transactionUuid;
    QString type;
    QString creditNoteNo;
    QJsonObject header;
    QJsonArray details;
    QJsonArray payments;
    std::optional<QJsonObject> creditNote;
    int posts = 1; // complete-sale requests that carried its transaction UUID
};

// The answer of one handler: status and body.
struct ErpSimReturnsAnswer {
    int status = 200;
    QJsonObject body;
};

class ErpSimSales;
class ErpSimStore;
struct ErpSimInvoice;

class ErpSimReturns {
public:
    // A credit note a return issues is put among `sales`' credit notes, so that the note can be
    // looked up and tendered as soon as the return has issued it.
    ErpSimReturns(ErpSimStore& store, ErpSimSales& sales);

    // Also books the invoice in the store: its header (with a debtor invoice's balance) and lines.
    void addInvoice(ErpSimReturnableInvoice invoice);
    void addSupervisor(const QString& code, ErpSimSupervisor supervisor);
    // The next complete-sale posts nothing and answers 504; the return is posted once
    // posted-by-number has been asked `afterLookups` times for it.
    void postNextLater(int afterLookups);

    ErpSimReturnsAnswer search(const QString& query, const QString& type) const;
    ErpSimReturnsAnswer byNumber(const QString& invoiceNo, bool returnableOnly) const;
    ErpSimReturnsAnswer validateAuthoriser(const QJsonObject& body) const;
    ErpSimReturnsAnswer completeSale(const QJsonObject& body);
    ErpSimReturnsAnswer postedByNumber(const QString& invoiceNo, const QString& transactionUuid);

    // What a test asserts: the posted return of a transaction, and the lines already returned.
    std::optional<ErpSimPostedReturn> posted(const QString& transactionUuid) const;
    int postedCount() const;
    bool lineReturned(const QString& invoiceNo, const QString& invoiceDetNo) const;

private:
    ErpSimReturnsAnswer post(const QJsonObject& body);
    // The invoice as the return endpoints show it: as it was seeded here, or as the store holds a
    // sale (an INV or DRS that is not itself a return); none for an unknown number.
    std::optional<ErpSimReturnableInvoice> returnable(const QString& invoiceNo) const;
    // Gives each line without a description or code those of its product in the catalogue.
    void nameProducts(QJsonArray& lines) const;
    void book(const ErpSimReturnableInvoice& invoice);
    void book(const ErpSimPostedReturn& posted);
    // How much of the line of a debtor invoice its posted debtor returns took back.
    double debtorReturned(const QString& invoiceNo, const QString& invoiceDetNo) const;

    ErpSimStore& store_;
    ErpSimSales& sales_;
    // The store's one lock.
    QRecursiveMutex& mutex_;
    std::map<QString, ErpSimReturnableInvoice> invoices_; // by number, as seeded
    QHash<QString, ErpSimSupervisor> supervisors_;         // by code
    std::map<QString, ErpSimPostedReturn> posted_;         // by transaction UUID
    std::optional<int> postNextLater_;
    struct LaterPost {
        QJsonObject body;
        int lookupsLeft = 0;
    };
    std::map<QString, LaterPost> laterPosts_; // by return invoice number
    int nextCreditNote_ = 1;
};

class ErpSimulator;
// The return endpoints: invoice search and by-number, validate-authorizer, complete-sale and
// posted-by-number, all on the device session.
void addReturnEndpoints(ErpSimulator& simulator, ErpSimReturns& returns);

} // namespace valtora::erpsim
