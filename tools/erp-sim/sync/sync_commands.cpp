/*
 * Maps each upload command name to a function that commits one operation and answers with an
 * ErpSimSyncCommit. The constructor fills the map with defaults; a caller fetches a handler by
 * name and runs it with the operation, the terminal's identity and the tables. Row commands write
 * the tables through one common lambda, while quotations and transfers only get a version number.
 * Installation order matters, because the branch terminal and invoice handlers replace generic
 * ones put in by the loops before them. The map is guarded by the store's mutex, which the
 * handlers do not lock themselves.
 */
#include "sync_commands.h"

#include "../store/erp_sim_invoices.h"
#include "sync_json.h"
#include "sync_layby_posting.h"

#include <QMutexLocker>
#include <QStringList>

namespace valtora::erpsim {

namespace {

using syncjson::wholeNumber;

const QStringList rowCommands{QStringLiteral("UPDATE_BRANCH_TERMINAL"), QStringLiteral("APPLY_RFID_TAG"),
                              QStringLiteral("POST_PAYOUT"), QStringLiteral("UPSERT_SHIFT")};
const QStringList documentCommands{QStringLiteral("POST_INVOICE"), QStringLiteral("POST_QUOTATION"),
                                   QStringLiteral("SEND_IBT")};
// Columns under the higher-value rule of UPDATE_BRANCH_TERMINAL. A column that is not listed here
// is simply overwritten by what the terminal sends.
const QStringList terminalCounters{QStringLiteral("next_customer"), QStringLiteral("next_credit_note"),
                                   QStringLiteral("next_invoice"),  QStringLiteral("next_quotation"),
                                   QStringLiteral("next_ibt"),      QStringLiteral("next_pay_out"),
                                   QStringLiteral("next_pick"),     QStringLiteral("next_payment")};

} // namespace

ErpSimSyncCommands::ErpSimSyncCommands(ErpSimStore& shared) : shared_(shared)
{
    // Fills handlers_ without taking the store's mutex, as the object is still being constructed.
    installDefaultHandlers();
}

void ErpSimSyncCommands::setHandler(const QString& command, ErpSimSyncCommandHandler handler)
{
    QMutexLocker lock(&shared_.mutex);
    // Adds the command when the map lacks it, so a handler can also be set for a command without a
    // default.
    handlers_[command] = std::move(handler);
}

ErpSimSyncCommandHandler ErpSimSyncCommands::handler(const QString& command) const
{
    QMutexLocker lock(&shared_.mutex);
    const auto found = handlers_.find(command);
    // The handler is copied out, so it runs after this lock is released and a later setHandler()
    // does not affect it. Test it before calling: an empty std::function throws
    // std::bad_function_call.
    return found == handlers_.end() ? ErpSimSyncCommandHandler() : found->second;
}

void ErpSimSyncCommands::installDefaultHandlers()
{
    // Row commands carry the row's columns: the ERP keeps the row and hands it out again.
    const auto writeRow = [this](const QJsonObject& operation, const QJsonObject& payload,
                                 ErpSimSyncTables& tables) -> qint64 {
        const QString table = operation.value(QStringLiteral("tableName")).toString();
        const QString guid = operation.value(QStringLiteral("recordGuid")).toString();
        if (operation.value(QStringLiteral("operation")).toString() == QLatin1String("DELETE")) {
            // remove() can only mark a row that exists, so a delete of an unknown row first writes
            // it with the sent payload. That row ends at version 2: one write to appear, one to be
            // deleted. For a row already held, the sent payload is ignored.
            if (!tables.find(table, guid)) tables.put(table, guid, payload);
            // A repeated delete changes nothing here, and the row's present version is answered
            // again.
            tables.remove(table, guid, shared_.clock());
            return tables.find(table, guid)->version;
        }
        return tables.put(table, guid, payload);
    };
    for (const QString& command : rowCommands) {
        // Each handler holds its own copy of the local writeRow. The copy still carries the `this`
        // pointer, so no handler may run after this object is gone.
        handlers_[command] = [writeRow](const QJsonObject& operation, const ErpSimSyncIdentity&,
                                        ErpSimSyncTables& tables) {
            ErpSimSyncCommit commit;
            commit.serverVersion = writeRow(operation, operation.value(QStringLiteral("payload")).toObject(), tables);
            return commit;
        };
    }

    // The ERP updates the columns a terminal sends and keeps the rest of its row, its own id above
    // all (a terminal sends its row without one), so that the row still sets up other terminals.
    // The ERP's document counters never go back: a terminal that lost its counters gets the
    // ERP's higher values in the answer.
    handlers_[QStringLiteral("UPDATE_BRANCH_TERMINAL")] =
        [writeRow](const QJsonObject& operation, const ErpSimSyncIdentity& identity, ErpSimSyncTables& tables) {
            const QString table = operation.value(QStringLiteral("tableName")).toString();
            const QString guid = operation.value(QStringLiteral("recordGuid")).toString();
            const QJsonObject sentRow = operation.value(QStringLiteral("payload")).toObject();
            const ErpSimSyncRow* held = tables.find(table, guid);
            // Starts from a copy of the held row, so columns the terminal leaves out survive. A
            // row the ERP does not hold yet starts with the identity's terminal id, because the
            // loop below skips any id that was sent.
            QJsonObject payload = held ? held->payload : QJsonObject{{QStringLiteral("id"), identity.terminalId}};
            for (auto column = sentRow.begin(); column != sentRow.end(); ++column) {
                if (column.key() != QLatin1String("id")) payload.insert(column.key(), column.value());
            }
            // Has to come before writeRow(), since `held` points into the table and must still
            // show the old counters.
            for (const QString& counter : terminalCounters) {
                const auto sent = wholeNumber(payload.value(counter), true);
                const auto kept = held ? wholeNumber(held->payload.value(counter), true) : std::nullopt;
                // With 120 kept, a sent 95 becomes 120 and a sent 130 stays. A counter that was
                // not sent already has the kept value from the copy, so nothing changes for it.
                if (sent && kept && *kept > *sent) payload.insert(counter, *kept);
            }
            ErpSimSyncCommit commit;
            commit.serverVersion = writeRow(operation, payload, tables);
            commit.procedureResult = {{QStringLiteral("id"), identity.terminalId},
                                      {QStringLiteral("branch_id"), payload.value(QStringLiteral("branch_id"))},
                                      {QStringLiteral("terminal_no"), payload.value(QStringLiteral("terminal_no"))},
                                      {QStringLiteral("guid_branch_terminal"), guid}};
            for (const QString& counter : terminalCounters) {
                if (payload.contains(counter)) commit.procedureResult.insert(counter, payload.value(counter));
            }
            return commit;
        };

    for (const QString& command : documentCommands) {
        handlers_[command] = [](const QJsonObject& operation, const ErpSimSyncIdentity&, ErpSimSyncTables&) {
            ErpSimSyncCommit commit;
            // The version follows from the one the terminal names, not from a table row: base 4
            // gives 5, and a missing base gives 1.
            commit.serverVersion = wholeNumber(operation.value(QStringLiteral("baseServerVersion"))).value_or(0) + 1;
            return commit;
        };
    }

    // The ERP posts an invoice under the numbers the terminal issued, books it in its invoice
    // tables (so the invoice history and every area see it) and says so.
    handlers_[QStringLiteral("POST_INVOICE")] = [this](const QJsonObject& operation,
                                                       const ErpSimSyncIdentity& identity, ErpSimSyncTables& tables) {
        const QJsonObject payload = operation.value(QStringLiteral("payload")).toObject();
        ErpSimSyncCommit commit;
        commit.serverVersion = wholeNumber(operation.value(QStringLiteral("baseServerVersion"))).value_or(0) + 1;
        // A lay-by is posted under the ERP's own lay-by number, and the answer says so.
        if (payload.value(QStringLiteral("type")).toString() == QLatin1String("LBY")) {
            commit.procedureResult.insert(QStringLiteral("type"), QStringLiteral("LBY"));
            // The lay-by branch returns before bookUploadedInvoice(), so a lay-by goes through
            // postLaybyInvoice() alone, and an invoice id is taken here only for this type.
            commit.procedureResult.insert(QStringLiteral("invoice_no"),
                                          postLaybyInvoice(operation, identity.branchId, shared_.clock(),
                                                                           shared_.takeInvoiceId(), tables));
            return commit;
        }
        bookUploadedInvoice(shared_, operation, identity.branchId, *commit.serverVersion);
        commit.procedureResult.insert(QStringLiteral("invoice_no"), payload.value(QStringLiteral("invoice_no")));
        if (payload.value(QStringLiteral("type")).toString() == QLatin1String("CNT")) {
            // The payload calls the column credit_note_number, but the answer calls it
            // credit_note_no.
            commit.procedureResult.insert(QStringLiteral("credit_note_no"),
                                          payload.value(QStringLiteral("credit_note_number")));
        }
        return commit;
    };
}

} // namespace valtora::erpsim
