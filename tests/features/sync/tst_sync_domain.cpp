// The constant tables and value types of synchronisation: synchronised tables and their
// directions, procedure commands, wire texts, queue members, upload items, acknowledgements and
// the journal's credential blanking, and the value a failed step ends in.

#include "features/sync/data/sqlite_sync_storage.h"
#include "features/sync/domain/sync_acknowledgement.h"
#include "features/sync/domain/sync_api_exception.h"
#include "features/sync/domain/sync_credential_redaction.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"
#include "features/sync/domain/sync_procedure_config.h"
#include "features/sync/domain/sync_step_failure.h"

#include <QtTest>

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <typeinfo>

using namespace valtora;
using nlohmann::ordered_json;

using Thrower = std::function<void()>;
// Lets a test data column hold a callable, since QTest passes column values through QVariant. The
// macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(Thrower)

namespace {

// A failure as its catcher sees it: class, text, and for an API failure its message and status.
QStringList described(const std::exception& e)
{
    // typeid on a reference to a polymorphic object gives the class actually thrown, not
    // std::exception. The name's spelling depends on the compiler, so it is compared just with
    // names obtained the same way in className().
    QStringList out{QString::fromLatin1(typeid(e).name()), QString::fromUtf8(e.what())};
    // An API failure yields four entries and others two. A missing status is written as -1, which
    // keeps it apart from a real one.
    if (const auto* api = dynamic_cast<const SyncApiException*>(&e))
        out << QString::fromStdString(api->message()) << QString::number(api->statusCode().value_or(-1));
    return out;
}

// What the thrower throws, described, with the failure value made where it is caught.
QStringList caught(const Thrower& thrower, std::optional<SyncStepFailure>& failure)
{
    try {
        thrower();
    } catch (const std::exception& e) {
        // current() takes no argument and reads the exception being handled, so it must be called
        // inside the handler.
        failure = SyncStepFailure::current();
        return described(e);
    } catch (...) {
        // For something thrown that is not a std::exception there is no object to describe;
        // control falls through to the fixed text below.
        failure = SyncStepFailure::current();
    }
    // The class is left empty because the caller overwrites it. If the thrower did not throw at
    // all, this is returned too, but the failure stays unset and the caller's check on it fails.
    return {QString(), QStringLiteral("Unknown synchronization failure.")};
}

// Describes the raised exception in the same form as caught(), so the two lists can be compared
// entry by entry.
QStringList raisedAgain(const SyncStepFailure& failure)
{
    try {
        failure.raise();
    } catch (const std::exception& e) {
        return described(e);
    }
}

// The name of the static type E. It equals the first entry of described() exactly when the thrown
// object is of class E itself; a derived class has another name.
template <typename E> QString className()
{
    return QString::fromLatin1(typeid(E).name());
}

// Reads the bytes as UTF-8. Comparisons go through QString because QCOMPARE prints both values
// when they differ.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

QStringList names(const std::vector<std::string>& list)
{
    QStringList out;
    for (const auto& n : list)
        out << q(n);
    return out;
}

// Each value's kind, depth first: dump() writes an unsigned and a signed integer alike.
std::string kinds(const ordered_json& value)
{
    // One letter per value, counted from the library's type enumeration: a for null, b for object,
    // c for array, f for signed, g for unsigned, h for floating point. [1,-2] gives "cgf".
    std::string out(1, static_cast<char>('a' + static_cast<int>(value.type())));
    // Arrays and objects are walked by value, so member names do not appear in the result and have
    // to be compared by other means.
    if (value.is_structured()) {
        for (const auto& child : value)
            out += kinds(child);
    }
    return out;
}

} // namespace

// These tests need no database: they check fixed tables, conversions and value types directly.
// Most come in pairs, where the _data slot lists inputs with their expected results and the slot
// of the same name runs once per row. Refusals are expected results as well, marked in the data by
// an empty text, -1 or "error".
class TestSyncDomain : public QObject {
    Q_OBJECT

private slots:
    // An empty expected name means that the table must be refused.
    void guidColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("guid");
        QTest::newRow("employee_group is the _id exception") << "employee_group"
                                                             << "guid_employee_group_id";
        QTest::newRow("rfid_tag has no underscore") << "rfid_tag"
                                                    << "guid_rfidtag";
        QTest::newRow("customer") << "customer"
                                  << "guid_customer";
        QTest::newRow("invoice_payment") << "invoice_payment"
                                         << "guid_invoice_payment";
        // Has a guid column although the table moves in neither direction; see
        // directionPredicates_data.
        QTest::newRow("stock") << "stock"
                               << "guid_stock";
        QTest::newRow("bookkeeping table") << "sync_queue"
                                           << "";
        QTest::newRow("config") << "config"
                                << "";
        // The text begins with a real table name, but the lookup must match as a whole, so it is
        // refused like any unknown name.
        QTest::newRow("injection") << "invoice_header; DROP TABLE x"
                                   << "";
    }

    void guidColumns()
    {
        QFETCH(QString, table);
        QFETCH(QString, guid);
        try {
            // Also catches a refusal that did not happen: a name returned for an unsupported table
            // differs from the empty expectation.
            QCOMPARE(q(SyncSchema::guidColumn(table.toStdString())), guid);
        } catch (const SyncStateError& e) {
            // Reached when the lookup threw, which is right just for rows that expect no name.
            QVERIFY2(guid.isEmpty(), "a synchronised table was refused");
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unsupported synchronization table: ") + table);
        }
    }

    // The list has 50 entries and each needs its own order number, since the download sequence is
    // derived from it and a tie would leave two tables without a defined order.
    void fiftyTablesWithDistinctOrders()
    {
        QCOMPARE(syncEntityConfigs().size(), std::size_t(50));
        std::set<int> orders;
        for (const auto& entity : syncEntityConfigs()) {
            orders.insert(entity.order);
            // These two break the rule that the column is "guid_" plus the table name:
            // guid_employee_group_id has a suffix and guid_rfidtag lacks the underscore.
            if (entity.tableName != "employee_group" && entity.tableName != "rfid_tag") {
                QCOMPARE(q(std::string(entity.guidColumn)), QStringLiteral("guid_") + q(std::string(entity.tableName)));
            }
        }
        // A repeated number would collapse in the set and leave fewer than 50.
        QCOMPARE(orders.size(), std::size_t(50));
    }

    void directionPredicates_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("upload");
        // Being listed is not the same as being synchronised: the lookup finds the entry, yet both
        // predicates say no.
        QTest::newRow("customer is in the table but moves neither way") << "customer" << false << false;
        QTest::newRow("invoice_header uploads only") << "invoice_header" << false << true;
        QTest::newRow("invoice_detail uploads only") << "invoice_detail" << false << true;
        QTest::newRow("invoice_payment uploads only") << "invoice_payment" << false << true;
        QTest::newRow("branch_terminal both ways") << "branch_terminal" << true << true;
        QTest::newRow("rfid_tag both ways") << "rfid_tag" << true << true;
        QTest::newRow("product down") << "product" << true << false;
        QTest::newRow("stock none") << "stock" << false << false;
        QTest::newRow("shift up") << "shift" << false << true;
    }

    void directionPredicates()
    {
        QFETCH(QString, table);
        QFETCH(bool, download);
        QFETCH(bool, upload);
        const auto* entity = findSyncEntityConfig(table.toStdString());
        // Ends the test on an unknown table before the pointer is dereferenced below.
        QVERIFY(entity);
        QCOMPARE(SyncSchema::allowsDownload(*entity), download);
        QCOMPARE(SyncSchema::allowsUpload(*entity), upload);
    }

    void downloadOrderFollowsOrderNotSourceOrder()
    {
        // The 32 tables with the download flag, sorted by their order number. Tables that just
        // upload, such as shift, are absent, and so are customer and stock, which do neither.
        // Adding a download table or changing an order number means changing this list, and the
        // count of 32 in the dashboard tests if the length changes.
        const QStringList expected{"company",
                                   "branch_group",
                                   "employee",
                                   "branch",
                                   "branch_set",
                                   "brand",
                                   "branch_brands",
                                   "device_type",
                                   "device",
                                   "curr_code",
                                   "pay_type",
                                   "branch_terminal",
                                   "terminal_device",
                                   "employee_group",
                                   "employee_branch",
                                   "emp_grp_set",
                                   "pos_function",
                                   "user_function",
                                   "vat",
                                   "supplier",
                                   "icategory",
                                   "igroup",
                                   "isgroup",
                                   "season",
                                   "colour",
                                   "size",
                                   "style",
                                   "product",
                                   "kit",
                                   "rfid_tag",
                                   "sys_defaults",
                                   "system_attributes"};
        QCOMPARE(names(SyncSchema::entityNames()), expected);
    }

    // The upload flag on a table and the member lists of the procedures are kept in two places and
    // must name the same tables. A table flagged without a procedure, or a member without the
    // flag, makes the sets differ.
    void uploadTablesAreTheElevenProcedureMembers()
    {
        std::set<std::string> upload;
        for (const auto& entity : syncEntityConfigs()) {
            if (SyncSchema::allowsUpload(entity)) upload.emplace(entity.tableName);
        }
        std::set<std::string> members;
        // One procedure can carry several tables, which is how 7 procedures cover 11 tables.
        for (const auto& procedure : syncProcedureConfigs()) {
            for (auto table : procedure.tables)
                members.emplace(table);
        }
        QCOMPARE(upload.size(), std::size_t(11));
        QVERIFY(upload == members);
    }

    void procedureMaps()
    {
        QCOMPARE(syncProcedureConfigs().size(), std::size_t(7));
        // Lookup by source table accepts any member of a procedure, so a payment leads to the
        // command that posts the whole invoice.
        QCOMPARE(findSyncProcedureBySourceTable("invoice_payment")->command, SyncProcedureCommand::postInvoice);
        QCOMPARE(findSyncProcedureBySourceTable("quotation_detail")->command, SyncProcedureCommand::postQuotation);
        // Lookup by root table accepts just the head of a procedure; a detail table finds nothing,
        // although it belongs to one.
        QVERIFY(!findSyncProcedureByRootTable("invoice_detail"));
        QCOMPARE(syncPriorityClass("branch_terminal"), 10);
        QCOMPARE(syncPriorityClass("shift"), 30);
        QCOMPARE(syncPriorityClass("ibt_header"), 80);
        // customer is no member of any procedure and gets 1000, far above the classes of the
        // uploaded tables checked here.
        QCOMPARE(syncPriorityClass("customer"), 1000);
        // Both commands exist and can be read from their wire text, as commandWire shows, but have
        // no entry in the procedure table. A caller must be ready for a null result here.
        QVERIFY(!findSyncProcedure(SyncProcedureCommand::upsertCustomer));
        QVERIFY(!findSyncProcedure(SyncProcedureCommand::recoveryApplyRow));
    }

    void operationWire_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("operation"); // -1: refused
        QTest::newRow("insert") << "INSERT" << int(SyncOperation::insert);
        QTest::newRow("lower update") << "update" << int(SyncOperation::update);
        QTest::newRow("mixed delete") << "Delete" << int(SyncOperation::remove);
        // Close to two valid operations but not one of them, so it is refused and not mapped to
        // insert or update.
        QTest::newRow("upsert") << "UPSERT" << -1;
        QTest::newRow("blank") << "" << -1;
        // Case is ignored but surrounding blanks are not trimmed.
        QTest::newRow("padded") << " INSERT" << -1;
    }

    void operationWire()
    {
        QFETCH(QString, text);
        QFETCH(int, operation);
        try {
            const auto parsed = syncOperationFromWire(text.toStdString());
            // For a row that should be refused the expected value is -1, which matches no parsed
            // operation, so wrongly accepted text fails here.
            QCOMPARE(int(parsed), operation);
            // Writing back gives the upper-case form: "update" is read and "UPDATE" is written.
            QCOMPARE(q(std::string(toWire(parsed))), text.toUpper());
        } catch (const SyncFormatError& e) {
            QCOMPARE(operation, -1);
            // The message quotes the text as received, with its case and leading blank unchanged.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unsupported sync operation: ") + text);
        }
    }

    void acknowledgementStatusWire_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::newRow("synced") << "SYNCED" << int(SyncAcknowledgementStatus::synced);
        QTest::newRow("synced in lower case") << "synced" << int(SyncAcknowledgementStatus::synced);
        QTest::newRow("conflict mixed") << "Conflict" << int(SyncAcknowledgementStatus::conflict);
        QTest::newRow("failed") << "FAILED" << int(SyncAcknowledgementStatus::failed);
        // Unlike operations and commands, a status that is not recognised is not refused but read
        // as failed, so an answer that is not understood does not pass for a success.
        QTest::newRow("ok is failed") << "OK" << int(SyncAcknowledgementStatus::failed);
        QTest::newRow("empty is failed") << "" << int(SyncAcknowledgementStatus::failed);
    }

    void acknowledgementStatusWire()
    {
        QFETCH(QString, text);
        QFETCH(int, status);
        QCOMPARE(int(syncAcknowledgementStatusFromWire(text.toStdString())), status);
    }

    void commandWire()
    {
        // Commands are read without regard to case, like operations.
        QCOMPARE(syncProcedureCommandFromWire("post_invoice"), SyncProcedureCommand::postInvoice);
        QCOMPARE(syncProcedureCommandFromWire("UPSERT_CUSTOMER"), SyncProcedureCommand::upsertCustomer);
        QCOMPARE(syncProcedureCommandFromWire("recovery_apply_row"), SyncProcedureCommand::recoveryApplyRow);
        QVERIFY_THROWS_EXCEPTION(SyncFormatError, syncProcedureCommandFromWire("POST_RETURN"));
        // The message is checked separately because the macro above looks at the exception's class
        // alone. A hyphen in place of the underscore is enough for a refusal.
        try {
            syncProcedureCommandFromWire("post-invoice");
        } catch (const SyncFormatError& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Unsupported synchronization procedure command: post-invoice"));
        }
        QVERIFY(isHistoryDownload(SyncRunMode::ibtHistory));
        QVERIFY(isHistoryDownload(SyncRunMode::invoiceHistory));
        // A backfill also downloads, but it does not count as a history run.
        QVERIFY(!isHistoryDownload(SyncRunMode::downloadBackfill));
        QVERIFY(!isHistoryDownload(SyncRunMode::normal));
    }

    void memberJsonRoundTrip()
    {
        const SyncSourceMember member{"invoice_detail", "g2", 3, true};
        // Compares the text and not the parsed value, which fixes the member names and their order
        // as well.
        QCOMPARE(
            q(member.toJson().dump()),
            QStringLiteral(R"({"tableName":"invoice_detail","recordGuid":"g2","localVersion":3,"needsUpload":true})"));
        QCOMPARE(SyncSourceMember::fromJson(member.toJson()), member);
        // Only the JSON value true asks for upload; versions are truncated.
        const auto lenient = SyncSourceMember::fromJson(
            ordered_json::parse(R"({"tableName":"stock","recordGuid":"s","localVersion":2.9,"needsUpload":"true"})"));
        QCOMPARE(lenient.localVersion, 2);
        QVERIFY(!lenient.needsUpload);
        // The leniency above stops at the flag and at fractions: a guid that is no text or a
        // version that is no number is refused, not converted.
        QVERIFY_THROWS_EXCEPTION(SyncFormatError, SyncSourceMember::fromJson(ordered_json::parse(
                                                      R"({"tableName":"stock","recordGuid":7,"localVersion":1})")));
        QVERIFY_THROWS_EXCEPTION(SyncFormatError, SyncSourceMember::fromJson(ordered_json::parse(
                                                      R"({"tableName":"stock","recordGuid":"s","localVersion":"1"})")));
    }

    void uploadItemCarriesThePosMarkerOnlyForInvoices_data()
    {
        // Commands travel as int and are cast back in the test, which avoids registering the enum
        // as a metatype.
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("sent");
        QTest::newRow("invoice: appended last") << int(SyncProcedureCommand::postInvoice) << R"({"a":1,"b":2})"
                                                << R"({"a":1,"b":2,"pos":"true"})";
        // Assigning to an existing member of an ordered object keeps its position, so pos stays
        // first here, while a new one goes to the end as in the row above. The value becomes the
        // text "true", not a boolean.
        QTest::newRow("invoice: replaced in place")
            << int(SyncProcedureCommand::postInvoice) << R"({"pos":false,"b":2})"
            << R"({"pos":"true","b":2})";
        QTest::newRow("quotation: unchanged") << int(SyncProcedureCommand::postQuotation) << R"({"a":1})"
                                              << R"({"a":1})";
        QTest::newRow("invoice: empty") << int(SyncProcedureCommand::postInvoice) << R"({})"
                                        << R"({"pos":"true"})";
        // A list cannot hold a named member, so the whole payload gives way to an object with just
        // the marker.
        QTest::newRow("invoice: not an object") << int(SyncProcedureCommand::postInvoice) << R"([1,2])"
                                                << R"({"pos":"true"})";
        // The upload must write nested values, non-ASCII letters and fractions such as 0.15
        // exactly as they were read; the marker is the sole difference.
        QTest::newRow("invoice: escapes, text and numbers")
            << int(SyncProcedureCommand::postInvoice)
            << QString::fromUtf8(R"({"name":"Zoë \\ \n\t","lines":[{"qty":2.5,"vat_perc":0.15}],"n":null})")
            << QString::fromUtf8(
                   R"({"name":"Zoë \\ \n\t","lines":[{"qty":2.5,"vat_perc":0.15}],"n":null,"pos":"true"})");
    }

    void uploadItemCarriesThePosMarkerOnlyForInvoices()
    {
        QFETCH(int, command);
        QFETCH(QString, payload);
        QFETCH(QString, sent);
        SyncQueueItem item;
        item.id = 4;
        item.command = SyncProcedureCommand(command);
        item.tableName = "invoice_header";
        item.localId = 9;
        item.recordGuid = "g1";
        item.operation = SyncOperation::update;
        item.payload = ordered_json::parse(payload.toStdString());
        item.localVersion = 2;
        item.baseServerVersion = 5;
        item.idempotencyKey = "k";
        // Builds a new object; the marker goes into this copy and not into the item, which is
        // checked further down.
        const auto json = item.toUploadJson();
        QCOMPARE(q(json["payload"].dump()), sent);
        // The written-out form the body and the journal use is that object's compact text.
        QCOMPARE(q(item.toUploadText()), q(json.dump()));
        QCOMPARE(q(item.payload.dump()), payload); // the stored payload never holds the marker
        // Fixes the nine members of an upload item and their order.
        QStringList keys;
        for (auto it = json.begin(); it != json.end(); ++it)
            keys << q(it.key());
        QCOMPARE(keys, QStringList({"idempotencyKey", "command", "tableName", "localId", "recordGuid", "operation",
                                    "payload", "localVersion", "baseServerVersion"}));
        // An item without a local id keeps the member and sends null, so the set of names does not
        // change. The written-out form has to agree in this case too.
        item.localId.reset();
        QVERIFY(item.toUploadJson()["localId"].is_null());
        QCOMPARE(q(item.toUploadText()), q(item.toUploadJson().dump()));
    }

    void acknowledgementReading_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("read"); // toJson of what was read, or the failure
        // Two conversions at once: the status is written back in upper case and 7.9 is cut to 7,
        // not rounded to 8. Members that were not in the answer come back as null.
        QTest::newRow("lower-case synced with version")
            << R"({"idempotencyKey":"k","status":"synced","serverVersion":7.9,"procedureResult":{"x":1}})"
            << R"({"idempotencyKey":"k","status":"SYNCED","serverVersion":7,"conflictId":null,"serverPayload":null,"procedureResult":{"x":1},"message":null})";
        // A missing status counts as failed, and the number 42 is accepted as a message and turned
        // into text.
        QTest::newRow("no status is failed")
            << R"({"idempotencyKey":"k","message":42})"
            << R"({"idempotencyKey":"k","status":"FAILED","serverVersion":null,"conflictId":null,"serverPayload":null,"procedureResult":null,"message":"42"})";
        // Payload and result are kept just when they are objects, so the list and the text become
        // null. The conflict id 12 becomes "12", like the message above.
        QTest::newRow("other text is failed, non-objects dropped")
            << R"({"idempotencyKey":"k","status":"DONE","serverPayload":[1],"procedureResult":"x","conflictId":12})"
            << R"({"idempotencyKey":"k","status":"FAILED","serverVersion":null,"conflictId":"12","serverPayload":null,"procedureResult":null,"message":null})";
        // The key is held to a stricter rule than message and conflict id: a number is refused and
        // not turned into text.
        QTest::newRow("key must be a text") << R"({"idempotencyKey":5,"status":"SYNCED"})"
                                            << "error";
        QTest::newRow("version must be a number") << R"({"idempotencyKey":"k","serverVersion":"7"})"
                                                  << "error";
    }

    void acknowledgementReading()
    {
        QFETCH(QString, json);
        QFETCH(QString, read);
        try {
            const auto ack = SyncAcknowledgement::fromJson(ordered_json::parse(json.toStdString()));
            QCOMPARE(q(ack.toJson().dump()), read);
        } catch (const SyncFormatError&) {
            // If a row that expects text throws, its expected text differs from "error" and the
            // comparison fails. A row that expects a refusal fails above instead, when its
            // document is read after all.
            QCOMPARE(read, QStringLiteral("error"));
        }
    }

    void credentialKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("credential");
        QTest::newRow("voucher terminal password") << "voucher_terminal_password" << true;
        QTest::newRow("password") << "Password" << true;
        QTest::newRow("auth_code") << "auth_code" << true;
        // Found in camel case as well as with underscores, and "Password" shows that capitals do
        // not matter.
        QTest::newRow("refresh token") << "refreshToken" << true;
        QTest::newRow("client secret") << "client_secret" << true;
        QTest::newRow("authoriser is a name") << "authoriser" << false;
        // Contains "auth_code", which is a credential by itself. Matching on a part of the name
        // would blank the approval code too.
        QTest::newRow("card approval code") << "cc_auth_code" << false;
        // Begins with "pass" but is not a password.
        QTest::newRow("passport") << "passport" << false;
        QTest::newRow("pin_code") << "pin_code" << true;
        // The letters "pin" occur inside "shipping", yet just a separate word as in pin_code
        // counts.
        QTest::newRow("shipping") << "oms_shipping_reference_id" << false;
    }

    void credentialKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, credential);
        QCOMPARE(isCredentialKey(key.toStdString()), credential);
    }

    // Whether the journal must blank anything: exactly when redaction would change the document.
    void holdsCredentialsWhenRedactionWouldChangeTheDocument_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("holds");
        QTest::newRow("none") << R"({"a":1,"lines":[{"qty":1}]})" << false;
        QTest::newRow("at the top") << R"({"a":1,"auth_code":"1234"})" << true;
        QTest::newRow("deep in a list") << R"({"lines":[{"qty":1},{"x":{"Password":7}}]})" << true;
        // Null and empty text are left as they are by redaction, so neither counts as holding a
        // credential.
        QTest::newRow("null") << R"({"voucher_terminal_password":null})" << false;
        QTest::newRow("already blank") << R"({"voucher_terminal_password":""})" << false;
        // What lies under a credential key is replaced as a whole, even an empty object, so {}
        // becomes "" and the document changes.
        QTest::newRow("an object under the key") << R"({"token":{}})" << true;
        // The word stands here as a value; names of members decide, not their contents.
        QTest::newRow("not an object") << R"([1,"password"])" << false;
    }

    void holdsCredentialsWhenRedactionWouldChangeTheDocument()
    {
        QFETCH(QString, document);
        QFETCH(bool, holds);
        const auto json = ordered_json::parse(document.toStdString());
        // Both functions are held to the same expectation, so a change to the rule in one of them
        // without the other fails here.
        QCOMPARE(holdsCredentials(json), holds);
        QCOMPARE(redactCredentials(json) != json, holds);
    }

    // Queued payloads are read with a parser of our own; it must give what the library gives,
    // member order, number kinds and repeated keys included, and refuse what it refuses.
    void parsedDocumentsAreTheLibrarysOwn_data()
    {
        // Bytes and not QString, because one row holds a sequence that is not valid UTF-8 and
        // would not survive the conversion.
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("queued command") << QByteArray(
            "{\"_sync\":{\"command\":\"POST_INVOICE\",\"localId\":7,\"members\":[{\"table\":"
            "\"invoice_header\",\"version\":1}]},\"payload\":{\"z\":1,\"a\":-2,\"m\":2.50,\"lines\":"
            "[{\"qty\":1e2,\"price\":\"10.00\"},{}],\"void\":false,\"note\":null}}");
        // Reads as {"a":"three","b":{"x":[2]},"c":0}: the second "a" replaces the value but does
        // not move the member behind "b".
        QTest::newRow("repeated keys keep the first place and the last value")
            << QByteArray("{\"a\":1,\"b\":{\"x\":1,\"x\":[2]},\"a\":\"three\",\"c\":0}");
        QTest::newRow("empty containers") << QByteArray("{\"o\":{},\"l\":[],\"n\":[[],[{}]]}");
        QTest::newRow("a bare scalar") << QByteArray(" 42 ");
        QTest::newRow("a bare list") << QByteArray("[1,\"two\",3.0,true,null]");
        // The largest unsigned and the smallest signed 64-bit numbers stay integers, and one more
        // than the largest becomes floating point. 0 is unsigned and -0 signed although both are
        // written as 0, so the kinds are "cgfhgf".
        QTest::newRow("integer limits") << QByteArray(
            "[18446744073709551615,-9223372036854775808,18446744073709551616,0,-0]");
        QTest::newRow("escapes and non-ASCII")
            << QByteArray("{\"t\\\"ab\":\"line\\nnext \\u00e9 \\ud83d\\ude00 \xc3\xb1\"}");
        // From here on the texts must be refused by both parsers.
        QTest::newRow("empty text") << QByteArray("");
        QTest::newRow("cut short") << QByteArray("{\"a\":[1,2");
        QTest::newRow("trailing text") << QByteArray("{\"a\":1} x");
        QTest::newRow("bytes that are not UTF-8") << QByteArray("{\"a\":\"\xff\xfe\"}");
        QTest::newRow("a comment") << QByteArray("{\"a\":1 /* no */}");
        QTest::newRow("a key that is no text") << QByteArray("{1:2}");
    }

    void parsedDocumentsAreTheLibrarysOwn()
    {
        QFETCH(QByteArray, text);
        // Points into the byte array, which must therefore stay alive and unchanged while the view
        // is in use.
        const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
        // No callback and no exceptions: for invalid text the library returns a discarded value,
        // which can be compared with what our own parser returns.
        const auto expected = ordered_json::parse(view.begin(), view.end(), nullptr, false);
        const auto parsed = parseOrderedJson(view);
        QCOMPARE(parsed.is_discarded(), expected.is_discarded());
        // Both refused the text, so there is no content left to compare.
        if (expected.is_discarded()) return;
        // The text shows differences in order and content. The kinds are needed as well, because a
        // signed and an unsigned 1 give the same text and also compare equal.
        QCOMPARE(q(parsed.dump()), q(expected.dump()));
        QCOMPARE(kinds(parsed), kinds(expected));
        QVERIFY(parsed == expected);
    }

    // A failure kept as a value and raised again where the run ends is what its caller would have
    // caught had it passed straight on: the synchronisation failures as themselves (an API
    // failure with its message and status), any other as the standard class it belongs to.
    void aFailureRaisedAgainKeepsItsClassAndText_data()
    {
        // Each row holds code that throws and the class expected after the failure was stored and
        // raised again.
        QTest::addColumn<Thrower>("thrower");
        QTest::addColumn<QString>("raisedAs");
        QTest::newRow("API, with a status")
            << Thrower([] { throw SyncApiException("The device is not registered.", 403); })
            << className<SyncApiException>();
        // Without a status the description ends in -1 on both sides, so a status made up on the
        // way would show.
        QTest::newRow("API, no answer") << Thrower([] { throw SyncApiException("The connection was refused."); })
                                        << className<SyncApiException>();
        QTest::newRow("state") << Thrower([] { throw SyncStateError("A synchronization run is already active."); })
                               << className<SyncStateError>();
        QTest::newRow("argument") << Thrower([] { throw SyncArgumentError("Unsafe SQL identifier"); })
                                  << className<SyncArgumentError>();
        QTest::newRow("format") << Thrower([] { throw SyncFormatError("An upload acknowledgement is not an object."); })
                                << className<SyncFormatError>();
        // range_error comes back as its base runtime_error. The exact class is lost, but a handler
        // for runtime_error still catches it and the text is kept.
        QTest::newRow("another runtime failure")
            << Thrower([] { throw std::range_error("database is locked"); }) << className<std::runtime_error>();
        // invalid_argument is itself a logic_error, yet it must come back as itself and not as the
        // wider class used for out_of_range below.
        QTest::newRow("another invalid argument")
            << Thrower([] { throw std::invalid_argument("bad value"); }) << className<std::invalid_argument>();
        QTest::newRow("another logic failure")
            << Thrower([] { throw std::out_of_range("no such column"); }) << className<std::logic_error>();
        // There is no text to keep, so the failure gets the fixed one that caught() returns.
        QTest::newRow("no std::exception") << Thrower([] { throw 42; }) << className<std::runtime_error>();
    }

    void aFailureRaisedAgainKeepsItsClassAndText()
    {
        QFETCH(Thrower, thrower);
        QFETCH(QString, raisedAs);
        std::optional<SyncStepFailure> failure;
        QStringList expected = caught(thrower, failure);
        // The value is dereferenced below, so the test has to stop here if nothing was captured.
        QVERIFY(failure.has_value());
        QCOMPARE(q(failure->text), expected.at(1));
        // Just the class may change on the way, so it alone is replaced. For the range_error row
        // the list becomes the name of runtime_error followed by "database is locked"; for an API
        // failure the message and status stay in the comparison.
        expected[0] = raisedAs;
        QCOMPARE(raisedAgain(*failure), expected);
    }

    void redactionBlanksAtAnyDepthAndKeepsOrder()
    {
        const auto document = ordered_json::parse(
            R"({"payload":{"next_invoice":121,"voucher_terminal_password":"s3cret","lines":[{"password":7,"qty":1}]},"auth_code":null,"token":{"a":1}})");
        // Names stay in place and just values are blanked, the number 7 as well as the text.
        // next_invoice and qty are untouched, the null under auth_code stays null, and the object
        // under token is replaced without looking inside.
        QCOMPARE(
            q(redactCredentials(document).dump()),
            QStringLiteral(
                R"({"payload":{"next_invoice":121,"voucher_terminal_password":"","lines":[{"password":"","qty":1}]},"auth_code":null,"token":""})"));
    }
};

// Needs no GUI application, and the included moc output belongs to the Q_OBJECT class defined in
// this source file.
QTEST_GUILESS_MAIN(TestSyncDomain)
#include "tst_sync_domain.moc"
