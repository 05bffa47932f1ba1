// Saving the sale draft: the draft of a 100-line sale after one change (its JSON written and
// stored through the draft store on the encrypted recovery database) against a bare INSERT OR
// REPLACE of the same JSON text on the same database.

#include "bench_support.h"

#include "core/database/recovery/app_database.h"
#include "features/sales/data/draft/local_sales_draft_codec.h"
#include "features/sales/data/draft/recovery_local_sales_draft_store.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace valtora;

namespace {

const QString key = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QDateTime now(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);

LocalSalesDraft hundredLines()
{
    LocalSalesDraft draft;
    draft.transactionUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    for (int i = 1; i <= 100; ++i) {
        LocalSaleLine line;
        line.product.id = i;
        line.product.ean = QStringLiteral("60090148%1").arg(i, 5, 10, QLatin1Char('0'));
        line.product.description = QStringLiteral("Product number %1 of the sale").arg(i);
        line.product.price = *Decimal::parse("149.99");
        line.product.basePrice = line.product.price;
        line.product.lastCost = *Decimal::parse("81.2575");
        line.product.vatPercentage = Decimal::fromInt(15);
        line.quantity = Decimal::fromInt(1);
        line.unitPrice = line.product.price;
        draft.lines.append(line);
    }
    return draft;
}

// The folder is declared before the database because the database path comes from it, and because
// members are destroyed in reverse order. The constructor waits for one query, so opening is not
// counted in the timed loop. The destructor waits for the close before the folder is deleted.
struct Recovery {
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> db = AppDatabase::openEncrypted(folder.filePath(QStringLiteral("r.sqlite")), key);
    Recovery() { test::await(db->query("SELECT 1")); }
    ~Recovery() { test::await(db->close()); }
};

void BM_DraftSave(benchmark::State& state)
{
    Recovery recovery;
    RecoveryLocalSalesDraftStore store(*recovery.db);
    LocalSalesDraft draft = hundredLines();
    int change = 0;
    for (auto _ : state) {
        draft.lines[change % 100].quantity = Decimal::fromInt(1 + change % 7); // the one change
        ++change;
        test::await(store.save(draft, QStringLiteral("S-0007"), 20, now));
    }
}

void BM_BareInsertOrReplace(benchmark::State& state)
{
    Recovery recovery;
    // Encoded once outside the loop, so the baseline times the statement and not the writing of
    // JSON.
    const std::string json = draft_codec::encodeDraftText(hundredLines());
    for (auto _ : state) {
        test::await(recovery.db->query("INSERT OR REPLACE INTO sale_session_draft_entries "
                                       "(transaction_uuid, schema_version, session_json, updated_at_utc) "
                                       "VALUES (?, 1, ?, ?)",
                                       {std::string("local-sales:20:S-0007"), json, 1765792800LL}));
    }
}

} // namespace

BENCHMARK(BM_DraftSave)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_BareInsertOrReplace)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    // Qt's event loop needs an application object, so this one is made before the benchmarks run
    // and outlives them.
    QCoreApplication app(argc, argv);
    return bench::runWithRatios(argc, argv, {{"BM_DraftSave", "BM_BareInsertOrReplace", "<= 2"}});
}
