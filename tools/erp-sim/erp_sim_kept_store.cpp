/*
 * Turns the simulator's lasting state into one JSON document and back, and moves that document to
 * and from disk. Saving takes the snapshot under the store's lock and writes it out afterwards.
 * Loading checks the document's envelope first, then swaps the parts in under the same lock,
 * putting the upload ledger back if the tables are refused. Problems found here surface as
 * std::runtime_error with a readable message.
 */
#include "erp_sim_kept_store.h"

#include "erp_simulator.h"
#include "payments/erp_sim_debtor_payments.h"
#include "store/erp_sim_store.h"
#include "sync/sync_state.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSaveFile>

#include <stdexcept>

namespace valtora::erpsim {

namespace {

// Written into each file and compared on restore, together with the version; changing either makes
// files kept earlier unreadable.
const QString formatName = QStringLiteral("erp-sim kept store");
constexpr int formatVersion = 1;

[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

} // namespace

QByteArray keptStoreJson(ErpSimulator& erp)
{
    ErpSimStore& store = erp.store();
    // One lock over the tables and the ledger, so the file never holds a row without the upload
    // that wrote it, or the other way round.
    QMutexLocker lock(&store.mutex);
    const QJsonObject kept{{QStringLiteral("format"), formatName},
                           {QStringLiteral("version"), formatVersion},
                           {QStringLiteral("nextInvoiceId"), store.nextInvoiceId()},
                           {QStringLiteral("tables"), store.tables.toJson()},
                           {QStringLiteral("uploadLedger"), erp.sync().uploads().keptLedger()},
                           {QStringLiteral("debtorPaymentLedger"), erp.debtorPayments().keptLedger()}};
    return QJsonDocument(kept).toJson(QJsonDocument::Compact);
}

void restoreKeptStore(ErpSimulator& erp, const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // An empty file ends here too, since empty input is not valid JSON.
    if (error.error != QJsonParseError::NoError)
        fail(QStringLiteral("the kept store is not JSON: ") + error.errorString());
    const QJsonObject kept = document.object();
    // A missing key reads as an empty string or 0, and a top-level array as an empty object, so
    // these fail the comparison as well.
    if (kept.value(QStringLiteral("format")).toString() != formatName ||
        kept.value(QStringLiteral("version")).toInt() != formatVersion)
        fail(QStringLiteral("the file is not a kept store of this erp-sim"));
    const QJsonValue nextInvoiceId = kept.value(QStringLiteral("nextInvoiceId"));
    // A number held as a string is refused, as is anything below 1; a fraction passes and is cut
    // off later, 7.9 becoming 7.
    if (!nextInvoiceId.isDouble() || nextInvoiceId.toDouble() < 1)
        fail(QStringLiteral("the kept store has no next invoice id"));
    if (!kept.value(QStringLiteral("tables")).isArray() || !kept.value(QStringLiteral("uploadLedger")).isArray())
        fail(QStringLiteral("the kept store has no tables or no upload ledger"));

    // A file kept before payments on account were kept holds none.
    const std::vector<ErpSimPostedPayment> payments =
        ErpSimDebtorPayments::readKeptLedger(kept.value(QStringLiteral("debtorPaymentLedger")).toArray());

    ErpSimStore& store = erp.store();
    QMutexLocker lock(&store.mutex);
    // Each part is checked whole before it replaces anything; the tables go last but one, and
    // give back the ledger they would have left alone if they throw.
    const QJsonArray previousLedger = erp.sync().uploads().keptLedger();
    // Ledger and tables must change together: a ledger from one file beside tables from another
    // would answer repeated uploads for rows that are not there.
    erp.sync().uploads().restoreLedger(kept.value(QStringLiteral("uploadLedger")).toArray());
    try {
        store.tables.restore(kept.value(QStringLiteral("tables")).toArray());
    } catch (...) {
        erp.sync().uploads().restoreLedger(previousLedger);
        // Rethrown as it came, so the caller learns why the tables were refused; the invoice id
        // and the payments have not been touched yet.
        throw;
    }
    store.setNextInvoiceId(static_cast<qint64>(nextInvoiceId.toDouble()));
    erp.debtorPayments().restoreLedger(payments);
}

void saveKeptStore(ErpSimulator& erp, const QString& path)
{
    // The snapshot is complete, and its lock released, before the file is opened, so slow disk
    // work does not hold up requests.
    const QByteArray json = keptStoreJson(erp);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString());
    // Set while the temporary file is still empty, before any employee data goes into it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write counts as a failure. Without a successful commit, QSaveFile drops its
    // temporary file and the one already at the path stays.
    if (file.write(json) != json.size() || !file.commit())
        fail(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString());
}

bool loadKeptStore(ErpSimulator& erp, const QString& path)
{
    QFile file(path);
    // No file is the normal state of a first run, so it is reported by the return value and not by
    // an exception.
    if (!file.exists()) return false;
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
    try {
        restoreKeptStore(erp, file.readAll());
    } catch (const std::exception& error) {
        // Puts the path in front of the reason, since restoreKeptStore() sees only bytes and
        // cannot name the file.
        fail(path + QStringLiteral(": ") + QString::fromStdString(error.what()));
    }
    return true;
}

} // namespace valtora::erpsim
