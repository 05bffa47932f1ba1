/*
 * Keeps the ledger of transfers and answers scans, history, sends and confirmations from it.
 * putTransfer is the one place that writes ledger entries and their two branch indexes; send
 * checks a request, builds header and lines, and hands them to it, and confirm later flips the
 * confirmed flags in place. Products, tags and branches are not stored here but looked up in the
 * synchronisation tables on each call, so changes there show at once. The members are read and
 * written under the store's mutex, which is recursive, so a method may call another locking method
 * while holding it.
 */
#include "ibt_state.h"

#include "../sync/sync_state.h"

#include <QMutexLocker>

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace valtora::erpsim {

namespace {

// A missing or non-numeric key gives 0, so such a transfer is indexed under branch 0.
qint64 branchOf(const QJsonObject& header, const char* key)
{
    return header.value(QLatin1String(key)).toInteger();
}

// The refusal body of the scans, which goes out with status 200; refused() further down builds the
// 422 answers of the mutations.
QJsonObject refusal(const QString& message)
{
    return {{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
}

// Searches every branch's list, because a replaced transfer may have been indexed under branches
// other than those in its new header.
void removeId(QHash<qint64, QList<qint64>>& index, qint64 id)
{
    for (auto& ids : index)
        ids.removeAll(id);
}

} // namespace

// Binds to the mutex of the store behind sync, so this object shares one lock with the tables and
// must not outlive sync.
ErpSimIbt::ErpSimIbt(ErpSimSync& sync) : sync_(sync), mutex_(sync.store().mutex) {}

qint64 ErpSimIbt::putTransfer(QJsonObject header, QJsonArray details)
{
    QMutexLocker lock(&mutex_);
    qint64 id = header.value(QStringLiteral("id")).toInteger();
    // An absent id reads as 0 and takes this path. The new id is also written into the header,
    // since history and transferAnswer return the header as stored.
    if (id <= 0) {
        id = ++lastId_;
        header.insert(QStringLiteral("id"), id);
    }
    // Keeps the counter at or above every id used: after a transfer is put with id 40, the next
    // generated id is 41.
    lastId_ = std::max(lastId_, id);
    // Taking the id out of both indexes first keeps it from being listed twice when a transfer is
    // replaced. A replaced transfer moves to the end of its branches' lists.
    removeId(sentBy_, id);
    removeId(receivedBy_, id);
    // The branches must be read before the header is moved into the ledger below.
    sentBy_[branchOf(header, "branchFromId")].append(id);
    receivedBy_[branchOf(header, "branchToId")].append(id);
    transfers_[id] = ErpSimIbtTransfer{std::move(header), std::move(details)};
    return id;
}

void ErpSimIbt::setOwnerBranches(qint64 destinationBranchId, QList<ErpSimIbtBranch> owners)
{
    QMutexLocker lock(&mutex_);
    // Replaces the whole list for the destination. Once a destination has owners, send demands a
    // subBranchId that names one of them.
    owners_[destinationBranchId] = std::move(owners);
}

void ErpSimIbt::setAuthoriser(const QString& code, QSet<int> posFunctions)
{
    QMutexLocker lock(&mutex_);
    authorisers_[code] = std::move(posFunctions);
}

void ErpSimIbt::setDeviceBranch(std::optional<qint64> branchId)
{
    QMutexLocker lock(&mutex_);
    // Passing nullopt removes the override, and branchCapabilities goes back to the device that
    // registered last.
    deviceBranch_ = branchId;
}

void ErpSimIbt::setNotCarried(qint64 branchId, qint64 productId)
{
    QMutexLocker lock(&mutex_);
    notCarried_[branchId].insert(productId);
}

std::optional<ErpSimIbtTransfer> ErpSimIbt::transfer(qint64 id) const
{
    QMutexLocker lock(&mutex_);
    const auto found = transfers_.find(id);
    if (found == transfers_.end()) return std::nullopt;
    return found->second;
}

QList<qint64> ErpSimIbt::sentBy(qint64 branchId) const
{
    QMutexLocker lock(&mutex_);
    // value() gives an empty list for an unknown branch and, unlike operator[], adds no entry to
    // the index.
    return sentBy_.value(branchId);
}

QList<qint64> ErpSimIbt::receivedBy(qint64 branchId) const
{
    QMutexLocker lock(&mutex_);
    return receivedBy_.value(branchId);
}

QJsonObject ErpSimIbt::branchCapabilities() const
{
    std::optional<qint64> branch;
    {
        QMutexLocker lock(&mutex_);
        branch = deviceBranch_;
    }
    // The override wins over the registered device. With neither, the answer is still a success
    // but with branch 0, which send never accepts as a source.
    if (!branch) {
        if (const auto device = sync_.devices().latestDevice()) branch = device->identity.branchId;
    }
    return {{QStringLiteral("success"), true}, {QStringLiteral("branchId"), branch.value_or(0)}};
}

QJsonArray ErpSimIbt::ownerBranches(qint64 destinationBranchId) const
{
    QMutexLocker lock(&mutex_);
    QJsonArray out;
    for (const ErpSimIbtBranch& owner : owners_.value(destinationBranchId)) {
        out.append(QJsonObject{{QStringLiteral("id"), owner.id},
                               {QStringLiteral("code"), owner.code},
                               {QStringLiteral("name"), owner.name}});
    }
    return out;
}

std::optional<QJsonObject> ErpSimIbt::productAt(qint64 branchId, const QString& code) const
{
    // A product row without an ean reads as an empty string, so an empty code would otherwise
    // match it.
    if (code.isEmpty()) return std::nullopt;
    QSet<qint64> refused;
    {
        QMutexLocker lock(&mutex_);
        // Works on a copy of the branch's set, so the lock is not held by this method while it
        // walks the product rows.
        refused = notCarried_.value(branchId);
    }
    for (const ErpSimSyncRow& row : sync_.rows(QStringLiteral("product"))) {
        if (row.deleted) continue;
        const QJsonObject& p = row.payload;
        if (p.value(QStringLiteral("ean")).toString() != code && p.value(QStringLiteral("int_ean")).toString() != code)
            continue;
        // The first live row with the code decides: if the branch does not carry it, the search
        // ends here, even if a later row has the same code.
        if (refused.contains(p.value(QStringLiteral("id")).toInteger())) return std::nullopt;
        return p;
    }
    return std::nullopt;
}

QJsonObject ErpSimIbt::scanProduct(qint64 branchId, const QString& code) const
{
    const auto found = productAt(branchId, code);
    if (!found) return refusal(QStringLiteral("The product is not stocked at this branch."));
    const QJsonObject& p = *found;
    // Renames the table's columns to the keys of the answer. A column the row lacks is left out,
    // because a QJsonObject does not keep undefined values.
    return {
        {QStringLiteral("success"), true},
        {QStringLiteral("product"), QJsonObject{{QStringLiteral("id"), p.value(QStringLiteral("id"))},
                                                {QStringLiteral("ean"), p.value(QStringLiteral("ean"))},
                                                {QStringLiteral("intEan"), p.value(QStringLiteral("int_ean"))},
                                                {QStringLiteral("description"), p.value(QStringLiteral("description"))},
                                                {QStringLiteral("lastCost"), p.value(QStringLiteral("last_cost"))},
                                                {QStringLiteral("price"), p.value(QStringLiteral("price"))},
                                                {QStringLiteral("vatPerc"), p.value(QStringLiteral("vat_perc"))},
                                                {QStringLiteral("vatId"), p.value(QStringLiteral("vat_id"))},
                                                {QStringLiteral("decqty"), p.value(QStringLiteral("decqty"))},
                                                {QStringLiteral("inventory"), p.value(QStringLiteral("inventory"))}}}};
}

QJsonObject ErpSimIbt::scanTag(qint64 branchId, const QString& tagId) const
{
    for (const ErpSimSyncRow& row : sync_.rows(QStringLiteral("rfid_tag"))) {
        const QJsonObject& t = row.payload;
        // A tag that belongs to another branch is skipped like an unknown one, so both end in the
        // refusal after the loop.
        if (row.deleted || t.value(QStringLiteral("tag_id")).toString() != tagId ||
            t.value(QStringLiteral("branch_id")).toInteger() != branchId)
            continue;
        // The mere presence of sold_date makes the tag unavailable, even when its value is null.
        if (t.contains(QStringLiteral("sold_date")) || t.value(QStringLiteral("disabled")).toInteger() == 1)
            return refusal(QStringLiteral("The tag is not available."));
        {
            QMutexLocker lock(&mutex_);
            // Transit is tracked by the tag's row id, not by the tag_id string that was scanned.
            if (inTransit_.contains(t.value(QStringLiteral("id")).toInteger()))
                return refusal(QStringLiteral("The tag is already in transit."));
        }
        // Stays an empty object when no live product row has the tag's product_id; the scan still
        // succeeds. The ids are compared as JSON values, so a number does not equal a string of
        // the same digits.
        QJsonObject product;
        for (const ErpSimSyncRow& candidate : sync_.rows(QStringLiteral("product"))) {
            if (!candidate.deleted &&
                candidate.payload.value(QStringLiteral("id")) == t.value(QStringLiteral("product_id"))) {
                product = QJsonObject{{QStringLiteral("id"), candidate.payload.value(QStringLiteral("id"))},
                                      {QStringLiteral("ean"), candidate.payload.value(QStringLiteral("ean"))},
                                      {QStringLiteral("intEan"), candidate.payload.value(QStringLiteral("int_ean"))}};
                break;
            }
        }
        return {
            {QStringLiteral("success"), true},
            {QStringLiteral("tag"), QJsonObject{{QStringLiteral("id"), t.value(QStringLiteral("id"))},
                                                {QStringLiteral("tagId"), t.value(QStringLiteral("tag_id"))},
                                                {QStringLiteral("productId"), t.value(QStringLiteral("product_id"))},
                                                {QStringLiteral("ean"), t.value(QStringLiteral("ean"))}}},
            {QStringLiteral("product"), product}};
    }
    return refusal(QStringLiteral("The tag is not known at this branch."));
}

QJsonObject ErpSimIbt::history(std::optional<qint64> branchFromId, std::optional<qint64> branchToId, int page,
                               int pageSize) const
{
    QMutexLocker lock(&mutex_);
    // The sending branch takes precedence if both are given. The ids are in the order they were
    // put, oldest first.
    const QList<qint64> ids = branchFromId ? sentBy_.value(*branchFromId) : receivedBy_.value(branchToId.value_or(0));
    QJsonArray items;
    // Page 3 with 50 per page starts at index 100 and ends at 149 or at the last transfer. A page
    // past the end gives no items, but "total" still counts all of the branch's transfers.
    // Widening before the multiplication keeps large pages from overflowing int.
    const qsizetype first = static_cast<qsizetype>(std::max(page - 1, 0)) * std::max(pageSize, 1);
    for (qsizetype i = first; i < ids.size() && i < first + std::max(pageSize, 1); ++i)
        items.append(transfers_.at(ids.at(i)).header);
    return {{QStringLiteral("success"), true},
            {QStringLiteral("items"), items},
            {QStringLiteral("total"), static_cast<qint64>(ids.size())},
            {QStringLiteral("page"), page}};
}

QJsonObject ErpSimIbt::transferAnswer(qint64 id) const
{
    QMutexLocker lock(&mutex_);
    const auto found = transfers_.find(id);
    if (found == transfers_.end()) {
        return {{QStringLiteral("success"), false},
                {QStringLiteral("message"), QStringLiteral("No such transfer.")},
                {QStringLiteral("header"), QJsonValue::Null}};
    }
    return {{QStringLiteral("success"), true},
            {QStringLiteral("header"), found->second.header},
            {QStringLiteral("details"), found->second.details}};
}

QJsonObject ErpSimIbt::validateAuthorizer(const QJsonObject& body) const
{
    const QString sent = body.value(QStringLiteral("authCode")).toString();
    // Splits at the last comma, so the code itself may contain commas: "4711,12" asks whether code
    // 4711 authorises function 12. Without a comma, or with a function that is not a number,
    // functionOk stays false and the answer is a refusal.
    const qsizetype comma = sent.lastIndexOf(QLatin1Char(','));
    bool functionOk = false;
    const int function = comma < 0 ? 0 : sent.mid(comma + 1).toInt(&functionOk);
    const QString code = comma < 0 ? sent : sent.left(comma);
    QMutexLocker lock(&mutex_);
    const auto found = authorisers_.constFind(code);
    if (!functionOk || code.isEmpty() || found == authorisers_.cend() || !found->contains(function)) {
        return {{QStringLiteral("success"), false},
                {QStringLiteral("status"), QStringLiteral("error")},
                {QStringLiteral("message"), QStringLiteral("Invalid authoriser for this function.")}};
    }
    return {{QStringLiteral("success"), true}, {QStringLiteral("status"), QStringLiteral("OK")}};
}

namespace {

ErpSimIbt::Answer refused(const QString& message)
{
    return {422, {{QStringLiteral("success"), false}, {QStringLiteral("message"), message}}};
}

QString money2(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// The same lookup as in validateAuthorizer, for callers that know the function already; an unknown
// code authorises nothing.
bool ErpSimIbt::authorises(const QString& code, int posFunction) const
{
    QMutexLocker lock(&mutex_);
    const auto found = authorisers_.constFind(code);
    return found != authorisers_.cend() && found->contains(posFunction);
}

QString ErpSimIbt::branchName(qint64 branchId) const
{
    for (const ErpSimSyncRow& row : sync_.rows(QStringLiteral("branch"))) {
        if (!row.deleted && row.payload.value(QStringLiteral("id")).toInteger() == branchId)
            return row.payload.value(QStringLiteral("branch_name")).toString();
    }
    return {};
}

// Falls back to the branch id as text when no live row has the branch, so that a transfer number
// can still be formed.
QString ErpSimIbt::branchCode(qint64 branchId) const
{
    for (const ErpSimSyncRow& row : sync_.rows(QStringLiteral("branch"))) {
        if (!row.deleted && row.payload.value(QStringLiteral("id")).toInteger() == branchId)
            return row.payload.value(QStringLiteral("branch_code")).toString();
    }
    return QString::number(branchId);
}

// Checks run from the authoriser down to the single lines, and the first failure is returned.
// Nothing is recorded until all lines have passed, so a refused send leaves ledger and tags as
// they were.
ErpSimIbt::Answer ErpSimIbt::send(const QJsonObject& body)
{
    const qint64 from = body.value(QStringLiteral("sourceBranchId")).toInteger();
    const qint64 to = body.value(QStringLiteral("destinationBranchId")).toInteger();
    if (!authorises(body.value(QStringLiteral("authoriserCode")).toString(), 12))
        return refused(QStringLiteral("Invalid authoriser for this function."));
    // The test for zero matters because branchCapabilities answers 0 when no device is known,
    // which would equal a missing sourceBranchId.
    if (from <= 0 || from != branchCapabilities().value(QStringLiteral("branchId")).toInteger())
        return refused(QStringLiteral("The device does not belong to the source branch."));
    if (to <= 0 || to == from) return refused(QStringLiteral("The destination branch is not allowed."));
    const QJsonArray owners = ownerBranches(to);
    // The owner is checked when the destination has owners or when the request names one. A
    // subBranchId for a destination without owners is therefore refused, since it matches nothing
    // in an empty list.
    if (!owners.isEmpty() || body.contains(QStringLiteral("subBranchId"))) {
        const qint64 owner = body.value(QStringLiteral("subBranchId")).toInteger();
        const bool known = std::any_of(owners.begin(), owners.end(), [owner](const QJsonValue& value) {
            return value.toObject().value(QStringLiteral("id")).toInteger() == owner;
        });
        if (!known) return refused(QStringLiteral("Choose one of the destination's owner branches."));
    }
    const QJsonArray lines = body.value(QStringLiteral("lines")).toArray();
    if (lines.isEmpty()) return refused(QStringLiteral("The transfer has no lines."));

    QJsonArray details;
    double totalBt = 0;
    double vat = 0;
    int number = 0;
    for (const QJsonValue& value : lines) {
        const QJsonObject line = value.toObject();
        const QString ean = line.value(QStringLiteral("ean")).toString();
        const double quantity = line.value(QStringLiteral("qty")).toDouble();
        const auto source = productAt(from, ean);
        // The product must resolve at both ends, so one that either branch does not carry stops
        // the whole transfer.
        if (!source || !productAt(to, ean)) return refused(QStringLiteral("Product %1 cannot be transferred.").arg(ean));
        // A missing or non-numeric qty reads as 0 and is refused here too.
        if (quantity <= 0) return refused(QStringLiteral("Quantities must be above zero."));
        if (line.contains(QStringLiteral("rfidTagId"))) {
            QMutexLocker lock(&mutex_);
            if (inTransit_.contains(line.value(QStringLiteral("rfidTagId")).toInteger()))
                return refused(QStringLiteral("Tag %1 is already in transit.").arg(line.value(QStringLiteral("rfidTagId")).toInteger()));
        }
        const double cost = source->value(QStringLiteral("last_cost")).toVariant().toDouble();
        const double percent = source->value(QStringLiteral("vat_perc")).toVariant().toDouble();
        const double lineBt = cost * quantity;
        // The percentage is applied before dividing by 100, so rounding falls on whole cents. Cost
        // 19.99 times 3 is 59.97; at 15 percent that gives 899.55, rounded to 900, so VAT is 9.00
        // and the line total 68.97.
        const double lineVat = std::round(lineBt * percent) / 100.0;
        // The amounts before tax are summed unrounded and rounded once in the header, while the
        // VAT is a sum of line values already rounded to cents.
        totalBt += lineBt;
        vat += lineVat;
        QJsonObject detail{{QStringLiteral("line"), ++number},
                           {QStringLiteral("productId"), source->value(QStringLiteral("id"))},
                           {QStringLiteral("ean"), ean},
                           {QStringLiteral("description"), source->value(QStringLiteral("description"))},
                           {QStringLiteral("quantity"), line.value(QStringLiteral("qty"))},
                           {QStringLiteral("cost"), money2(cost)},
                           {QStringLiteral("price"), source->value(QStringLiteral("price"))},
                           {QStringLiteral("totalBt"), money2(lineBt)},
                           {QStringLiteral("vat"), money2(lineVat)},
                           {QStringLiteral("totalAt"), money2(lineBt + lineVat)},
                           {QStringLiteral("confirmed"), false}};
        if (line.contains(QStringLiteral("rfidTagId")))
            detail.insert(QStringLiteral("rfidTagId"), line.value(QStringLiteral("rfidTagId")));
        details.append(detail);
    }

    qint64 id = 0;
    {
        QMutexLocker lock(&mutex_);
        id = lastId_ + 1;
    }
    // The number is the id plus 100, padded to six digits: id 7 from a branch with code AB gives
    // IBT-AB-000107.
    const QString ibtNo =
        QStringLiteral("IBT-%1-%2").arg(branchCode(from)).arg(100 + id, 6, 10, QLatin1Char('0'));
    const QJsonObject header{{QStringLiteral("id"), id},
                             {QStringLiteral("ibtNo"), ibtNo},
                             {QStringLiteral("shiftNo"), body.value(QStringLiteral("shiftNo"))},
                             {QStringLiteral("branchFromId"), from},
                             {QStringLiteral("branchFromName"), branchName(from)},
                             {QStringLiteral("branchToId"), to},
                             {QStringLiteral("branchToName"), branchName(to)},
                             {QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                             {QStringLiteral("lines"), number},
                             {QStringLiteral("confirmed"), false},
                             {QStringLiteral("totalBt"), money2(totalBt)},
                             {QStringLiteral("vat"), money2(vat)},
                             {QStringLiteral("totalAt"), money2(totalBt + vat)},
                             {QStringLiteral("reference"), body.value(QStringLiteral("reference"))},
                             {QStringLiteral("remarks"), body.value(QStringLiteral("remarks"))}};
    putTransfer(header, details);
    {
        QMutexLocker lock(&mutex_);
        // Tags are marked after the transfer is recorded, under the same row ids that scanTag and
        // the line check above look up.
        for (const QJsonValue& value : lines) {
            const QJsonObject line = value.toObject();
            if (line.contains(QStringLiteral("rfidTagId")))
                inTransit_.insert(line.value(QStringLiteral("rfidTagId")).toInteger());
        }
    }
    return {200,
            {{QStringLiteral("status"), QStringLiteral("OK")},
             {QStringLiteral("success"), true},
             {QStringLiteral("ibtNo"), ibtNo},
             {QStringLiteral("ibtHeaderId"), id}}};
}

ErpSimIbt::Answer ErpSimIbt::confirm(const QJsonObject& body)
{
    const QString ibtNo = body.value(QStringLiteral("ibtNo")).toString();
    const qint64 branch = body.value(QStringLiteral("destinationBranchId")).toInteger();
    if (!authorises(body.value(QStringLiteral("authoriserCode")).toString(), 2))
        return refused(QStringLiteral("Invalid authoriser for this function."));
    // Held to the end, so that the check for an earlier confirmation and the change of the flags
    // cannot be split by another thread.
    QMutexLocker lock(&mutex_);
    // The ledger is keyed by id, so the number is found by walking it in id order; the first
    // transfer with that number decides the answer.
    for (auto& [id, transfer] : transfers_) {
        if (transfer.header.value(QStringLiteral("ibtNo")).toString() != ibtNo) continue;
        if (transfer.header.value(QStringLiteral("branchToId")).toInteger() != branch)
            return refused(QStringLiteral("IBT %1 is not addressed to this branch.").arg(ibtNo));
        // Makes confirmation a one-time step: repeating the request gives a 422, not a second
        // success.
        if (transfer.header.value(QStringLiteral("confirmed")).toBool())
            return refused(QStringLiteral("IBT %1 is already confirmed.").arg(ibtNo));
        transfer.header.insert(QStringLiteral("confirmed"), true);
        for (qsizetype i = 0; i < transfer.details.size(); ++i) {
            // Array elements are read as copies, so the changed line has to be written back with
            // replace.
            QJsonObject detail = transfer.details.at(i).toObject();
            detail.insert(QStringLiteral("confirmed"), true);
            transfer.details.replace(i, detail);
        }
        return {200,
                {{QStringLiteral("status"), QStringLiteral("OK")},
                 {QStringLiteral("success"), true},
                 {QStringLiteral("ibtNo"), ibtNo}}};
    }
    return refused(QStringLiteral("IBT %1 was not found.").arg(ibtNo));
}

} // namespace valtora::erpsim
