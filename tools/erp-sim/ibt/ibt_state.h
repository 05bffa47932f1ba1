#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>

#include <map>
#include <optional>

namespace valtora::erpsim {

class ErpSimSync;

// One transfer as the ERP holds it: its header and its lines, in the shapes the transfer
// endpoints answer ("id", "ibtNo", "branchFromId", "branchToId", "date", "lines", "confirmed",
// "totalBt", "vat", "totalAt", ... and "line", "productId", "ean", "quantity", ...).
struct ErpSimIbtTransfer {
    QJsonObject header;
    QJsonArray details;
};

struct ErpSimIbtBranch {
    qint64 id = 0;
    QString code;
    QString name;
};

// The ERP's transfer side: a ledger of transfers indexed by sending and receiving branch, the
// owner branches of a destination, the supervisor codes with the POS functions they authorise, and
// the scans, which it resolves from the synchronisation tables ("product", "rfid_tag"). Safe to use
// from any thread.
class ErpSimIbt {
public:
    explicit ErpSimIbt(ErpSimSync& sync);

    // ---- Set-up by tests and demos ----
    // Adds or replaces a transfer; a header without a positive "id" gets the next one. Answers the id.
    qint64 putTransfer(QJsonObject header, QJsonArray details = {});
    void setOwnerBranches(qint64 destinationBranchId, QList<ErpSimIbtBranch> owners);
    // The code authorises exactly these POS functions from now on.
    void setAuthoriser(const QString& code, QSet<int> posFunctions);
    // The branch the device is placed in; by default the branch of the device that registered last.
    void setDeviceBranch(std::optional<qint64> branchId);
    // The product is not an inventory item at the branch (it does not resolve there).
    void setNotCarried(qint64 branchId, qint64 productId);

    // ---- Inspection ----
    std::optional<ErpSimIbtTransfer> transfer(qint64 id) const;
    QList<qint64> sentBy(qint64 branchId) const;
    QList<qint64> receivedBy(qint64 branchId) const;

    // ---- The endpoints' work ----
    QJsonObject branchCapabilities() const;
    QJsonArray ownerBranches(qint64 destinationBranchId) const;
    QJsonObject scanTag(qint64 branchId, const QString& tagId) const;
    QJsonObject scanProduct(qint64 branchId, const QString& code) const;
    // Filtered by exactly one of the two branches; pages count from 1.
    QJsonObject history(std::optional<qint64> branchFromId, std::optional<qint64> branchToId, int page,
                        int pageSize) const;
    QJsonObject transferAnswer(qint64 id) const;
    // {"authCode": "<code>,<function>"}: accepted when the code authorises the function.
    QJsonObject validateAuthorizer(const QJsonObject& body) const;

    // An answer of the two mutations: the HTTP status and the body.
    struct Answer {
        int status = 200;
        QJsonObject body;
    };
    // POST /api/ibt/send: checks the code (function 12), the device's branch, the destination and
    // its owner branch, and every line against the catalogue; records the transfer and answers
    // "ibtNo" and "ibtHeaderId". Its tags are in transit from then on: scans and sends refuse them.
    // A refusal is 422 with a "message".
    Answer send(const QJsonObject& body);
    // POST /api/ibt/confirm: the code (function 2) confirms an unconfirmed transfer to the branch.
    Answer confirm(const QJsonObject& body);

private:
    std::optional<QJsonObject> productAt(qint64 branchId, const QString& code) const;
    bool authorises(const QString& code, int posFunction) const;
    QString branchName(qint64 branchId) const;
    QString branchCode(qint64 branchId) const;

    ErpSimSync& sync_;
    // The store's one lock.
    QRecursiveMutex& mutex_;
    std::map<qint64, ErpSimIbtTransfer> transfers_;
    QHash<qint64, QList<qint64>> sentBy_;
    QHash<qint64, QList<qint64>> receivedBy_;
    QHash<qint64, QList<ErpSimIbtBranch>> owners_;
    QHash<QString, QSet<int>> authorisers_;
    QHash<qint64, QSet<qint64>> notCarried_;
    QSet<qint64> inTransit_; // tag row ids sent on a transfer
    std::optional<qint64> deviceBranch_;
    qint64 lastId_ = 0;
};

} // namespace valtora::erpsim
