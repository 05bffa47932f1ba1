// A money journal the till lost (its recovery database made anew beside a kept key) holds the till
// from sign-in: the notice names the card terminal's own journal as the place to check, says when
// in the till's own date form and that the old file was kept (the log says where), and only a
// supervisor's code lets it go; the acknowledgement (who, when) is kept in the new database. Real
// recovery database, real widgets offscreen, both languages.

#include "core/database/recovery/recovery_database_opener.h"
#include "core/fonts/company_fonts.h"
#include "features/dashboard/view/dashboard_page.h"
#include "l10n/app_translations.h"
#include "money/application/lost_journal_hold.h"
#include "money/data/sqlite_lost_journal_record.h"
#include "money/view/lost_journal_notice.h"
#include "support/await.h"
#include "support/doubles/memory_secret_store.h"
#include "till/pos_functions.h"
#include "till/supervisor_authoriser.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_top_bar.h"
#include "ui/widgets/status_notice.h"

#include "features/dashboard/signed_in_state.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace valtora;
using test::await;

namespace {

const QString keyEntry = QStringLiteral("valtora_pos.sales_recovery.database_key");
const QString keptKey = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QDateTime lostAt = QDateTime::fromString(QStringLiteral("2026-12-16T08:15:00.000Z"), Qt::ISODateWithMs);
const QDateTime acknowledgedAt = QDateTime::fromString(QStringLiteral("2026-12-16T08:40:00.000Z"), Qt::ISODateWithMs);
const QString supervisorCode = QStringLiteral("4321");

// The terminal's supervisor check: one code, held by Marta.
class StandInSupervisors final : public SupervisorAuthoriser {
public:
    Supervisor authorise(const QString& code, int posFunction) override
    {
        functions.append(posFunction);
        if (code.trimmed() != supervisorCode) throw SupervisorRefusedException(SupervisorRefusal::noOne);
        return Supervisor{7, QStringLiteral("marta"), QStringLiteral("Marta"), {}, QStringLiteral("Reyes"), {}};
    }
    QList<int> functions;
};

// The recovery database of a till whose file was lost while its key stayed in the keyring, as
// the start-up gate opens it; or one that lost nothing.
struct Till {
    QTemporaryDir dir;
    MemorySecretStore secrets;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<SqliteLostJournalRecord> record;
    StandInSupervisors supervisors;

    explicit Till(bool journalLost)
    {
        if (journalLost) secrets.put(keyEntry, keptKey);
        reopen();
    }

    void reopen()
    {
        record.reset();
        if (database) await(database->close());
        database = await(openRecoveryDatabase(dir.path(), DatabaseKeyStore(QString::fromLatin1(recoveryKeyNamespace)),
                                              secrets, std::nullopt, [] { return lostAt; }))
                       .database;
        record = std::make_unique<SqliteLostJournalRecord>(*database);
    }

    // "acknowledged by|at ms" of every lost journal, oldest first.
    QStringList acknowledgements()
    {
        QStringList out;
        for (const auto& row : await(database->query(
                 "SELECT acknowledged_by, acknowledged_at_utc_ms FROM journal_loss_entries ORDER BY loss_id"))) {
            out << (row.at(0).isNull() ? QStringLiteral("-")
                                       : QStringLiteral("%1|%2")
                                             .arg(QString::fromStdString(row.at(0).text()))
                                             .arg(row.at(1).integer()));
        }
        return out;
    }
};

// The notice in a window of its own, as the dashboard holds it in its column.
struct Notice {
    std::unique_ptr<LostJournalHold> hold;
    std::unique_ptr<QWidget> window;
    LostJournalNotice* widget = nullptr;

    explicit Notice(Till& till)
        : hold(std::make_unique<LostJournalHold>(*till.record, till.supervisors, [] { return acknowledgedAt; })),
          window(std::make_unique<QWidget>())
    {
        await(hold->load());
        widget = new LostJournalNotice(*hold);
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(widget);
        column->addStretch(1);
        window->resize(900, 400);
        window->show();
    }

    QString message() const
    {
        return widget->findChild<StatusNotice*>(QStringLiteral("lost_journal_message"))->findChild<QLabel*>()->text();
    }
    QLabel* label(const char* name) const { return widget->findChild<QLabel*>(QString::fromLatin1(name)); }
    QPushButton* acknowledgeButton() const
    {
        return widget->findChild<QPushButton*>(QStringLiteral("lost_journal_acknowledge"));
    }
};

void useLanguage(const QString& language)
{
    installAppLocalization(QLocale(language));
    QCoreApplication::processEvents();
}

} // namespace

class TestLostJournal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        applyCompanyTheme(*qApp, buildCompanyTheme());
        QVERIFY(company_fonts::registerCompanyFonts());
        useLanguage(QStringLiteral("en"));
    }

    void cleanup()
    {
        SupervisorCodeDialog::clearNextAnswer();
        useLanguage(QStringLiteral("en"));
    }

    // The notice at sign-in, in the cashier's language: the journal is lost, the card terminal's own
    // journal is where money in flight is checked, and the till holds for a supervisor.
    void theNoticeNamesTheCardTerminalsJournal_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("says");
        QTest::newRow("English") << QStringLiteral("en")
                                 << QStringList{QStringLiteral("money journal could not be opened"),
                                                QStringLiteral("card terminal's own journal"),
                                                QStringLiteral("until a supervisor acknowledges")};
        QTest::newRow("Spanish") << QStringLiteral("es")
                                 << QStringList{QStringLiteral("diario de dinero"),
                                                QStringLiteral("diario propio de la terminal de tarjetas"),
                                                QStringLiteral("hasta que un supervisor")};
    }

    void theNoticeNamesTheCardTerminalsJournal()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, says);
        useLanguage(language);
        Till till(true);
        Notice notice(till);
        QVERIFY(notice.hold->state().holds());
        QVERIFY(notice.widget->isVisible());
        for (const QString& text : says)
            QVERIFY2(notice.message().contains(text), qPrintable(notice.message()));
        QVERIFY(!notice.label("lost_journal_error")->isVisible());
        QVERIFY(notice.acknowledgeButton()->isEnabled());
        QVERIFY(!notice.acknowledgeButton()->text().isEmpty());
    }

    // The cashier reads when the journal was lost as the till writes every date, in its own time
    // zone, in either language; that the old file was kept, but not where: the path is for the log.
    void theNoticeWritesTheTillsDateAndNoPath_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("keptSays");
        QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("The old journal was kept");
        QTest::newRow("Spanish") << QStringLiteral("es") << QStringLiteral("El diario anterior se conservó");
    }

    void theNoticeWritesTheTillsDateAndNoPath()
    {
        QFETCH(QString, language);
        QFETCH(QString, keptSays);
        useLanguage(language);
        Till till(true);
        const QString aside =
            QDir(till.dir.path()).filePath(QStringLiteral("valtora_sales_recovery.sqlite.unreadable-20261216T081500Z"));
        await(till.database->query("UPDATE journal_loss_entries SET set_aside_file = ?", {aside.toStdString()}));
        Notice notice(till);

        const QString tillsDate = lostAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        QVERIFY2(notice.message().contains(tillsDate), qPrintable(notice.message()));
        QVERIFY2(!notice.message().contains(QStringLiteral("12/16/26")), qPrintable(notice.message()));
        QLabel* kept = notice.label("lost_journal_kept_file");
        QVERIFY(kept->isVisible());
        QVERIFY2(kept->text().startsWith(keptSays), qPrintable(kept->text()));
        for (const QLabel* label : notice.widget->findChildren<QLabel*>()) {
            QVERIFY2(!label->text().contains(QStringLiteral("unreadable")) &&
                         !label->text().contains(QDir::toNativeSeparators(till.dir.path())),
                     qPrintable(label->text()));
        }
    }

    void aTillThatLostNothingShowsNoNoticeAndHoldsNothing()
    {
        Till till(false);
        Notice notice(till);
        QVERIFY(!notice.hold->state().holds());
        QVERIFY(!notice.widget->isVisible());
    }

    // Only a supervisor's code that reconciles shifts lets the lost journal go; a refused code or a
    // cancelled question changes nothing.
    void aRefusedOrCancelledAcknowledgementKeepsTheHold_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("refused");
        QTest::newRow("wrong code") << std::optional<QString>(QStringLiteral("9999")) << true;
        QTest::newRow("cancelled") << std::optional<QString>() << false;
    }

    void aRefusedOrCancelledAcknowledgementKeepsTheHold()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, refused);
        Till till(true);
        Notice notice(till);
        SupervisorCodeDialog::setNextAnswer(answer);
        QTest::mouseClick(notice.acknowledgeButton(), Qt::LeftButton);
        QVERIFY(notice.hold->state().holds());
        QVERIFY(notice.widget->isVisible());
        QCOMPARE(notice.label("lost_journal_error")->isVisible(), refused);
        if (refused) {
            QCOMPARE(notice.label("lost_journal_error")->text(),
                     LostJournalNotice::failureText(LostJournalHoldFailure::refused));
            QCOMPARE(till.supervisors.functions, QList<int>{PosFunction::reconcileShifts});
        }
        QCOMPARE(till.acknowledgements(), QStringList{QStringLiteral("-")});
    }

    // The acknowledgement is kept with who and when; the till goes on, also after a restart.
    void aSupervisorsAcknowledgementReleasesTheTillForGood()
    {
        Till till(true);
        {
            Notice notice(till);
            QSignalSpy held(notice.widget, &LostJournalNotice::holdChanged);
            SupervisorCodeDialog::setNextAnswer(supervisorCode);
            QTest::mouseClick(notice.acknowledgeButton(), Qt::LeftButton);
            QVERIFY(!notice.hold->state().holds());
            QVERIFY(!notice.widget->isVisible());
            QVERIFY(!held.isEmpty());
            QCOMPARE(held.last().at(0).toBool(), false);
        }
        QCOMPARE(till.acknowledgements(),
                 QStringList{QStringLiteral("marta|%1").arg(acknowledgedAt.toMSecsSinceEpoch())});

        till.reopen();
        Notice afterRestart(till);
        QVERIFY(!afterRestart.hold->state().holds());
        QCOMPARE(till.acknowledgements().size(), 1);
    }

    // A record that cannot be read is no empty one: the till holds and the notice says so.
    void anUnreadableRecordHolds()
    {
        Till till(true);
        await(till.database->query("DROP TABLE journal_loss_entries"));
        Notice notice(till);
        QVERIFY(notice.hold->state().holds());
        QCOMPARE(notice.hold->state().failure, std::optional(LostJournalHoldFailure::unreadable));
        QVERIFY(notice.widget->isVisible());
        QVERIFY(notice.label("lost_journal_error")->isVisible());
    }

    // The notice on the dashboard as the wiring places it: sign-out is refused from sign-in until
    // the supervisor acknowledges.
    void theDashboardHoldsSignOutUntilTheAcknowledgement()
    {
        Till till(true);
        LostJournalHold* madeHold = nullptr;
        DashboardServices services;
        int logouts = 0;
        services.logout = [&logouts] { ++logouts; };
        services.createLostJournalNotice = [&till, &madeHold](std::function<void(bool)> reportHeld) -> QWidget* {
            auto* hold = new LostJournalHold(*till.record, till.supervisors, [] { return acknowledgedAt; });
            auto* notice = new LostJournalNotice(*hold);
            hold->setParent(notice);
            QObject::connect(notice, &LostJournalNotice::holdChanged, notice, reportHeld);
            reportHeld(hold->state().holds());
            await(hold->load());
            madeHold = hold;
            return notice;
        };
        DashboardPage page(test::signedInDashboardState(QStringLiteral("thandi"), true, true, true),
                           std::move(services));
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* signOut = page.topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        QVERIFY(signOut && !signOut->isEnabled());
        page.select(DashboardSection::shiftManagement);
        QCOMPARE(page.state().selectedSection, DashboardSection::dashboard);

        auto* acknowledge = page.findChild<QPushButton*>(QStringLiteral("lost_journal_acknowledge"));
        QVERIFY(acknowledge && acknowledge->isVisible());
        SupervisorCodeDialog::setNextAnswer(supervisorCode);
        QTest::mouseClick(acknowledge, Qt::LeftButton);
        QVERIFY(signOut->isEnabled());
        QVERIFY(!page.findChild<QWidget*>(QStringLiteral("lost_journal_notice"))->isVisible());
        page.select(DashboardSection::shiftManagement);
        QCOMPARE(page.state().selectedSection, DashboardSection::shiftManagement);
    }
};

QTEST_MAIN(TestLostJournal)
#include "tst_lost_journal.moc"
