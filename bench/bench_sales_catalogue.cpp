/*
 * Builds a filled product database from a copy of the schema asset and reuses it across runs while
 * a stamp file beside it still holds the expected text. On a mismatch the old files go, the asset
 * is copied, the rows are written in one transaction and the stamp is written last. A build that
 * stops part-way therefore leaves no stamp and is redone on the next call.
 */
#include "bench_sales_catalogue.h"

#include "core/database/schema_fingerprint.h"
#include "core/database/sqlite.h"

#include <QDir>
#include <QFile>

namespace valtora::bench {

namespace {

void fillCatalogue(sqlite::Connection& db, int products, bool rfid)
{
    db.exec("PRAGMA foreign_keys = OFF");
    db.immediateTransaction([&] {
        db.exec(R"sql(
INSERT INTO company (id, company_name) VALUES (1, 'Valtora Retail');
INSERT INTO curr_code (id, code, description) VALUES (7, 'ZAR', 'Rand');
)sql");
        db.execute(
            "INSERT INTO branch (id, branch_code, branch_name, company_id, vat_branch, use_rfid, use_salesperson) "
            "VALUES (10, 'MAIN', 'Main Street', 1, 1, ?, 0)",
            {rfid ? 1 : 0});
        db.exec(R"sql(
INSERT INTO branch_terminal (id, branch_id, terminal_no, activated, curr_code_id, next_invoice, next_payment,
                             next_quotation, guid_branch_terminal)
VALUES (20, 10, 2, 1, 7, 1, 1, 1, 'bt-20');
INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port, branch_id, terminal_no)
VALUES (1, 1, 'refresh', 'device', 'tenant', 'localhost', 5432, 10, 2);
INSERT INTO vat (id, code, percentage) VALUES (1, 'STD', 15), (2, 'ZERO', 0);
INSERT INTO employee (id, login_name, first_name, surname, enabled, branch_id) VALUES (1, 'cara', 'Cara', 'Cashier', 1, 10);
INSERT INTO shift (id, shift_no, branch_id, terminal_no, employee_id, st_date, guid_shift)
VALUES (5, 'SFTMAIN2Z-000001', 10, 2, 1, '2024-03-05T08:00:00.000', 'shift-5');
INSERT INTO pay_type (id, code, description, cash_payment, is_pos) VALUES (1, 'CA', 'Cash', 1, 1), (2, 'CC', 'Credit card', 0, 1);
)sql");
        auto product = db.prepare("INSERT INTO product (id, ean, description, price, last_cost, vat_id, inventory, "
                                  "guid_product) VALUES (?, ?, ?, ?, ?, 1, 1, ?)");
        auto tag = db.prepare("INSERT INTO rfid_tag (id, tag_id, ean, product_id, branch_id, enabled, disabled, "
                              "guid_rfidtag) VALUES (?, ?, ?, ?, 10, 1, 0, ?)");
        for (int i = 1; i <= products; ++i) {
            // The halving is integer division: product 1 is priced 11 and gets a last cost of 5.
            product.execute({i, eanOf(i), "Product " + std::to_string(i), priceOf(i), priceOf(i) / 2,
                             "product-" + std::to_string(i)});
            if (rfid) tag.execute({i, tagOf(i), eanOf(i), i, "tag-" + std::to_string(i)});
        }
    });
}

} // namespace

QString benchFolder()
{
    const QString dir = QDir::temp().filePath(QStringLiteral("valtora-bench"));
    QDir().mkpath(dir);
    return dir;
}

void removeDatabase(const QString& path)
{
    // QFile::remove just returns false for a missing file, so it does not matter which of the
    // three exist. A WAL left from the old database must not end up beside a freshly copied one.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

QString ensureSalesCatalogue(const SalesCatalogue& catalogue)
{
    const QString path = QDir(benchFolder()).filePath(catalogue.fileName);
    const QString stamp = path + QStringLiteral(".ready");
    std::string wanted;
    {
        auto asset = sqlite::Connection::open(VALTORA_SCHEMA_ASSET_FILE, sqlite::OpenFlag::readOnly);
        // Either a schema change or a new layout name alters this text, and with it the comparison
        // against the stamp.
        wanted = schemaFingerprint(asset) + "|" + catalogue.layout;
    }
    {
        // The block closes the stamp file before it is removed and rewritten below.
        QFile f(stamp);
        if (QFile::exists(path) && f.open(QIODevice::ReadOnly) && f.readAll().toStdString() == wanted) return path;
    }
    std::fprintf(stderr, "building the %s benchmark database (once)...\n", catalogue.name);
    removeDatabase(path);
    QFile::remove(stamp);
    QFile::copy(QStringLiteral(VALTORA_SCHEMA_ASSET_FILE), path);
    // QFile::copy carries over the source's permissions, so a read-only asset would give a copy
    // that cannot be filled.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        // The connection closes at the end of this block, before the stamp declares the file
        // ready.
        auto db = sqlite::Connection::open(path.toStdString(), sqlite::OpenFlag::readWrite);
        fillCatalogue(db, catalogue.products, catalogue.rfid);
    }
    QFile f(stamp);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(wanted.c_str());
    return path;
}

} // namespace valtora::bench
