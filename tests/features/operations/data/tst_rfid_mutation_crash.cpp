// Crash safety of RFID tag control: a child process disables and rehabilitates one tag in turn on
// a database file and is killed with SIGKILL at random points of its work, paced by the changes it
// reports. After every kill the file must be intact and the tag row wholly as one change left it:
// its change count, its state and its reason agree, and no reported change is lost.
//
// Replay a failing run with VALTORA_CRASH_SEED=<seed printed>; VALTORA_CRASH_KILLS sets the number
// of kills (default 200 with CI=true, 40 otherwise).

#include "support/kill_run.h"
#include "support/killed_file.h"

#include "core/database/operational/operational_database.h"
#include "support/schema_fixture.h"

#include <QtTest>

using namespace valtora;

namespace {

const char* const seedSql = R"sql(
INSERT INTO company (id, company_name) VALUES (1, 'Valtora Retail');
INSERT INTO branch (id, branch_code, branch_name, company_id) VALUES (10, 'JHB01', 'Rosebank', 1);
INSERT INTO employee (id, first_name, surname, login_name, auth_code, enabled)
  VALUES (41, 'Sam', 'Super', 'sam', '4455', 1);
INSERT INTO pos_function (id, description) VALUES (33, 'RFID tag control');
INSERT INTO user_function (employee_id, pos_function_id, permission) VALUES (41, 33, 1);
INSERT INTO rfid_tag (id, tag_id, ean, branch_id, enabled, disabled, date_enabled, sync_version)
  VALUES (1, 'KILL-TAG', '6009001', 10, 1, 0, '2026-01-01T09:00:00.000', 0);
)sql";

// What the tag row holds after a kill; "" when it is wholly as `changes` changes left it.
QString verify(const QString& file, qint64& changes)
{
    sqlite::Connection db = test::openAfterKill(file);
    const QString integrity = QString::fromStdString(db.query("PRAGMA integrity_check").front().at(0).text());
    if (integrity != QLatin1String("ok")) return QStringLiteral("integrity check: ") + integrity;
    const auto rows = db.query("SELECT enabled, disabled, disabled_reason, date_disabled, sync_version, sync_status,"
                               " updated_by FROM rfid_tag WHERE tag_id = 'KILL-TAG'");
    if (rows.size() != 1) return QStringLiteral("the tag has %1 rows").arg(rows.size());
    const sqlite::Row& tag = rows.front();
    changes = tag["sync_version"].integer();
    const bool disabled = changes % 2 == 1;
    const QString state = QStringLiteral("enabled %1, disabled %2, reason %3, disabled on %4")
                              .arg(tag["enabled"].integer())
                              .arg(tag["disabled"].integer())
                              .arg(QString::fromStdString(tag["disabled_reason"].toText().value_or("NULL")))
                              .arg(QString::fromStdString(tag["date_disabled"].toText().value_or("NULL")));
    const bool whole = disabled ? tag["enabled"].integer() == 0 && tag["disabled"].integer() == 1 &&
                                      tag["disabled_reason"].toText() ==
                                          std::optional<std::string>("kill " + std::to_string(changes - 1)) &&
                                      !tag["date_disabled"].isNull()
                                : tag["enabled"].integer() == 1 && tag["disabled"].integer() == 0 &&
                                      tag["disabled_reason"].isNull() && tag["date_disabled"].isNull();
    if (!whole) return QStringLiteral("after %1 changes the tag reads %2").arg(changes).arg(state);
    if (changes > 0 &&
        (tag["sync_status"].text() != "PENDING" || tag["updated_by"].toText() != std::optional<std::string>("7")))
        return QStringLiteral("after %1 changes the tag is not marked for upload by employee 7").arg(changes);
    return QString();
}

} // namespace

class TestRfidMutationCrash : public QObject {
    Q_OBJECT

private slots:
    void everyChangeIsWholeAfterAKill()
    {
        test::KillRun run({.minReports = 2,
                           .maxReports = 12,
                           .maxDelay = std::chrono::milliseconds(2),
                           .earlyKillsBeforeReady = true,
                           .maxStartDelay = std::chrono::milliseconds(25)},
                          test::fewerKillsOutsideCi());
        QVERIFY(run.ready());
        const QString file =
            test::copyInto(test::schemaAssetFile(), run.folder(), QStringLiteral("valtora_pos.sqlite3"));
        {
            auto database = OperationalDatabaseFactory(file).open();
            database->connection().exec(seedSql);
            database->close();
        }

        qint64 changes = 0;
        for (int kill = 1; kill <= run.kills; ++kill) {
            const test::CrashKill killed = run.killChild(QStringLiteral(VALTORA_CRASH_CHILD), {file});
            QVERIFY2(killed.problem.isEmpty(), qPrintable(run.at(kill, killed.problem)));
            const QString problem = test::checkAfterKill([&file, &changes] { return verify(file, changes); });
            QVERIFY2(problem.isEmpty(), qPrintable(run.after(kill, problem)));
            QVERIFY2(!killed.lastMark || changes >= *killed.lastMark,
                     qPrintable(run.after(kill, QStringLiteral("the child reported change %1, the file holds %2")
                                                    .arg(killed.lastMark.value_or(0))
                                                    .arg(changes))));
        }
        qInfo("%lld tag changes across %d kills", static_cast<long long>(changes), run.kills);
        QVERIFY2(changes >= run.kills, qPrintable(run.says(QStringLiteral("only %1 changes").arg(changes))));
        const QString reopened = test::openAsTheTerminalDoes(file);
        QVERIFY2(reopened.isEmpty(), qPrintable(run.afterTheLastKill(reopened)));
    }
};

QTEST_GUILESS_MAIN(TestRfidMutationCrash)
#include "tst_rfid_mutation_crash.moc"
