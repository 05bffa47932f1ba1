/*
 * Puts a disabled or sold RFID tag back into use on the word of an authorised employee. A request
 * passes three checks in turn: the authoriser's code (401), the tag itself (404) and whether it is
 * in transit (403); only then is the tag row changed and written back to the sync. Tags missing
 * from the synced table are also looked for among the held-back ones, which are guarded by the
 * store's mutex. Once the code is accepted, the answers name the authoriser, refusals included.
 */
#include "erp_sim_rfid_rehab.h"

#include "../erp_sim_routes.h"
#include "../erp_simulator.h"
#include "../sync/sync_state.h"

#include <QJsonValue>

#include <optional>

namespace valtora::erpsim {

namespace {

// The pos_function_id an employee must hold, with permission 1, to authorise a rehab.
constexpr qint64 rfidControlFunction = 33;

const QString tags = QStringLiteral("rfid_tag");

// Inserting an undefined value into a QJsonObject leaves the key out, so a missing column is
// turned into null to keep the key in the answer. It also lets a missing and a null column be
// tested alike.
QJsonValue orNull(const QJsonObject& row, const char* column)
{
    const QJsonValue value = row.value(QLatin1String(column));
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

// Blank parts are skipped so that a missing middle name leaves no double space. With no name at
// all, the login name stands in.
QString joined(const QJsonObject& row)
{
    QStringList parts;
    for (const char* column : {"first_name", "middle_name", "surname"}) {
        const QString part = row.value(QLatin1String(column)).toString().trimmed();
        if (!part.isEmpty()) parts.append(part);
    }
    return parts.isEmpty() ? row.value(QStringLiteral("login_name")).toString() : parts.join(u' ');
}

} // namespace

// The sync is held by reference and must outlive this object. The branch is a callable asked
// during each successful rehab, so a later change of the device's branch is picked up.
ErpSimRfidRehab::ErpSimRfidRehab(ErpSimSync& sync, DeviceBranch branch)
    : sync_(sync), branch_(std::move(branch)), mutex_(sync.store().mutex)
{
}

ErpSimRfidRehabAnswer ErpSimRfidRehab::rehab(const QJsonObject& body)
{
    const QString code = body.value(QStringLiteral("authCode")).toString().trimmed();
    // Upper case here and on the stored ids makes the tag match ignore case; the authoriser code
    // stays case-sensitive.
    const QString tagId = body.value(QStringLiteral("tagId")).toString().trimmed().toUpper();

    std::optional<QJsonObject> authoriser;
    for (const ErpSimSyncRow& row : sync_.rows(QStringLiteral("employee"))) {
        const QJsonObject& e = row.payload;
        // The test for an empty code matters: an employee without an auth_code reads as an empty
        // string and would match it.
        if (row.deleted || code.isEmpty() || e.value(QStringLiteral("auth_code")).toString() != code ||
            e.value(QStringLiteral("enabled")).toInteger() != 1)
            continue;
        const QJsonValue id = e.value(QStringLiteral("id"));
        bool granted = false;
        for (const ErpSimSyncRow& grant : sync_.rows(QStringLiteral("user_function"))) {
            const QJsonObject& g = grant.payload;
            // One live grant is enough. The ids are compared as JSON values, so a number does not
            // equal the same digits held as text.
            granted = granted || (!grant.deleted && g.value(QStringLiteral("employee_id")) == id &&
                                  g.value(QStringLiteral("pos_function_id")).toInteger() == rfidControlFunction &&
                                  g.value(QStringLiteral("permission")).toInteger() == 1);
        }
        // Goes on to the next employee rather than refusing, as another one with the same code may
        // hold the grant.
        if (!granted) continue;
        authoriser =
            QJsonObject{{QStringLiteral("id"), id},
                        {QStringLiteral("fullName"), joined(e)},
                        {QStringLiteral("administrator"), e.value(QStringLiteral("administrator")).toInteger() == 1},
                        {QStringLiteral("level"), e.value(QStringLiteral("level")).toInteger(1)}};
        break;
    }
    if (!authoriser) {
        // An unknown code, a disabled employee and a missing grant all get this same answer.
        return {401,
                {{QStringLiteral("success"), false},
                 {QStringLiteral("message"), QStringLiteral("The authoriser code is not valid.")},
                 {QStringLiteral("authoriser"), QJsonValue::Null}}};
    }

    std::optional<ErpSimSyncRow> found;
    for (const ErpSimSyncRow& row : sync_.rows(tags)) {
        // The scan does not stop at a match, so the last live row with this tag id wins.
        if (!row.deleted && row.payload.value(QStringLiteral("tag_id")).toString().toUpper() == tagId) found = row;
    }
    if (!found) {
        QMutexLocker lock(&mutex_);
        for (auto it = heldBack_.begin(); it != heldBack_.end(); ++it) {
            if (it->second.value(QStringLiteral("tag_id")).toString().toUpper() != tagId) continue;
            ErpSimSyncRow held;
            held.table = tags;
            // The guid is kept so that the write at the end files the tag under its own key.
            held.guid = it->first;
            held.payload = it->second;
            found = held;
            // The row has been copied by now. Erasing ends the iterator's validity, so the loop
            // must be left at once.
            heldBack_.erase(it);
            break;
        }
    }
    if (!found) {
        return {404,
                {{QStringLiteral("success"), false},
                 {QStringLiteral("message"), QStringLiteral("The tag is not known.")},
                 {QStringLiteral("authoriser"), *authoriser}}};
    }
    QJsonObject tag = found->payload;
    QString branchCode;
    for (const ErpSimSyncRow& branch : sync_.rows(QStringLiteral("branch"))) {
        // If no live branch matches, the code stays empty and the tag does not count as in
        // transit.
        if (!branch.deleted && branch.payload.value(QStringLiteral("id")) == tag.value(QStringLiteral("branch_id")))
            branchCode = branch.payload.value(QStringLiteral("branch_code")).toString().trimmed().toUpper();
    }
    // Takes the tag as a parameter because it is used both for the unchanged row of a refusal and
    // for the row after the changes.
    const auto answerTag = [](const QJsonObject& t) {
        return QJsonObject{{QStringLiteral("id"), orNull(t, "id")},
                           {QStringLiteral("tagId"), orNull(t, "tag_id")},
                           {QStringLiteral("ean"), orNull(t, "ean")},
                           {QStringLiteral("enabled"), t.value(QStringLiteral("enabled")).toInteger() == 1},
                           {QStringLiteral("disabled"), t.value(QStringLiteral("disabled")).toInteger() == 1},
                           {QStringLiteral("disabledReason"), orNull(t, "disabled_reason")},
                           {QStringLiteral("dateEnabled"), orNull(t, "date_enabled")},
                           {QStringLiteral("dateDisabled"), orNull(t, "date_disabled")},
                           {QStringLiteral("branchId"), orNull(t, "branch_id")},
                           {QStringLiteral("productId"), orNull(t, "product_id")},
                           {QStringLiteral("soldDate"), orNull(t, "sold_date")}};
    };
    if (branchCode == QLatin1String("TRN")) {
        return {403,
                {{QStringLiteral("success"), false},
                 {QStringLiteral("message"), QStringLiteral("The tag is in transit.")},
                 {QStringLiteral("tag"), answerTag(tag)},
                 {QStringLiteral("authoriser"), *authoriser}}};
    }

    // Must be worked out before the fields are overwritten below. Any one sign is enough: a tag
    // with enabled 1 and disabled 0 but a sold_date still counts. A missing enabled column counts
    // as enabled.
    const bool wasDisabled = tag.value(QStringLiteral("disabled")).toInteger() == 1 ||
                             tag.value(QStringLiteral("enabled")).toInteger(1) != 1 ||
                             !orNull(tag, "date_disabled").isNull() || !orNull(tag, "sold_date").isNull();
    // The tag moves to the device's branch; without a positive branch id it keeps the one it had.
    if (const qint64 branch = branch_(); branch > 0) tag.insert(QStringLiteral("branch_id"), branch);
    tag.insert(QStringLiteral("enabled"), 1);
    tag.insert(QStringLiteral("disabled"), 0);
    for (const char* cleared : {"disabled_reason", "date_disabled", "sold_date", "client_id"})
        tag.remove(QLatin1String(cleared));
    // A fixed time keeps answers repeatable. A tag that was already in use keeps its old date and
    // is answered with rehabbed false.
    if (wasDisabled) tag.insert(QStringLiteral("date_enabled"), QStringLiteral("2026-12-01 09:00:00"));
    // Written even when the tag was in use, since its branch may have changed. A held-back tag
    // enters the synced table here.
    sync_.putRow(tags, found->guid, tag);
    return {200,
            {{QStringLiteral("success"), true},
             {QStringLiteral("rehabbed"), wasDisabled},
             {QStringLiteral("tag"), answerTag(tag)},
             {QStringLiteral("authoriser"), *authoriser}}};
}

// Holding back a second tag under the same guid replaces the first.
void ErpSimRfidRehab::holdBackTag(const QString& guid, const QJsonObject& payload)
{
    QMutexLocker lock(&mutex_);
    heldBack_[guid] = payload;
}

void seedDemoRfidRehab(ErpSimRfidRehab& rehab, ErpSimSync& sync)
{
    // The id 9 is what the first demo tag's branch_id points to. Through it the tag resolves to
    // TRN, so its rehab is refused with 403.
    sync.putRow(QStringLiteral("branch"), QStringLiteral("demo-branch-trn"),
                {{QStringLiteral("id"), 9},
                 {QStringLiteral("branch_code"), QStringLiteral("TRN")},
                 {QStringLiteral("branch_name"), QStringLiteral("In transit")},
                 {QStringLiteral("company_id"), 1},
                 {QStringLiteral("is_warehouse"), 1}});
    sync.putRow(tags, QStringLiteral("demo-tag-9001"),
                {{QStringLiteral("id"), 9001},
                 {QStringLiteral("tag_id"), QStringLiteral("E28011700000000000009001")},
                 {QStringLiteral("product_id"), 1},
                 {QStringLiteral("branch_id"), 9},
                 {QStringLiteral("enabled"), 0},
                 {QStringLiteral("disabled"), 1},
                 {QStringLiteral("disabled_reason"), QStringLiteral("In transit")},
                 {QStringLiteral("date_disabled"), QStringLiteral("2026-11-25 08:00:00")}});
    // Given to the rehab alone and not put in the sync here, so it shows the fallback lookup: a
    // valid authoriser gets it back with rehabbed true.
    rehab.holdBackTag(QStringLiteral("demo-tag-9002"),
                      {{QStringLiteral("id"), 9002},
                       {QStringLiteral("tag_id"), QStringLiteral("E28011700000000000009002")},
                       {QStringLiteral("product_id"), 2},
                       {QStringLiteral("branch_id"), 2},
                       {QStringLiteral("enabled"), 0},
                       {QStringLiteral("disabled"), 1},
                       {QStringLiteral("disabled_reason"), QStringLiteral("Returned to supplier")},
                       {QStringLiteral("date_disabled"), QStringLiteral("2026-10-02 11:20:00")}});
}

// The handler keeps a reference to the rehab object, which must live as long as the route can be
// called.
void addRfidRehabEndpoints(ErpSimulator& simulator, ErpSimRfidRehab& rehab)
{
    simulator.route(Method::Post, routes::rfidRehab, Access::deviceSession, [&rehab](const ErpSimRequest& request) {
        const std::optional<QJsonObject> body = request.jsonObject();
        if (!body) return ErpSimResponse::error(400, QString(), QStringLiteral("The body is not a JSON object."));
        const ErpSimRfidRehabAnswer answer = rehab.rehab(*body);
        return ErpSimResponse::json(answer.status, answer.body);
    });
}

} // namespace valtora::erpsim
