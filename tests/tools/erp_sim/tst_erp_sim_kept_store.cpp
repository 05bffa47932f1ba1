// erp-sim's store kept in a file between runs, for a terminal that keeps its database: the real
// synchronisation engine on the terminal's database uploads to erp-sim, erp-sim "restarts" (its
// store replaced by what a fresh start holds), and the terminal's next synchronisation meets the
// ERP where it left it only when the kept file was taken up. The file gives back every row's
// version and place in its change list, the upload ledger and the next document id; a file it
// cannot read changes nothing.

#include "../../features/sync/engine/engine_fixture.h"

#include "erp-sim/erp_sim_kept_store.h"
#include "erp-sim/store/erp_sim_store.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QtTest>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;

namespace {

const QString terminalTable = QStringLiteral("branch_terminal");
const QString terminalGuid = QString::fromLatin1(SyncStoreFixture::terminalGuid);

// The ERP's copy of the terminal row at the version the fixture's terminal last heard of, as the
// demo's catalogue holds it before any upload.
void seedTerminalRow(ErpSimulator& erp)
{
    QMutexLocker lock(&erp.store().mutex);
    erp.store().tables.put(terminalTable, terminalGuid,
                           {{QStringLiteral("id"), qint64{SyncStoreFixture::terminalId}},
                            {QStringLiteral("branch_id"), qint64{SyncStoreFixture::branchId}},
                            {QStringLiteral("terminal_no"), qint64{SyncStoreFixture::terminalNo}},
                            {QStringLiteral("guid_branch_terminal"), terminalGuid},
                            {QStringLiteral("next_invoice"), 120}},
                           11);
}

// The acknowledgements the ERP gave the terminal row, in decision order.
QStringList terminalAcknowledgements(ErpSimulator& erp)
{
    QStringList statuses;
    for (const ErpSimSyncDocument& document : erp.sync().uploads().documents())
        if (document.recordGuid == terminalGuid)
            statuses.append(document.acknowledgement.value(QStringLiteral("status")).toString() + QLatin1Char(' ') +
                            document.acknowledgement.value(QStringLiteral("message")).toString());
    return statuses;
}

QStringList tableNames(ErpSimulator& erp)
{
    QMutexLocker lock(&erp.store().mutex);
    return erp.store().tables.tables();
}

qint64 nextInvoiceId(ErpSimulator& erp)
{
    QMutexLocker lock(&erp.store().mutex);
    return erp.store().nextInvoiceId();
}

QByteArray changePage(ErpSimulator& erp, const QString& table)
{
    QMutexLocker lock(&erp.store().mutex);
    return erp.store().tables.pageJson(table, 0, 100000);
}

// A terminal edit and a sale, synchronised; fails the test unless every command was SYNCED.
void uploadEditAndSale(EngineFixture& f, int nextInvoice, const std::string& saleNo)
{
    f.db.editTerminal({{"next_invoice", nextInvoice}});
    f.db.sale(saleNo, saleNo);
    const SyncRunResult result = await(f.sync().synchronize(f.identity, std::set<std::string>{}));
    QCOMPARE(result.conflicts, std::int64_t(0));
    QCOMPARE(result.uploaded, std::int64_t(2)); // the terminal row, and the sale as one document
}

} // namespace

class TestErpSimKeptStore : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString keptFile() const { return dir_.filePath(QStringLiteral("erp-sim-store.json")); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false"));
    }

    void init() { QFile::remove(keptFile()); }

    // A terminal row the ERP moved to version 12 meets, after a restart, either version 12 again
    // (the store kept) or the catalogue's version 11 (the store forgotten): the conflict the demo
    // ended every synchronisation in after --keep.
    void theTerminalsNextSynchronisationAfterARestart_data()
    {
        QTest::addColumn<bool>("storeKept");
        QTest::addColumn<QStringList>("acknowledged");
        QTest::newRow("store kept") << true << QStringList{QStringLiteral("SYNCED "), QStringLiteral("SYNCED ")};
        QTest::newRow("store forgotten") << false << QStringList{QStringLiteral("CONFLICT Server version conflict.")};
    }

    void theTerminalsNextSynchronisationAfterARestart()
    {
        QFETCH(bool, storeKept);
        QFETCH(QStringList, acknowledged);
        EngineFixture f;
        seedTerminalRow(f.wire.erp);
        const QByteArray freshStart = keptStoreJson(f.wire.erp);
        uploadEditAndSale(f, 121, "INV-1");
        if (QTest::currentTestFailed()) return;
        QCOMPARE(f.wire.sync().row(terminalTable, terminalGuid)->version, qint64(12));
        saveKeptStore(f.wire.erp, keptFile());

        // The restart: the demo's catalogue again, then the kept store when there is one.
        restoreKeptStore(f.wire.erp, freshStart);
        if (storeKept) QVERIFY(loadKeptStore(f.wire.erp, keptFile()));

        f.db.editTerminal({{"next_invoice", 122}});
        f.db.sale("INV-2", "INV-2");
        const SyncRunResult result = await(f.sync().synchronize(f.identity, std::set<std::string>{}));
        QCOMPARE(terminalAcknowledgements(f.wire.erp), acknowledged);
        QCOMPARE(result.conflicts, std::int64_t(storeKept ? 0 : 1));
        if (!storeKept) return;
        QCOMPARE(f.wire.sync().row(terminalTable, terminalGuid)->version, qint64(13));
        QCOMPARE(f.wire.sync().row(terminalTable, terminalGuid)->payload.value(QStringLiteral("next_invoice")).toInt(),
                 122);
        // The first sale is held once, from before the restart, beside the second.
        QCOMPARE(f.wire.sync().uploads().committedDocumentsFor(QStringLiteral("INV-1-h")).size(), 1);
        QCOMPARE(f.wire.sync().uploads().committedDocumentsFor(QStringLiteral("INV-2-h")).size(), 1);
    }

    // The ERP's readiness after a restart: with the store kept it still knows the terminal's last
    // successful upload (recent within the hour), so the money pages of a terminal that kept its
    // database are online with the first run, as the status strip is; a fresh start knows none.
    void readinessRemembersTheLastUploadOfAKeptStore_data()
    {
        QTest::addColumn<bool>("storeKept");
        QTest::newRow("store kept") << true;
        QTest::newRow("store forgotten") << false;
    }

    void readinessRemembersTheLastUploadOfAKeptStore()
    {
        QFETCH(bool, storeKept);
        EngineFixture f;
        seedTerminalRow(f.wire.erp);
        const QByteArray freshStart = keptStoreJson(f.wire.erp);
        const auto recent = [&f] {
            return f.wire.erp.sync().uploads().readiness().value(QStringLiteral("recentSuccessfulSync")).toBool();
        };
        QVERIFY(!recent());
        uploadEditAndSale(f, 121, "INV-1");
        if (QTest::currentTestFailed()) return;
        QVERIFY(recent());
        saveKeptStore(f.wire.erp, keptFile());

        restoreKeptStore(f.wire.erp, freshStart);
        QVERIFY(!recent());
        if (storeKept) QVERIFY(loadKeptStore(f.wire.erp, keptFile()));
        QCOMPARE(recent(), storeKept);
    }

    // Another erp-sim taking up the file holds the same tables (rows, versions, change positions,
    // deletions, counters), the same upload ledger and the same next document id.
    void aSavedStoreIsTakenUpWhole()
    {
        EngineFixture f;
        seedTerminalRow(f.wire.erp);
        uploadEditAndSale(f, 121, "INV-1");
        if (QTest::currentTestFailed()) return;
        f.wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-1"), {{QStringLiteral("id"), 1}});
        QVERIFY(f.wire.sync().deleteRow(QStringLiteral("customer"), QStringLiteral("cust-1")));
        {
            QMutexLocker lock(&f.wire.erp.store().mutex);
            f.wire.erp.store().takeInvoiceId();
        }
        saveKeptStore(f.wire.erp, keptFile());
        QCOMPARE(QFile::permissions(keptFile()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        ErpSimulator other;
        QVERIFY(loadKeptStore(other, keptFile()));
        QCOMPARE(tableNames(other), tableNames(f.wire.erp));
        QVERIFY(tableNames(other).contains(QStringLiteral("invoice_header")));
        for (const QString& table : tableNames(f.wire.erp)) {
            QCOMPARE(other.sync().head(table), f.wire.sync().head(table));
            QCOMPARE(changePage(other, table), changePage(f.wire.erp, table));
            const QList<ErpSimSyncRow> rows = f.wire.sync().rows(table);
            const QList<ErpSimSyncRow> taken = other.sync().rows(table);
            QCOMPARE(taken.size(), rows.size());
            for (qsizetype i = 0; i < rows.size(); ++i) {
                QCOMPARE(taken[i].guid, rows[i].guid);
                QCOMPARE(taken[i].version, rows[i].version);
                QCOMPARE(taken[i].sequence, rows[i].sequence);
                QCOMPARE(taken[i].deleted, rows[i].deleted);
                QCOMPARE(taken[i].payload, rows[i].payload);
            }
        }
        QVERIFY(other.sync().row(QStringLiteral("customer"), QStringLiteral("cust-1"))->deleted);
        QCOMPARE(nextInvoiceId(other), nextInvoiceId(f.wire.erp));

        const QList<ErpSimSyncDocument> documents = f.wire.sync().uploads().documents();
        const QList<ErpSimSyncDocument> taken = other.sync().uploads().documents();
        QCOMPARE(documents.size(), 2);
        QCOMPARE(taken.size(), documents.size());
        for (qsizetype i = 0; i < documents.size(); ++i) {
            QCOMPARE(taken[i].idempotencyKey, documents[i].idempotencyKey);
            QCOMPARE(taken[i].recordGuid, documents[i].recordGuid);
            QCOMPARE(taken[i].payload, documents[i].payload);
            QCOMPARE(taken[i].acknowledgement, documents[i].acknowledgement);
            QCOMPARE(taken[i].commits, documents[i].commits);
            QCOMPARE(taken[i].sequence, documents[i].sequence);
            QCOMPARE(taken[i].decidedAt, documents[i].decidedAt);
        }
    }

    // A file that cannot be taken up is refused, saying why, and the store stays as it was: the
    // program then stops rather than serve (and at its end write) a store without it.
    void anUnreadableFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut short") << QByteArray("{\"format\":\"erp-sim kept store\",\"version\":1,\"tabl")
                                   << "not JSON";
        QTest::newRow("another file") << QByteArray("{\"tables\":[]}") << "not a kept store";
        QTest::newRow("a row without its version")
            << QByteArray(
                   "{\"format\":\"erp-sim kept store\",\"version\":1,\"nextInvoiceId\":90001,\"uploadLedger\":[],"
                   "\"tables\":[{\"name\":\"branch_terminal\",\"head\":1,\"rows\":[{\"guid\":\"bt-guid\",\"sequence\":"
                   "1,"
                   "\"deleted\":false,\"payload\":{}}]}]}")
            << "version";
        QTest::newRow("two rows in one place")
            << QByteArray(
                   "{\"format\":\"erp-sim kept store\",\"version\":1,\"nextInvoiceId\":90001,\"uploadLedger\":[],"
                   "\"tables\":[{\"name\":\"branch\",\"head\":2,\"rows\":["
                   "{\"guid\":\"a\",\"version\":1,\"sequence\":1,\"deleted\":false,\"payload\":{}},"
                   "{\"guid\":\"b\",\"version\":1,\"sequence\":1,\"deleted\":false,\"payload\":{}}]}]}")
            << "sequence";
    }

    void anUnreadableFileChangesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        EngineFixture f;
        seedTerminalRow(f.wire.erp);
        uploadEditAndSale(f, 121, "INV-1");
        if (QTest::currentTestFailed()) return;
        const QByteArray before = keptStoreJson(f.wire.erp);
        QFile file(keptFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        QString refusal;
        try {
            loadKeptStore(f.wire.erp, keptFile());
        } catch (const std::runtime_error& error) {
            refusal = QString::fromUtf8(error.what());
        }
        QVERIFY2(refusal.contains(reason), qPrintable(QStringLiteral("refused with: ") + refusal));
        QVERIFY(refusal.contains(keptFile()));
        QCOMPARE(keptStoreJson(f.wire.erp), before);
    }

    void withoutAFileNothingIsTakenUp()
    {
        ErpSimulator erp;
        seedTerminalRow(erp);
        const QByteArray before = keptStoreJson(erp);
        QVERIFY(!loadKeptStore(erp, keptFile()));
        QCOMPARE(keptStoreJson(erp), before);
    }
};

QTEST_GUILESS_MAIN(TestErpSimKeptStore)
#include "tst_erp_sim_kept_store.moc"
