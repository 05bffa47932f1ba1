// The root view: the company theme, the language (with the VALTORA_LANGUAGE override) and the gate
// as its home, with the gate's pages rendered in English and Spanish as PNG artefacts.

#include "gate_fixture.h"

#include "app/operational_database_gate.h"
#include "app/sqlite_pos_app.h"
#include "core/fonts/company_fonts.h"
#include "features/access/view/local_access_flow.h"
#include "l10n/app_localizations.h"
#include "l10n/app_translations.h"
#include "ui/pages/database_loading_page.h"
#include "ui/pages/database_unavailable_page.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_top_bar.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace valtora;

namespace {

// Joins the name to a directory that a macro fixes at compile time. That directory has to exist
// before a picture can be saved there, which initTestCase sees to.
QString artefact(const QString& name)
{
    return QDir(QStringLiteral(VALTORA_TEST_ARTEFACTS_DIR)).filePath(name);
}

// Pending events run first, so that queued layout and paint work is done before the widget draws
// itself into the picture. The image comes from the widget, not from the screen.
QImage capture(QWidget& window)
{
    QCoreApplication::processEvents();
    return window.grab().toImage();
}

} // namespace

class TestSqlitePosApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir().mkpath(QStringLiteral(VALTORA_TEST_ARTEFACTS_DIR))); }

    // QtTest calls this after each data row as well as after each plain test, so a language set by
    // one row does not reach the next.
    void cleanup() { qunsetenv("VALTORA_LANGUAGE"); }

    void languageOverride_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("language"); // empty: no override
        // The null value matters: the test leaves the variable alone for it, where an empty but
        // non-null string would be set.
        QTest::newRow("unset") << QString() << QString();
        QTest::newRow("es") << "es"
                            << "es";
        QTest::newRow("en") << "en"
                            << "en";
        // Blanks around the code and its case do not count: " ES " has to give the same locale as
        // "es".
        QTest::newRow("case and blanks") << " ES "
                                         << "es";
        // An unsupported code expects two things: no override, as the empty language says, and the
        // warning registered in the test below.
        QTest::newRow("another language") << "fr" << QString();
    }

    void languageOverride()
    {
        QFETCH(QString, value);
        QFETCH(QString, language);
        if (!value.isNull()) qputenv("VALTORA_LANGUAGE", value.toUtf8());
        if (value == QLatin1String("fr")) {
            // Registered before the call because QtTest matches messages as they arrive. The text
            // must match exactly, and the row fails if the warning never comes.
            QTest::ignoreMessage(QtWarningMsg,
                                 "VALTORA_LANGUAGE must be \"en\" or \"es\"; the system's language is used.");
        }
        // The qualified name is needed: inside the class, the plain name would find this test slot
        // instead of the free function.
        const auto locale = valtora::languageOverride();
        QCOMPARE(locale.has_value(), !language.isEmpty());
        if (locale) QCOMPARE(QLocale::languageToCode(locale->language()), language);
    }

    void rootViewCarriesTheThemeAndTheLanguageAndHomesTheGate()
    {
        test::GateFixture fixture;
        qputenv("VALTORA_LANGUAGE", "es");
        // Armed before the root view exists, so that the gate's first attempt cannot finish while
        // the checks below run.
        fixture.latch->arm();
        SqlitePosApp app(fixture.environment());
        QVERIFY(AppLocalizations::of().isSpanish());
        QCOMPARE(currentCompanyTheme(), buildCompanyTheme());
        // Looks at the application's palette too: storing the theme as the current one is not
        // enough, it must also have been applied.
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 buildCompanyTheme().palette().color(QPalette::Window));
        QCOMPARE(app.windowTitle(), CompanyTopBar::title());
        QVERIFY(app.gate() != nullptr);
        QCOMPARE(app.gate()->parentWidget(), &app);
        QCOMPARE(app.size(), SqlitePosApp::defaultSize);
        // Lets the held attempt go before the end of the test. The app is declared after the
        // fixture, so it is destroyed first, while the latch still exists.
        fixture.latch->release();
    }

    // The gate's three pages through the root view, as a person would see them.
    void pagesInEitherLanguage_data()
    {
        // The column names are also the keys that QTEST uses below to find the expected text of
        // the current row.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("loading");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("retry");
        QTest::addColumn<QString>("ready");
        QTest::newRow("en") << "en" << QStringLiteral("Opening local database…")
                            << QStringLiteral("Local database unavailable")
                            << QStringLiteral("Provide a valid operational SQLite file using "
                                              "OPERATIONAL_DATABASE_PATH, then restart the app.")
                            << QStringLiteral("Retry")
                            << QStringLiteral("Enter a valid branch ID and terminal number.");
        QTest::newRow("es") << "es" << QStringLiteral("Abriendo la base de datos local…")
                            << QStringLiteral("Base de datos local no disponible")
                            << QStringLiteral("Proporcione un archivo SQLite operativo válido mediante "
                                              "OPERATIONAL_DATABASE_PATH y reinicie la aplicación.")
                            << QStringLiteral("Reintentar")
                            << QStringLiteral("Ingrese un ID de sucursal y un número de terminal válidos.");
    }

    void pagesInEitherLanguage()
    {
        QFETCH(QString, language);
        test::GateFixture fixture;
        // Only the path is chosen here. No database is put there until the retry is held, so the
        // first attempt has to fail.
        const QString shared = fixture.path(QStringLiteral("shared/pos.sqlite3"));
        auto environment = fixture.environment();
        environment.configuredDatabasePath = shared;
        // Set before the root view is constructed, since the language is already expected to be in
        // force once the constructor returns.
        qputenv("VALTORA_LANGUAGE", language.toUtf8());
        fixture.latch->arm();

        SqlitePosApp app(environment);
        OperationalDatabaseGate* gate = app.gate();
        // Connected while the latch still holds the first attempt, so its signal cannot be missed.
        // The spy keeps counting over the whole test: 1 after the failure, 2 after the retry.
        QSignalSpy finished(gate, &OperationalDatabaseGate::attemptFinished);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        // Checked ahead of the first capture, so a failure to register the fonts ends the row
        // before any picture is written.
        QVERIFY(company_fonts::registerCompanyFonts());

        // First start, held: the loading page.
        QCOMPARE(gate->currentPage(), gate->loadingPage());
        QTEST(gate->loadingPage()->messageLabel()->text(), "loading");
        QVERIFY(capture(app).save(artefact(QStringLiteral("gate_loading_%1.png").arg(language))));

        // The configured file is missing: the unavailable page.
        fixture.latch->release();
        QVERIFY(test::awaitAttempts(finished, 1));
        QCOMPARE(gate->currentPage(), gate->unavailablePage());
        QTEST(gate->unavailablePage()->headingLabel()->text(), "heading");
        QTEST(gate->unavailablePage()->messageLabel()->text(), "message");
        QTEST(gate->unavailablePage()->retryButton()->text(), "retry");
        QVERIFY(capture(app).save(artefact(QStringLiteral("gate_unavailable_%1.png").arg(language))));

        // The same page while a retry is held: Retry disabled.
        fixture.latch->arm();
        // The latch has been armed again before this click; otherwise the retry could finish
        // before the disabled button is checked and captured.
        QTest::mouseClick(gate->unavailablePage()->retryButton(), Qt::LeftButton);
        // A retry keeps the unavailable page in place; the loading page belongs to the first
        // start.
        QCOMPARE(gate->currentPage(), gate->unavailablePage());
        QVERIFY(!gate->unavailablePage()->retryButton()->isEnabled());
        QVERIFY(capture(app).save(artefact(QStringLiteral("gate_retrying_%1.png").arg(language))));

        // The database and its configuration row are written while the retry is held, at the path
        // that failed before. Releasing the latch earlier would let the retry run against a
        // missing or half-prepared file.
        test::putOperationalDatabase(shared);
        test::insertConfigRow(shared, 3, 2);
        fixture.latch->release();
        QVERIFY(test::awaitAttempts(finished, 2));
        QCOMPARE(gate->status(), OperationalDatabaseGate::Status::ready);
        // The access flow: the configured branch 3, terminal 2 is not in the fresh database.
        auto* flow = qobject_cast<LocalAccessFlow*>(gate->readyContent());
        QVERIFY(flow != nullptr);
        // Polled, because the flow may reach its registration page some time after the gate has
        // reported ready.
        QTRY_COMPARE(flow->currentPage()->objectName(), QStringLiteral("terminal_registration_page"));
        auto* failure = flow->currentPage()->findChild<QLabel*>(QStringLiteral("local_access_failure_message"));
        QVERIFY(failure != nullptr);
        QTEST(failure->text(), "ready");
        QVERIFY(capture(app).save(artefact(QStringLiteral("gate_ready_%1.png").arg(language))));
    }
};

QTEST_MAIN(TestSqlitePosApp)
#include "tst_sqlite_pos_app.moc"
