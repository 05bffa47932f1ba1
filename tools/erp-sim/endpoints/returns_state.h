#pragma once

// The ERP's side of returns: invoices that can be returned, supervisors and their POS functions,
// and the returns posted through complete-sale, keyed by the terminal's transaction UUID so that a
// resent post is answered without posting twice.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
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

class ErpSimReturns {
public:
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

    mutable QMutex mutex_;
    std::map<QString, ErpSimReturnableInvoice> invoices_; // by number
    QHash<QString, ErpSimSupervisor> supervisors_;         // by code
    std::map<QString, ErpSimPostedReturn> posted_;         // by transaction UUID
    QSet<QString> returnedLines_;                          // "<invoiceNo>/<invoiceDetNo>"
    std::optional<int> postNextLater_;
    struct LaterPost {
        QJsonObject body;
        int lookupsLeft = 0;
    };
    std::map<QString, LaterPost> laterPosts_; // by return invoice number
    qint64 nextInvoiceId_ = 90001;
    int nextCreditNote_ = 1;
};

class ErpSimulator;
// The return endpoints: invoice search and by-number, validate-authorizer, complete-sale and
// posted-by-number, all on the device session.
void addReturnEndpoints(ErpSimulator& simulator, ErpSimReturns& returns);

} // namespace valtora::erpsim
