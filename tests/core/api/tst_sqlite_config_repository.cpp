/*
 * Checks how the one config row of a device is read from and written to a SQLite database, using a
 * fresh ConfigDatabase in each test that touches a row. Tests insert a valid row with selected
 * columns replaced, then load it through the repository or read the raw columns back after an
 * update. Reading is strict about malformed values and names the offending column, but accepts
 * empty values where a column is optional. Times may be stored in several forms and come out as
 * UTC. The two update methods differ when there is no row: one fails, the other does nothing.
 */
#include "config_fixture.h"

#include "core/config/sqlite_config_repository.h"
#include "core/config/utc_time.h"
#include "core/database/schema_fingerprint.h"

#include "support/await.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QRegularExpression>
#include <QTest>

using namespace valtora;
using namespace valtora::test;

namespace {

QDateTime utc(const char* iso)
{
    return parseIsoTimeWithZone(QString::fromLatin1(iso)).value();
}

// Runs the asynchronous load to its end so that tests can be written in sequence. An exception
// from a malformed row passes through to the caller.
std::optional<AppConfig> load(SqliteConfigRepository& repository)
{
    return await(repository.load());
}

// A NULL column turns into a visible marker, so a comparison with an expected text fails with a
// readable message instead of throwing.
std::string textOf(const sqlite::Value& value)
{
    return value.toText().value_or("<null>");
}

} // namespace

class TestSqliteConfigRepository : public QObject {
    Q_OBJECT

private slots:
    void noRowLoadsNone()
    {
        ConfigDatabase database;
        SqliteConfigRepository repository(database.connection());
        QVERIFY(!load(repository));
    }

    void loadsTheRow()
    {
        ConfigDatabase database;
        database.insertConfigRow();
        SqliteConfigRepository repository(database.connection());
        const auto config = load(repository);
        QVERIFY(config);
        // The expected values are the defaults of ConfigDatabase::insertConfigRow() and have to
        // change together with them.
        QCOMPARE(config->companyId, 7);
        QCOMPARE(config->refreshToken, QString::fromLatin1(ConfigDatabase::refreshToken()));
        QCOMPARE(config->deviceId, QStringLiteral("device-7f3a"));
        QCOMPARE(config->dbName, QStringLiteral("tenant_db"));
        QCOMPARE(config->dbHost, QStringLiteral("db.tenant.internal"));
        QCOMPARE(config->dbPort, 5432);
        QCOMPARE(config->branchId, std::optional<std::int64_t>(3));
        QCOMPARE(config->terminalNo, std::optional<std::int64_t>(2));
    }

    void anUnregisteredTerminalLoadsWithoutBranchAndTerminal_data()
    {
        QTest::addColumn<bool>("asEmptyText");
        QTest::newRow("NULL") << false;
        QTest::newRow("empty text") << true;
    }

    void anUnregisteredTerminalLoadsWithoutBranchAndTerminal()
    {
        QFETCH(bool, asEmptyText);
        ConfigDatabase database;
        // SQL NULL and empty text are distinct values in SQLite, but both must read as "not
        // registered" and not as 0 or as a malformed row.
        const sqlite::Value empty = asEmptyText ? sqlite::Value("") : sqlite::Value();
        database.insertConfigRow({{"branch_id", empty}, {"terminal_no", empty}});
        SqliteConfigRepository repository(database.connection());
        const auto config = load(repository);
        QVERIFY(config);
        QVERIFY(!config->branchId);
        QVERIFY(!config->terminalNo);
    }

    void aMalformedRowFailsTheLoad_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value"); // stored as text; "<int>" stores the integer 5, "<blob>" a blob
        QTest::newRow("company_id not an integer") << "company_id"
                                                   << "seven";
        QTest::newRow("db_port not an integer") << "db_port"
                                                << "port";
        // A decimal port is refused, not cut to 5432.
        QTest::newRow("db_port a decimal") << "db_port"
                                           << "5432.5";
        QTest::newRow("refresh_token a blob") << "refresh_token"
                                              << "<blob>";
        QTest::newRow("branch_id text") << "branch_id"
                                        << "north";
        QTest::newRow("created_at not a time") << "created_at"
                                               << "yesterday";
        QTest::newRow("created_at not text") << "created_at"
                                             << "<int>";
        // Empty text is an error for updated_at, although last_run_at accepts it as "no time yet".
        QTest::newRow("updated_at empty") << "updated_at"
                                          << "";
        QTest::newRow("last_run_at not a time") << "last_run_at"
                                                << "2024-13-01 10:00:00";
        // An offset has to be written with a colon: +02:00 is read, +0200 is refused.
        QTest::newRow("last_online_check_at compact offset") << "last_online_check_at"
                                                             << "2024-05-01 10:00:00+0200";
    }

    void aMalformedRowFailsTheLoad()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        ConfigDatabase database;
        sqlite::Value stored(value.toStdString());
        // The markers replace the text value with an integer or a blob, which a QString column
        // cannot carry. One column is changed in an otherwise valid row, so the error can name no
        // other column.
        if (value == QLatin1String("<int>")) stored = sqlite::Value(5);
        if (value == QLatin1String("<blob>")) stored = sqlite::Value(sqlite::Blob{{0x72, 0x74}});
        database.insertConfigRow({{column.toStdString(), stored}});
        SqliteConfigRepository repository(database.connection());
        try {
            load(repository);
            QFAIL("a malformed config row loaded");
        } catch (const InvalidConfigRowException& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid config row column: %1.").arg(column));
        }
    }

    void timesReadAsUtc_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("utcTime"); // null: reads as empty
        // A time without a zone is taken as UTC, not as local time, because SQLite's
        // CURRENT_TIMESTAMP writes UTC without saying so.
        QTest::newRow("SQLite current-timestamp form is UTC") << "2024-05-01 10:00:00"
                                                              << "2024-05-01T10:00:00.000Z";
        QTest::newRow("offset +02:00") << "2024-05-01 10:00:00+02:00"
                                       << "2024-05-01T08:00:00.000Z";
        // The offset is subtracted: 10:00 at -03:30 is 13:30 UTC, just as 10:00 at +02:00 is 08:00
        // UTC in the row above.
        QTest::newRow("offset -03:30") << "2024-05-01T10:00:00-03:30"
                                       << "2024-05-01T13:30:00.000Z";
        QTest::newRow("Z with milliseconds") << "2024-05-01T10:00:00.250Z"
                                             << "2024-05-01T10:00:00.250Z";
        QTest::newRow("microseconds are cut to milliseconds") << "2024-05-01T10:00:00.123456Z"
                                                              << "2024-05-01T10:00:00.123Z";
        QTest::newRow("T without zone") << "2024-05-01T10:00:00"
                                        << "2024-05-01T10:00:00.000Z";
        QTest::newRow("no seconds") << "2024-05-01 10:00"
                                    << "2024-05-01T10:00:00.000Z";
        QTest::newRow("empty text") << "" << QString();
    }

    void timesReadAsUtc()
    {
        QFETCH(QString, stored);
        QFETCH(QString, utcTime);
        const auto time = SqliteConfigRepository::readTime(sqlite::Value(stored.toStdString()), "last_run_at");
        QCOMPARE(time.has_value(), !utcTime.isNull());
        if (time) {
            // Checked separately because QDateTime compares instants and would not show a leftover
            // offset.
            QCOMPARE(time->timeSpec(), Qt::UTC);
            QCOMPARE(formatUtcIso(*time), utcTime);
        }

        // And the row loads with it.
        ConfigDatabase database;
        database.insertConfigRow({{"last_run_at", stored.toStdString()}});
        SqliteConfigRepository repository(database.connection());
        QVERIFY(load(repository));
    }

    void nonTextTimesCountAsEmpty()
    {
        // A number is not parsed as a date, even one that looks like 2024-05-01, and raises no
        // error. This holds for optional times; an integer in created_at fails the load.
        QVERIFY(!SqliteConfigRepository::readTime(sqlite::Value(20240501), "last_run_at"));
        QVERIFY(!SqliteConfigRepository::readTime(sqlite::Value(), "last_run_at"));
    }

    void updateAfterRefreshRecordsTheTimeAndKeepsTheRefreshToken()
    {
        ConfigDatabase database;
        // The old value lies far in the past, so the change shows even if the test runs within a
        // single second.
        database.insertConfigRow({{"updated_at", "2000-01-01 00:00:00"}});
        SqliteConfigRepository repository(database.connection());
        // 10:00:00.5 at +02:00 has to be stored as 08:00:00.500Z, in UTC and with three digits of
        // milliseconds.
        await(repository.updateAfterRefresh(utc("2024-05-01T10:00:00.5+02:00")));

        QCOMPARE(textOf(database.column("last_online_check_at")), std::string("2024-05-01T08:00:00.500Z"));
        QCOMPARE(textOf(database.column("refresh_token")), std::string(ConfigDatabase::refreshToken()));
        QVERIFY(database.column("last_run_at").isNull());
        const QString updatedAt = QString::fromStdString(textOf(database.column("updated_at")));
        QVERIFY2(updatedAt != QLatin1String("2000-01-01 00:00:00"), qPrintable(updatedAt));
        // updated_at comes from the current time, so its form is checked and not its value. It
        // keeps SQLite's own form with a space and no zone, unlike the ISO text in
        // last_online_check_at.
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)")).match(updatedAt).hasMatch(),
                 qPrintable(updatedAt));
        QVERIFY(load(repository));
    }

    // A refresh that cannot be recorded must be reported, because the auth service relies on this
    // error to keep the new token out of the session.
    void updateAfterRefreshWithoutARowIsAStateError()
    {
        ConfigDatabase database;
        SqliteConfigRepository repository(database.connection());
        QVERIFY_THROWS_EXCEPTION(StateError, await(repository.updateAfterRefresh(utc("2024-05-01T10:00:00Z"))));
    }

    void markLastRunAtRecordsTheTimeAndIgnoresAMissingRow()
    {
        ConfigDatabase database;
        SqliteConfigRepository repository(database.connection());
        // Without a row this returns quietly, in contrast to updateAfterRefresh().
        await(repository.markLastRunAt(utc("2024-05-01T10:00:00Z")));

        database.insertConfigRow({{"updated_at", "2000-01-01 00:00:00"}});
        // 23:30 at -01:00 is 00:30 UTC on the following day, so the stored date must move from 1
        // May to 2 May.
        await(repository.markLastRunAt(utc("2024-05-01T23:30:00-01:00")));
        QCOMPARE(textOf(database.column("last_run_at")), std::string("2024-05-02T00:30:00.000Z"));
        QVERIFY(database.column("last_online_check_at").isNull());
        QVERIFY(textOf(database.column("updated_at")) != "2000-01-01 00:00:00");
    }
};

QTEST_GUILESS_MAIN(TestSqliteConfigRepository)
#include "tst_sqlite_config_repository.moc"
