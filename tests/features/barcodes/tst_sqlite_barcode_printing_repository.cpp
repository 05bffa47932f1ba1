// The label store on the real schema asset, with a fixed clock in a fixed time zone (two hours
// ahead of UTC): the terminal's label settings, products by EAN with every price mode, and the
// preparation of a job with its order of failures.

#include "barcode_database.h"
#include "features/barcodes/data/sqlite_barcode_printing_repository.h"
#include "support/await.h"
#include "support/doubles/fixed_clock.h"

#include <sqlite3.h>

#include <QtTest>

#include <optional>

using namespace valtora;
using valtora::test::BarcodeDatabase;

// Columns and QFETCH carry these types through Qt's metatype system. The macro specialises a Qt
// template, so it has to stay at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(std::optional<std::string>)
Q_DECLARE_METATYPE(valtora::BarcodePriceMode)
Q_DECLARE_METATYPE(std::optional<valtora::BarcodeFailure>)

namespace {

// 10:00 on 15 March 2026 in Johannesburg.
const QDateTime now = QDateTime(QDate(2026, 3, 15), QTime(8, 0), Qt::UTC);

// Turns a refusal into a value that QCOMPARE can check: the failure if step throws a
// BarcodeException, nullopt if it runs to its end. An exception of another type is not caught here
// and leaves the function.
template <typename Step>
std::optional<BarcodeFailure> failureOf(Step step)
{
    try {
        step();
    } catch (const BarcodeException& refused) {
        return refused.failure();
    }
    return std::nullopt;
}

// Counts the statements SQLite runs on a connection while it lives.
class StatementCounter {
public:
    // SQLite keeps the raw pointer to this object as the callback's context, so the counter must
    // not be moved or copied and must die before the connection. Declaring it after the Fixture in
    // a test gives that order. A connection holds one trace callback, so a second counter on it
    // would silence the first.
    explicit StatementCounter(sqlite::Connection& connection) : db_(connection.handle())
    {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementCounter::count, this);
    }
    // An empty mask with a null callback ends the tracing. Without this, the next statement would
    // call back into a destroyed counter.
    ~StatementCounter() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    int statements = 0;

private:
    // Static because SQLite takes a plain C function pointer; the counter comes back as the
    // context given at registration. A statement is reported as it starts to run, not when it is
    // prepared.
    static int count(unsigned, void* context, void*, void*)
    {
        ++static_cast<StatementCounter*>(context)->statements;
        return 0;
    }
    sqlite3* db_;
};

// Settings the store accepts. A test that needs a refusal spoils one field, as the failure-order
// test does by setting widthMm to 10.
BarcodeLabelSettings defaultSettings()
{
    return BarcodeLabelSettings{QStringLiteral("Zebra"), 55, 30, 1, 2};
}

} // namespace

// Each test builds its own Fixture, so raw SQL that deletes or alters rows in one test is not seen
// by the next. Some tests call the direct reads (readSettings, readByEan, readJob), others await
// loadSettings, findByEan and prepare, and both ways must give the same refusals.
class TestSqliteBarcodePrintingRepository : public QObject {
    Q_OBJECT

    struct Fixture {
        // Members are initialised in the order they are declared, and the store's initialiser uses
        // both db and clock, so those two must stay above it.
        BarcodeDatabase db;
        FixedClock clock{now};
        SqliteBarcodePrintingRepository store{db.database(), clock};

        // Builds a queue whose products carry nothing but an id, with two copies each. That is
        // enough for a job because the store reads the product again by id; prices and codes in
        // the result come from the database, not from these entries.
        QList<BarcodeQueueEntry> queueOf(std::initializer_list<qint64> ids)
        {
            QList<BarcodeQueueEntry> queue;
            for (const qint64 id : ids) {
                BarcodeProduct p;
                p.id = id;
                queue.append(BarcodeQueueEntry{p, 2});
            }
            return queue;
        }
    };

private slots:
    void settingsAreTheTerminalPrinterWithTheDefaultGeometry_data()
    {
        QTest::addColumn<std::optional<std::string>>("stored");
        QTest::addColumn<QString>("printer");
        // A terminal with no printer stored yields an empty name, not a refusal.
        QTest::newRow("null") << std::optional<std::string>() << QString();
        QTest::newRow("with blanks") << std::optional<std::string>("  Zebra ZD421  ") << QStringLiteral("Zebra ZD421");
    }

    void settingsAreTheTerminalPrinterWithTheDefaultGeometry()
    {
        QFETCH(std::optional<std::string>, stored);
        QFETCH(QString, printer);
        Fixture f;
        // Row 20 is the terminal that BarcodeDatabase::registration() refers to. Binding the
        // optional lets the same statement store either text or NULL.
        f.db.execute("UPDATE branch_terminal SET bar_code_printer = ? WHERE id = 20", {stored});
        const BarcodeLabelSettings settings = test::await(f.store.loadSettings(BarcodeDatabase::registration()));
        QCOMPARE(settings, (BarcodeLabelSettings{printer, 55, 30, 1, 2}));
    }

    void aTerminalThatIsGoneIsUnavailable()
    {
        Fixture f;
        TerminalRegistration elsewhere = BarcodeDatabase::registration();
        // The id still points at a live row; the differing terminal number alone must be enough
        // for a refusal.
        elsewhere.terminalNo = 3;
        QCOMPARE(failureOf([&] { f.store.readSettings(elsewhere); }), BarcodeFailure::unavailable);
        // Deletion is a timestamp in deleted_at: the row stays in the table, so the lookup has to
        // filter on that column.
        f.db.exec("UPDATE branch_terminal SET deleted_at = '2026-01-01' WHERE id = 20");
        QCOMPARE(failureOf([&] { test::await(f.store.loadSettings(BarcodeDatabase::registration())); }),
                 BarcodeFailure::unavailable);
    }

    // A promotion counts under promoOrPrice when its price is above 0 and today lies between its
    // dates, both ends included. A missing date leaves that end open, while an unreadable one
    // means the promotion is not used. Today is 15 March 2026, from the fixed clock.
    void priceModes_data()
    {
        QTest::addColumn<BarcodePriceMode>("mode");
        QTest::addColumn<std::optional<std::string>>("price");
        QTest::addColumn<std::optional<std::string>>("promo");
        QTest::addColumn<std::optional<std::string>>("start");
        QTest::addColumn<std::optional<std::string>>("end");
        QTest::addColumn<std::optional<std::string>>("level");
        QTest::addColumn<QString>("expected");

        using S = std::optional<std::string>;
        // Gives a null cell the exact type of its column; a bare std::nullopt would not match what
        // QFETCH asks for.
        const S none;
        const auto promo = BarcodePriceMode::promoOrPrice;
        QTest::newRow("promotion starts today") << promo << S("100") << S("80") << S("2026-03-15") << S("2026-03-20") << none << "80";
        // The end carries a time of day, 23:59:59, and the clock stands at 10:00 local time, so
        // the last day still gets the promotion price of 80.
        QTest::newRow("promotion ends today") << promo << S("100") << S("80") << S("2026-03-01") << S("2026-03-15 23:59:59") << none << "80";
        QTest::newRow("promotion without dates") << promo << S("100") << S("80") << none << none << none << "80";
        QTest::newRow("promotion ended yesterday") << promo << S("100") << S("80") << S("2026-03-01") << S("2026-03-14") << none << "100";
        QTest::newRow("promotion starts tomorrow") << promo << S("100") << S("80") << S("2026-03-16T00:00:00") << none << none << "100";
        // A promotion price of 0 is treated as no promotion, so the label shows 100 and not a free
        // product.
        QTest::newRow("promo price 0") << promo << S("100") << S("0") << none << none << none << "100";
        QTest::newRow("promo price below 0") << promo << S("100") << S("-5") << none << none << none << "100";
        QTest::newRow("promo price null") << promo << S("100") << none << none << none << none << "100";
        QTest::newRow("unreadable start date") << promo << S("100") << S("80") << S("soon") << none << none << "100";
        QTest::newRow("unreadable end date") << promo << S("100") << S("80") << none << S("15/03/2026") << none << "100";
        QTest::newRow("price ignores a running promotion") << BarcodePriceMode::price << S("100") << S("80") << none << none << none << "100";
        // This mode ignores the dates: the promotion ended in 2020, yet 80 is printed. It falls
        // back to the normal price when the promotion price is null, as the next row shows.
        QTest::newRow("promo price whatever its dates") << BarcodePriceMode::promoPrice << S("100") << S("80") << S("2020-01-01") << S("2020-01-02") << none << "80";
        QTest::newRow("promo price null prints price") << BarcodePriceMode::promoPrice << S("100") << none << none << none << none << "100";
        QTest::newRow("level 3") << BarcodePriceMode::priceL3 << S("100") << none << none << none << S("90") << "90";
        // A stored 0 is a real level 3 price and is printed as 0. Null is different: it falls back
        // to price, and to 0 if price is null as well.
        QTest::newRow("level 3 stored 0") << BarcodePriceMode::priceL3 << S("100") << none << none << none << S("0") << "0";
        QTest::newRow("level 3 null prints price") << BarcodePriceMode::priceL3 << S("100") << none << none << none << none << "100";
        QTest::newRow("level 3 and price null") << BarcodePriceMode::priceL3 << none << none << none << none << none << "0";
        QTest::newRow("exact decimal") << BarcodePriceMode::price << S("2.675") << none << none << none << none << "2.675";
        QTest::newRow("exact decimal promotion") << promo << S("100") << S("0.1") << none << none << none << "0.1";
    }

    void priceModes()
    {
        QFETCH(BarcodePriceMode, mode);
        QFETCH(std::optional<std::string>, price);
        QFETCH(std::optional<std::string>, promo);
        QFETCH(std::optional<std::string>, start);
        QFETCH(std::optional<std::string>, end);
        QFETCH(std::optional<std::string>, level);
        QFETCH(QString, expected);

        Fixture f;
        BarcodeDatabase::Product row;
        row.price = price;
        row.promoPrice = promo;
        row.promoStart = start;
        row.promoEnd = end;
        row.priceL3 = level;
        f.db.addProduct(row);

        // readJob also passes the terminal and supervisor checks, so this relies on 4321 being a
        // valid code in the seeded database.
        const BarcodePrintJob job = f.store.readJob(QStringLiteral("4321"), f.queueOf({1}), mode, defaultSettings(),
                                                    BarcodeDatabase::registration());
        const Decimal shown = job.entries.at(0).product.labelPrice;
        // Compared as text so that the digits themselves are checked: 2.675 must come back as
        // 2.675, with no rounding or binary error on the way out of the store.
        QCOMPARE(QString::fromStdString(shown.toString()), expected);
        if (mode == BarcodePriceMode::price) {
            // findByEan prices with `price` too.
            QCOMPARE(test::await(f.store.findByEan(QStringLiteral("6001000000011"))).labelPrice, shown);
        }
    }

    void labelsAreRoundedHalfAwayFromZero()
    {
        Fixture f;
        BarcodeDatabase::Product row;
        row.price = "2.675"; // a binary double would print 2.67
        f.db.addProduct(row);
        // The store hands over the full 2.675, and the rounding to two decimals happens in
        // barcodePriceText, where the tie goes up to 2.68.
        QCOMPARE(barcodePriceText(f.store.readByEan(QStringLiteral("6001000000011")).labelPrice), QStringLiteral("2.68"));
    }

    void findByEanReadsTheProductWithItsDetails()
    {
        Fixture f;
        BarcodeDatabase::Product row;
        row.suppRef = " SR-100 ";
        row.styleId = 1;
        row.colourId = 1;
        // A reference to a missing or deleted detail row must leave that text empty and must not
        // make the product itself unfindable.
        row.sizeId = 2; // no such size
        f.db.addProduct(row);
        f.db.exec("UPDATE colour SET deleted_at = '2026-01-01' WHERE id = 1");

        // Blanks around the typed code are dropped before the lookup, just as those around the
        // stored supplier reference are dropped from the result.
        const BarcodeProduct found = test::await(f.store.findByEan(QStringLiteral("  6001000000011 ")));
        QCOMPARE(found.id, 1);
        QCOMPARE(found.description, QStringLiteral("Linen shirt"));
        QCOMPARE(found.suppRef, QStringLiteral("SR-100"));
        QCOMPARE(found.style, QStringLiteral("SS26"));
        QCOMPARE(found.colour, QString()); // a deleted colour is not shown
        QCOMPARE(found.size, QString());
    }

    // Two kinds of refusal: notFound when no single live product has the code, invalidBarcode when
    // the typed text is blank or the code cannot go on a label. The last three rows store exactly
    // what is typed, so a failed match cannot explain their refusal.
    void findByEanRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::string>("stored");
        QTest::addColumn<bool>("twice");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<BarcodeFailure>("expected");
        QTest::newRow("blank") << QStringLiteral("   ") << std::string("6001") << false << false << BarcodeFailure::invalidBarcode;
        QTest::newRow("unknown") << QStringLiteral("999") << std::string("6001") << false << false << BarcodeFailure::notFound;
        QTest::newRow("deleted") << QStringLiteral("6001") << std::string("6001") << false << true << BarcodeFailure::notFound;
        // With two live products under one code, the store refuses instead of picking one of them.
        QTest::newRow("on two live products") << QStringLiteral("6001") << std::string("6001") << true << false << BarcodeFailure::notFound;
        // Codes are compared as stored.
        QTest::newRow("case differs") << QStringLiteral("abc1") << std::string("ABC1") << false << false << BarcodeFailure::notFound;
        QTest::newRow("stored with a tab") << QStringLiteral("60\t01") << std::string("60\t01") << false << false << BarcodeFailure::invalidBarcode;
        QTest::newRow("stored with an accent") << QStringLiteral("60é1") << std::string("60é1") << false << false << BarcodeFailure::invalidBarcode;
        QTest::newRow("stored 81 long") << QString(81, QLatin1Char('6')) << std::string(81, '6') << false << false << BarcodeFailure::invalidBarcode;
    }

    void findByEanRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(std::string, stored);
        QFETCH(bool, twice);
        QFETCH(bool, deleted);
        QFETCH(BarcodeFailure, expected);
        Fixture f;
        BarcodeDatabase::Product row;
        row.ean = stored;
        f.db.addProduct(row);
        if (twice) {
            // The same EAN goes in again under a new id, which makes the code ambiguous.
            row.id = 2;
            f.db.addProduct(row);
        }
        if (deleted) f.db.exec("UPDATE product SET deleted_at = '2026-01-01'");
        // Created after the inserts and the deletion, so the count covers the lookup alone.
        StatementCounter counter(f.db.connection());
        QCOMPARE(failureOf([&] { test::await(f.store.findByEan(typed)); }), expected);
        // A blank code must be refused before the database is touched.
        if (typed.trimmed().isEmpty()) QCOMPARE(counter.statements, 0);
    }

    // Each row breaks one check and those after it, so the failure reported shows which check runs
    // first: terminal, then supervisor code, then settings, then queue. In the second row the
    // code, the width and the queue are all wrong, and unauthorised wins.
    void prepareReportsTheFirstFailureInItsOrder_data()
    {
        QTest::addColumn<bool>("knownTerminal");
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("emptyQueue");
        QTest::addColumn<BarcodeFailure>("expected");
        QTest::newRow("unknown terminal, wrong code") << false << "0000" << 10.0 << true << BarcodeFailure::unavailable;
        QTest::newRow("wrong code, bad settings") << true << "0000" << 10.0 << true << BarcodeFailure::unauthorised;
        QTest::newRow("bad settings, empty queue") << true << "4321" << 10.0 << true << BarcodeFailure::invalidSettings;
        QTest::newRow("empty queue") << true << "4321" << 55.0 << true << BarcodeFailure::invalidQueue;
    }

    void prepareReportsTheFirstFailureInItsOrder()
    {
        QFETCH(bool, knownTerminal);
        QFETCH(QString, code);
        QFETCH(double, width);
        QFETCH(bool, emptyQueue);
        QFETCH(BarcodeFailure, expected);
        Fixture f;
        f.db.addProduct({});
        TerminalRegistration terminal = BarcodeDatabase::registration();
        // No terminal has id 21, so the registration matches nothing and the result is
        // unavailable.
        if (!knownTerminal) terminal.id = 21;
        BarcodeLabelSettings settings = defaultSettings();
        settings.widthMm = width;
        const auto queue = emptyQueue ? QList<BarcodeQueueEntry>() : f.queueOf({1});
        QCOMPARE(failureOf([&] {
                     test::await(f.store.prepare(code, queue, BarcodePriceMode::price, settings, terminal));
                 }),
                 expected);
    }

    // The change column holds SQL that runs on the seeded database before the check; an empty text
    // leaves it as it is. Each refused change breaks one link between the code and a live
    // permission on function 34.
    void supervisorCheck_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("authorised");
        QTest::newRow("code with blanks around it") << QStringLiteral("  4321 ") << QString() << true;
        QTest::newRow("blank") << QStringLiteral("   ") << QString() << false;
        QTest::newRow("permission 0") << QStringLiteral("4321")
                                      << QStringLiteral("UPDATE user_function SET permission = 0") << false;
        QTest::newRow("function row deleted") << QStringLiteral("4321")
                                              << QStringLiteral("UPDATE user_function SET deleted_at = '2026-01-01'") << false;
        QTest::newRow("pos_function deleted") << QStringLiteral("4321")
                                              << QStringLiteral("UPDATE pos_function SET deleted_at = '2026-01-01'") << false;
        // The permission is still granted, but for function 33, so it must not count.
        QTest::newRow("another function") << QStringLiteral("4321")
                                          << QStringLiteral("UPDATE user_function SET pos_function_id = 33") << false;
        QTest::newRow("employee disabled") << QStringLiteral("4321")
                                           << QStringLiteral("UPDATE employee SET enabled = 0") << false;
        // Employee 8 gets the same code and a valid permission of their own. Both people would
        // pass alone, but a code that fits two supervisors identifies neither, so it is refused.
        QTest::newRow("code shared by two supervisors")
            << QStringLiteral("4321")
            << QStringLiteral("INSERT INTO employee (id, login_name, enabled, auth_code) VALUES (8, 'lerato', 1, '4321');"
                              "INSERT INTO user_function (id, employee_id, pos_function_id, permission) VALUES (80, 8, 34, 1)")
            << false;
    }

    void supervisorCheck()
    {
        QFETCH(QString, code);
        QFETCH(QString, change);
        QFETCH(bool, authorised);
        Fixture f;
        f.db.addProduct({});
        if (!change.isEmpty()) f.db.exec(change.toStdString());
        const auto failure = failureOf([&] {
            f.store.readJob(code, f.queueOf({1}), BarcodePriceMode::price, defaultSettings(),
                            BarcodeDatabase::registration());
        });
        // An empty failure means that readJob got through its checks and returned a job.
        QCOMPARE(failure, authorised ? std::nullopt : std::optional(BarcodeFailure::unauthorised));
    }

    void aCodeWithACommaIsRefusedWithoutAQuery()
    {
        Fixture f;
        f.db.addProduct({});
        // Even a supervisor whose stored code holds the comma is not looked for.
        f.db.exec("UPDATE employee SET auth_code = '43,21' WHERE id = 7");
        const TerminalRegistration terminal = BarcodeDatabase::registration();
        f.store.readSettings(terminal); // the terminal check is the only statement expected below
        StatementCounter counter(f.db.connection());
        QCOMPARE(failureOf([&] {
                     f.store.readJob(QStringLiteral("43,21"), f.queueOf({1}), BarcodePriceMode::price,
                                     defaultSettings(), terminal);
                 }),
                 BarcodeFailure::unauthorised);
        // The terminal is checked before the code, which accounts for the one statement. A search
        // for the supervisor would make it two.
        QCOMPARE(counter.statements, 1);
    }

    // Product 2 is changed after it was queued. The job must follow the database, so the queued
    // copy neither hides a refusal nor keeps old values on the label.
    void prepareTakesTheProductsAsTheyAreNow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<std::optional<BarcodeFailure>>("expected");
        QTest::newRow("deleted after queuing") << QStringLiteral("UPDATE product SET deleted_at = '2026-03-15' WHERE id = 2")
                                               << std::optional(BarcodeFailure::notFound);
        // hex(zeroblob(81)) gives 162 zeros, and replacing each '00' with '7' leaves 81 sevens, a
        // code that is too long.
        QTest::newRow("EAN 81 long") << QStringLiteral("UPDATE product SET ean = replace(hex(zeroblob(81)), '00', '7') WHERE id = 2")
                                     << std::optional(BarcodeFailure::invalidBarcode);
        QTest::newRow("EAN with a tab") << QStringLiteral("UPDATE product SET ean = '60' || char(9) || '02' WHERE id = 2")
                                        << std::optional(BarcodeFailure::invalidBarcode);
        QTest::newRow("EAN with an accent") << QStringLiteral("UPDATE product SET ean = '60é2' WHERE id = 2")
                                            << std::optional(BarcodeFailure::invalidBarcode);
        // A negative price is refused as a fault of the queue, not of the barcode.
        QTest::newRow("negative price") << QStringLiteral("UPDATE product SET price = -1 WHERE id = 2")
                                        << std::optional(BarcodeFailure::invalidQueue);
        QTest::newRow("price, EAN and description changed")
            << QStringLiteral("UPDATE product SET price = 149.5, ean = '6001000000099', description = 'Linen shirt II' "
                              "WHERE id = 2")
            << std::optional<BarcodeFailure>();
    }

    void prepareTakesTheProductsAsTheyAreNow()
    {
        QFETCH(QString, change);
        QFETCH(std::optional<BarcodeFailure>, expected);
        Fixture f;
        f.db.addProduct({});
        BarcodeDatabase::Product second;
        second.id = 2;
        second.ean = "6001000000028";
        f.db.addProduct(second);
        // The entries hold full products read before the change, so the stale values are there to
        // be used by mistake.
        const QList<BarcodeQueueEntry> queue = {
            BarcodeQueueEntry{f.store.readByEan(QStringLiteral("6001000000011")), 3},
            BarcodeQueueEntry{f.store.readByEan(QStringLiteral("6001000000028")), 1}};
        f.db.exec(change.toStdString());

        // Stays empty when prepare throws, which is why the test returns on an expected failure
        // before it dereferences the job.
        std::optional<BarcodePrintJob> job;
        QCOMPARE(failureOf([&] {
                     job = test::await(f.store.prepare(QStringLiteral("4321"), queue, BarcodePriceMode::price,
                                                       defaultSettings(), BarcodeDatabase::registration()));
                 }),
                 expected);
        if (expected) return;
        QCOMPARE(job->settings, defaultSettings());
        QCOMPARE(job->entries.size(), 2);
        QCOMPARE(job->entries.at(0).copies, 3);
        // Product 1 was not changed, so reading it again must give the same values as the queued
        // copy.
        QCOMPARE(job->entries.at(0).product, queue.at(0).product);
        const BarcodeProduct& changed = job->entries.at(1).product;
        QCOMPARE(job->entries.at(1).copies, 1);
        QCOMPARE(changed.ean, QStringLiteral("6001000000099"));
        QCOMPARE(changed.description, QStringLiteral("Linen shirt II"));
        // Stored as 149.5, printed with two decimals.
        QCOMPARE(barcodePriceText(changed.labelPrice), QStringLiteral("149.50"));
    }

    // Text that cannot be read as a number is a data error and must not come out as a
    // BarcodeException, which callers would take for an ordinary refusal. The test catches by hand
    // because failureOf does not catch other exceptions.
    void aPriceThatIsNoNumberIsAnotherError()
    {
        Fixture f;
        BarcodeDatabase::Product row;
        row.price = "ten";
        f.db.addProduct(row);
        QString outcome = QStringLiteral("nothing thrown");
        try {
            f.store.readByEan(QStringLiteral("6001000000011"));
        } catch (const BarcodeException&) {
            outcome = QStringLiteral("a barcode refusal");
        } catch (const std::exception&) {
            outcome = QStringLiteral("another error");
        }
        QCOMPARE(outcome, QStringLiteral("another error"));
    }
};

// Runs the tests under a QCoreApplication, with no display needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSqliteBarcodePrintingRepository)
#include "tst_sqlite_barcode_printing_repository.moc"
