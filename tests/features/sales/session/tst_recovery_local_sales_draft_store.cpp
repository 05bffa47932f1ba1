/*
 * Checks that a sales draft survives a trip through an encrypted recovery database, and what
 * happens when none is stored or its text can't be decoded. Each test starts on a fresh database
 * file with a store built on it, and both are taken down afterwards. Ordinary cases go through the
 * store; others read or write the database row directly, to see the key and text as stored or to
 * plant text the store can't decode. Asynchronous calls are awaited one by one, so each step sees
 * the result of the last.
 */
#include "draft_samples.h"

#include "core/database/recovery/app_database.h"
#include "features/sales/data/draft/local_sales_draft_codec.h"
#include "features/sales/data/draft/recovery_local_sales_draft_store.h"
#include "support/await.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace valtora;
using test::await;

namespace {

const QString key = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
// The 120 ms matter: the row's update time is expected without them, the set-aside key with them.
const QDateTime now(QDate(2026, 12, 15), QTime(9, 30, 5, 120), Qt::UTC);

// The draft a load should give back: credit notes on payments and the customer's receipt passport
// number don't come back from the store, so comparing with the saved draft itself would fail.
LocalSalesDraft restored(LocalSalesDraft draft)
{
    for (auto& payment : draft.payments)
        payment.creditNote.reset();
    if (draft.customer) draft.customer->receiptPassportNumber.clear();
    return draft;
}

} // namespace

class TestRecoveryLocalSalesDraftStore : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<AppDatabase> db_;
    std::unique_ptr<RecoveryLocalSalesDraftStore> store_;

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        // The directory is shared by all tests of this object, so the last test's file must go
        // first. On the first run there is nothing to remove, and the result is ignored.
        QFile::remove(dir_.filePath(QStringLiteral("recovery.sqlite")));
        db_ = AppDatabase::openEncrypted(dir_.filePath(QStringLiteral("recovery.sqlite")), key);
        store_ = std::make_unique<RecoveryLocalSalesDraftStore>(*db_);
    }

    void cleanup()
    {
        // The store was built on the database, so it goes first; the close is awaited before the
        // database object is destroyed.
        store_.reset();
        await(db_->close());
        db_.reset();
    }

    void keyNamesTerminalAndTrimmedShift()
    {
        QCOMPARE(RecoveryLocalSalesDraftStore::storeKey(QStringLiteral("  S-0007 "), 12),
                 QStringLiteral("local-sales:12:S-0007"));
    }

    void saveThenLoadWithTheSameShiftAndTerminal()
    {
        const LocalSalesDraft draft = test::fullDraft();
        await(store_->save(draft, QStringLiteral("S-0007"), 12, now));
        // Blanks around the shift number are trimmed from the key, so this finds the row saved
        // under "S-0007".
        QCOMPARE(await(store_->load(QStringLiteral(" S-0007  "), 12)), std::optional(restored(draft)));
        // The key travels in the row's key column; the sale's own UUID inside the JSON.
        const auto entry = await(db_->readSaleSessionDraftEntry(QStringLiteral("local-sales:12:S-0007")));
        QVERIFY(entry);
        QVERIFY(entry->sessionJson.contains(draft.transactionUuid));
        // 09:30:05.120 went in; the row keeps whole seconds.
        QCOMPARE(entry->updatedAtUtc, QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5), Qt::UTC));
    }

    void saveReplacesTheDraftOfTheKey()
    {
        LocalSalesDraft draft = test::fullDraft();
        await(store_->save(draft, QStringLiteral("S1"), 1, now));
        // Dropping a line and the customer would expose a save that merged with the old draft.
        draft.lines.removeLast();
        draft.customer.reset();
        await(store_->save(draft, QStringLiteral("S1"), 1, now));
        QCOMPARE(await(store_->load(QStringLiteral("S1"), 1)), std::optional(restored(draft)));
    }

    void anotherTerminalOrShiftFindsNothing()
    {
        await(store_->save(test::fullDraft(), QStringLiteral("S1"), 1, now));
        QCOMPARE(await(store_->load(QStringLiteral("S1"), 2)), std::nullopt);
        QCOMPARE(await(store_->load(QStringLiteral("S2"), 1)), std::nullopt);
    }

    void deleteOfNothingSucceeds()
    {
        await(store_->remove(QStringLiteral("S1"), 1));
        QCOMPARE(await(store_->load(QStringLiteral("S1"), 1)), std::nullopt);
        await(store_->save(test::fullDraft(), QStringLiteral("S1"), 1, now));
        await(store_->remove(QStringLiteral("S1"), 1));
        QCOMPARE(await(store_->load(QStringLiteral("S1"), 1)), std::nullopt);
    }

    void undecodableDraftFailsAndStaysStored()
    {
        const QString text = QStringLiteral(R"({"version":2,"transactionUuid":"u"})");
        // Written past the store, which would encode a draft of its own.
        await(db_->saveSaleSessionDraft(text, QStringLiteral("local-sales:1:S1"), now));
        try {
            await(store_->load(QStringLiteral("S1"), 1));
            QFAIL("the draft loaded");
        } catch (const LocalSalesDraftFormatException& e) {
            // Valid JSON is still refused for its version, and the text must outlast the failed
            // load.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unsupported local sales draft version."));
        }
        QCOMPARE(await(db_->readSaleSessionDraftJson(QStringLiteral("local-sales:1:S1"))), std::optional(text));
    }

    void setAsideKeepsTheTextUnderAKeyNoLoadReads()
    {
        const QString text = QStringLiteral("{not json");
        await(db_->saveSaleSessionDraft(text, QStringLiteral("local-sales:1:S1"), now));
        const auto aside = await(store_->setAside(QStringLiteral("S1"), 1, now));
        QCOMPARE(aside, std::optional(QStringLiteral("local-sales:1:S1:unreadable:20261215T093005120Z")));
        // Empty rather than a format error: the text was moved off the key, not copied.
        QCOMPARE(await(store_->load(QStringLiteral("S1"), 1)), std::nullopt);
        QCOMPARE(await(db_->readSaleSessionDraftJson(*aside)), std::optional(text));
        // A new draft of the same shift is stored beside it, the text set aside stays.
        await(store_->save(test::fullDraft(), QStringLiteral("S1"), 1, now));
        QCOMPARE(await(db_->readSaleSessionDraftJson(*aside)), std::optional(text));
        // With no draft under the key there is nothing to move, so no new key comes back.
        QCOMPARE(await(store_->setAside(QStringLiteral("S9"), 1, now)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestRecoveryLocalSalesDraftStore)
#include "tst_recovery_local_sales_draft_store.moc"
