/*
 * Answers two requests a sale makes directly: finding a credit note by its number and creating a
 * customer. Credit notes are held in a hash of ErpSimSales and are found only after
 * `putCreditNote` has stored them, while customers are written as rows of ErpSimSync, where
 * synchronisation can pick them up. `addSalesEndpoints` turns HTTP requests into calls on
 * ErpSimSales, and turns a missing note or a thrown refusal into an error response. The methods
 * lock the mutex of the sync store, so sales and sync data change under one lock.
 */
#include "sales_state.h"

#include "../erp_sim_routes.h"
#include "../erp_simulator.h"
#include "../sync/sync_state.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QUuid>

namespace valtora::erpsim {

namespace {

// Storing and looking up must both go through this, or they would miss each other: " cn12 " and
// "CN12" give the same key.
QString noteKey(const QString& number)
{
    return number.trimmed().toUpper();
}

// A missing key or a value that isn't a string gives an empty text, so callers need only test for
// empty.
QString text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString().trimmed();
}

// The pattern comes first because QUuid also parses other spellings, such as one in braces. The
// null test then refuses the id of all zeros, which fits the pattern.
bool isRequestId(const QString& id)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(id).hasMatch() && !QUuid::fromString(id).isNull();
}

// Renames the row's keys to those of the answer. New and repeated requests both end here, so they
// get the same reply.
QJsonObject identityOf(const QJsonObject& payload)
{
    return {{QStringLiteral("success"), true},
            {QStringLiteral("id"), payload.value(QStringLiteral("id"))},
            {QStringLiteral("customerno"), payload.value(QStringLiteral("customer_no"))},
            {QStringLiteral("guidcustomer"), payload.value(QStringLiteral("guid_customer"))}};
}

} // namespace

// Both members are references, so `sync` and its store must outlive this object.
ErpSimSales::ErpSimSales(ErpSimSync& sync) : sync_(sync), mutex_(sync.store().mutex) {}

void ErpSimSales::putCreditNote(const QJsonObject& note)
{
    QMutexLocker lock(&mutex_);
    const QJsonValue number = note.value(QStringLiteral("credNoteNumber"));
    // A note stored under a known number replaces the earlier one.
    creditNotes_.insert(noteKey(number.isString() ? number.toString() : QString::number(number.toDouble())), note);
}

void ErpSimSales::clearCreditNotes()
{
    QMutexLocker lock(&mutex_);
    creditNotes_.clear();
}

std::optional<QJsonObject> ErpSimSales::creditNote(const QString& number) const
{
    QMutexLocker lock(&mutex_);
    const auto it = creditNotes_.constFind(noteKey(number));
    if (it == creditNotes_.constEnd()) return std::nullopt;
    // Returns a copy, which stays valid after the lock is released.
    return *it;
}

QJsonObject ErpSimSales::createCustomer(const QJsonObject& request)
{
    QMutexLocker lock(&mutex_);
    // Put in lower case so that a repeat of the id in capitals finds the same row.
    const QString requestId = text(request, "requestId").toLower();
    if (!isRequestId(requestId)) throw ErpSimSyncRefusal(400, QStringLiteral("The request id is not valid."));
    const QString firstName = text(request, "firstName");
    const QString surname = text(request, "surname");
    const QString company = text(request, "company");
    if (firstName.isEmpty() && surname.isEmpty() && company.isEmpty()) {
        throw ErpSimSyncRefusal(400, QStringLiteral("The customer has no name."));
    }
    // The request id is the customer's identity: a repeated request answers the same customer.
    if (const auto existing = sync_.row(QStringLiteral("customer"), requestId)) return identityOf(existing->payload);

    // The next id is one above the highest in the table, or 1 if the table is empty. The lock is
    // held from the lookup to `putRow`, so two threads can't pick the same id or create the same
    // customer twice.
    qint64 id = 0;
    for (const ErpSimSyncRow& row : sync_.rows(QStringLiteral("customer"))) {
        id = std::max<qint64>(id, row.payload.value(QStringLiteral("id")).toInteger());
    }
    ++id;
    // The number is padded to six digits, so id 4 becomes N000004.
    const QJsonObject payload{
        {QStringLiteral("id"), id},
        {QStringLiteral("guid_customer"), requestId},
        {QStringLiteral("customer_no"), QStringLiteral("N%1").arg(id, 6, 10, QLatin1Char('0'))},
        {QStringLiteral("first_name"), firstName},
        {QStringLiteral("surname"), surname},
        {QStringLiteral("company"), company},
        {QStringLiteral("email"), text(request, "email")},
        {QStringLiteral("cell"), text(request, "cell")},
        {QStringLiteral("phone"), text(request, "phone")},
        {QStringLiteral("address"), text(request, "address")},
        {QStringLiteral("city"), text(request, "city")},
        {QStringLiteral("state"), text(request, "state")},
        {QStringLiteral("country"), text(request, "country")},
        {QStringLiteral("zip_code"), text(request, "postalCode")},
        {QStringLiteral("vat_no"), text(request, "vatNo")},
        {QStringLiteral("crn"), text(request, "crn")},
        {QStringLiteral("type"), QStringLiteral("CASH")},
        {QStringLiteral("discount"), 0},
        {QStringLiteral("without_vat"), request.value(QStringLiteral("withoutVat")).toBool() ? 1 : 0},
        {QStringLiteral("cash_only"), 0},
        {QStringLiteral("balance"), QStringLiteral("0.00")},
        {QStringLiteral("credit_limit"), QStringLiteral("0.00")}};
    sync_.putRow(QStringLiteral("customer"), requestId, payload);
    // Counted after the row is stored, so refused and repeated requests leave the count alone.
    ++created_;
    return identityOf(payload);
}

int ErpSimSales::createdCustomers() const
{
    QMutexLocker lock(&mutex_);
    return created_;
}

void addSalesEndpoints(ErpSimulator& simulator, ErpSimSales& sales)
{
    // The handlers keep this pointer, so `sales` must live as long as the simulator can serve
    // requests.
    ErpSimSales* state = &sales;
    simulator.route(Method::Get, routes::creditNote, Access::deviceSession, [state](const ErpSimRequest& request) {
        const QString number =
            request.query.queryItemValue(QStringLiteral("credNoteNumber"), QUrl::FullyDecoded).trimmed();
        if (number.isEmpty()) {
            return ErpSimResponse::error(400, QString(), QStringLiteral("The credit note number is missing."));
        }
        const auto note = state->creditNote(number);
        if (!note) return ErpSimResponse::error(404, QString(), QStringLiteral("The credit note was not found."));
        return ErpSimResponse::json(200, {{QStringLiteral("success"), true}, {QStringLiteral("creditNote"), *note}});
    });
    simulator.route(
        Method::Post, routes::nativePosCustomers, Access::deviceSession, [state](const ErpSimRequest& request) {
            const std::optional<QJsonObject> body = request.jsonObject();
            if (!body) {
                return ErpSimResponse::error(400, QString(), QStringLiteral("The body is not a JSON object."));
            }
            // A refusal carries its own status and message, which become the response.
            try {
                return ErpSimResponse::json(200, state->createCustomer(*body));
            } catch (const ErpSimSyncRefusal& refusal) {
                return ErpSimResponse::error(refusal.status(), QString(), QString::fromUtf8(refusal.what()));
            }
        });
}

} // namespace valtora::erpsim
