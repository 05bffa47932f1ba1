// The terminal process the money pages' kill tests start and kill (till_after_kill.h). Its two test
// functions are the two halves of a page's script: `hold` and `finish`; the page, the folder, the
// ERP's address and CA and the keychain entry come from the parent in VALTORA_AFTER_KILL_*.

#include "till_after_kill.h"

#include "app/gate/provisioned_terminal.h"
#include "support/await.h"
#include "support/cups_pdf_queue.h"
#include "support/keyboard.h"

#include "app/app_wiring.h"
#include "app/bootstrap.h"
#include "app/operational_resources.h"
#include "app/shared_till_ports.h"
#include "app/sqlite_pos_app.h"
#include "core/database/operational/operational_database.h"
#include "core/storage/platform_secret_store.h"
#include "features/access/view/local_employee_login_page.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/sync/application/sync_controller.h"
#include "money/domain/money_journal.h"
#include "ui/widgets/company_top_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QSslCertificate>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace valtora;

namespace valtora::test::afterkill {

namespace {

// An unset variable reads as an empty string, so an optional setting such as the language is
// tested with isEmpty().
QString setting(const char* name)
{
    return qEnvironmentVariable(name);
}

QString folder()
{
    return setting("VALTORA_AFTER_KILL_FOLDER");
}

// The terminal's own environment with the parent's folder, ERP and keychain entry.
OperationalDatabaseGateEnvironment environment()
{
    OperationalDatabaseGateEnvironment environment;
    // The path is worked out here and kept in the closure, because the gate may ask for it after
    // this function has returned. The CA path and the keychain container below are captured by
    // value for the same reason.
    environment.applicationSupportFolder =
        [support = QDir(folder()).filePath(QStringLiteral("support"))]() -> QCoro::Task<QString> { co_return support; };
    // The database path depends only on the parent's folder, so a second start with the same
    // folder opens the file the killed process left behind.
    environment.configuredDatabasePath = QDir(folder()).filePath(QStringLiteral("pos.sqlite3"));
    environment.erpBaseUrl = setting("VALTORA_AFTER_KILL_ERP");
    environment.trustedCaCertificates = [ca = setting("VALTORA_AFTER_KILL_CA")] {
        return QSslCertificate::fromPath(ca);
    };
    environment.secretStore = [container = setting("VALTORA_AFTER_KILL_KEYCHAIN")]() -> std::shared_ptr<SecretStore> {
        return std::make_shared<PlatformSecretStore>(container);
    };
    return environment;
}

// The page is matched by its exact name, spaces included, as in "sale card". An unknown name ends
// the process through qFatal, so no return is needed after the loop.
PageScript script()
{
    const QString page = setting("VALTORA_AFTER_KILL_PAGE");
    for (const PageScript& known :
         {accountPaymentScript(), accountPaymentRefusedScript(), returnScript(), debtorReturnScript(),
          laybyInstalmentScript(), laybyInstalmentLostScript(), laybyRefundScript(), saleCardScript()})
        if (known.name == page) return known;
    qFatal("no script for the page \"%s\"", qPrintable(page));
}

} // namespace

void say(const QString& word)
{
    std::fprintf(stdout, "till: %s\n", qPrintable(word));
    // Output to a pipe is buffered, so without the flush the parent could wait for a word still
    // held here, and SIGKILL would discard it.
    std::fflush(stdout);
}

// Polls for the parent's file while the event loop runs, so the page goes on working meanwhile. A
// timeout fails the test but returns only from this function, so a caller with more steps must
// check currentTestFailed() itself.
void awaitParent()
{
    const QString done = QDir(folder()).filePath(QStringLiteral("parent-done"));
    QVERIFY2(QTest::qWaitFor([&done] { return QFile::exists(done); }, 120000), "the parent never answered");
    // The file is removed so that a later wait, in this process or the next over the same folder,
    // is not answered by an old reply.
    QFile::remove(done);
}

QWidget* awaitWindow(const QString& name, int timeoutMs)
{
    QWidget* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() == name && top->isVisible()) found = top;
                // A dialog with a parent is found below that parent. isWindow() keeps out an
                // embedded widget that has the same name.
                for (QWidget* child : top->findChildren<QWidget*>(name))
                    if (child->isVisible() && child->isWindow()) found = child;
            }
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// isVisible() also requires every ancestor to be shown, so a widget on a hidden page of a stack
// does not count. If several match, the last one found is returned.
QWidget* awaitShown(QWidget& root, const QString& name, int timeoutMs)
{
    QWidget* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* widget : root.findChildren<QWidget*>(name))
                if (widget->isVisible()) found = widget;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

bool clickWhenEnabled(QWidget& root, const QString& name, int timeoutMs)
{
    QAbstractButton* button = nullptr;
    const bool ready = QTest::qWaitFor(
        [&] {
            // Cleared on each poll, since the page may rebuild its buttons while this waits and a
            // pointer from an earlier poll could be dangling.
            button = nullptr;
            for (auto* candidate : root.findChildren<QAbstractButton*>(name))
                if (candidate->isVisible()) button = candidate;
            return button && button->isEnabled();
        },
        timeoutMs);
    if (!ready) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Succeeds only when the field ends up holding exactly the text. A field limited to three
// characters would keep "482" of "4826", and this would return false.
bool typeInto(QWidget& root, const QString& name, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(awaitShown(root, name));
    if (!edit || !edit->isEnabled()) return false;
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    edit->del();
    // Real key events pass through the field's validator and emit textEdited, which setText()
    // would not do.
    QTest::keyClicks(edit, text);
    return edit->text() == text;
}

// Takes the first entry that contains the text, so "card" would match "Credit Card". Returns false
// when no entry matches.
bool chooseText(QWidget& root, const QString& name, const QString& text)
{
    auto* box = qobject_cast<QComboBox*>(awaitShown(root, name));
    if (!box) return false;
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).contains(text, Qt::CaseInsensitive)) {
            box->setCurrentIndex(i);
            // Setting the index in code emits currentIndexChanged but not activated, which Qt
            // keeps for a user's choice. It is emitted by hand so that handlers of either signal
            // run.
            emit box->activated(i);
            return true;
        }
    }
    return false;
}

bool printFromDialog(int timeoutMs)
{
    QPrintDialog* dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())); },
                         timeoutMs))
        return false;
    QTest::keyClick(dialog, Qt::Key_Return);
    // The pointer is only compared, never dereferenced, so the dialog may already be deleted when
    // this runs.
    return QTest::qWaitFor([dialog] { return QApplication::activeModalWidget() != dialog; }, timeoutMs);
}

bool chargeCardOnTerminal(const QString& amount)
{
    QWidget* dialog = awaitWindow(QStringLiteral("payment_collection_dialog"));
    if (!dialog || !clickWhenEnabled(*dialog, QStringLiteral("payment_add"))) return false;
    QWidget* capture = awaitWindow(QStringLiteral("payment_capture_dialog"));
    if (!capture || !chooseText(*capture, QStringLiteral("payment_method_input"), QStringLiteral("card"))) return false;
    if (!typeInto(*capture, QStringLiteral("payment_amount_input"), amount)) return false;
    if (!clickWhenEnabled(*capture, QStringLiteral("payment_confirm"))) return false;
    // Charged on the terminal, the tender is listed.
    return QTest::qWaitFor([dialog] { return dialog->findChild<QWidget*>(QStringLiteral("payment_tender_0")); },
                           erpTimeoutMs);
}

// The dialog is looked up before charging and is still valid afterwards, because
// chargeCardOnTerminal leaves it open. The completing button is not clicked if the charge failed.
bool payByCardOnTerminal(const QString& amount)
{
    QWidget* dialog = awaitWindow(QStringLiteral("payment_collection_dialog"));
    return dialog && chargeCardOnTerminal(amount) && clickWhenEnabled(*dialog, QStringLiteral("payment_complete_sale"));
}

} // namespace valtora::test::afterkill

using namespace valtora::test;
using namespace valtora::test::afterkill;

// Holds the application for one start of the process. initTestCase builds it, hold or signInAgain
// fills in the dashboard and wiring, and the page's script then works through till_.
class TillAfterKill : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString language = setting("VALTORA_AFTER_KILL_LANGUAGE");
        // Set before bootstrap so the application starts in this language; capture() reads it back
        // for the file names.
        qputenv("VALTORA_LANGUAGE", language.isEmpty() ? QByteArray("en") : language.toLatin1());
        root_ = await(bootstrap([]() -> QCoro::Task<std::unique_ptr<QWidget>> {
            co_return std::make_unique<SqlitePosApp>(environment());
        }));
        QVERIFY(root_);
        auto* app = qobject_cast<SqlitePosApp*>(root_.get());
        QVERIFY(app);
        till_.app = app;
    }

    // The window is destroyed while QApplication still exists. The pointers in till_ dangle from
    // here on.
    void cleanupTestCase() { root_.reset(); }

    // A fresh terminal: Rosebank terminal 1 registered, the cashier signed in and the catalogue
    // downloaded; then the page's first half, up to the command held.
    void hold()
    {
        registerAndSignIn(*till_.app, 1, 1, QStringLiteral("thandi"), QStringLiteral("thandi2026"), till_.dashboard);
        QVERIFY(till_.dashboard);
        // The cast holds because initTestCase stored only a checked SqlitePosApp in till_.app.
        till_.wiring = static_cast<SqlitePosApp*>(till_.app)->gate()->wiring();
        QVERIFY(till_.wiring);
        QVERIFY(awaitFirstSynchronization(till_.wiring->syncController()));
        // The terminal's slip printer is the CUPS PDF queue.
        till_.wiring->resources().operationalDatabase->connection().execute(
            "UPDATE branch_terminal SET slip_printer = ? WHERE branch_id = 1 AND terminal_no = 1",
            {sqlite::Value(cupsPdfQueue.toStdString())});
        script().hold(till_);
        // A failed check inside the script returns only from the script. Without this test, "held"
        // would be reported for a command that is not held.
        if (QTest::currentTestFailed()) return;
        say(QStringLiteral("held"));
        // The parent kills the process here.
        QTest::qWait(300000);
        // Reached only if the parent leaves the process running for the whole five minutes.
        QFAIL("the process was not killed");
    }

    // The same files after the kill: the cashier signs in, the page finishes its command, and then
    // nothing is held.
    // The page holding the command after the kill, saved as the cashier sees it; nothing is done.
    void capture()
    {
        signInAgain();
        if (QTest::currentTestFailed()) return;
        const PageScript page = script();
        till_.dashboard->select(page.section);
        auto* signOut = till_.dashboard->topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        QVERIFY(signOut);
        // A disabled Sign out shows that the held command has been noticed after the restart.
        QTRY_VERIFY_WITH_TIMEOUT(!signOut->isEnabled(), erpTimeoutMs);
        // What the page reads at its start (the journal, the ERP's reachability) settles first.
        QTest::qWait(3000);
        const QDir folder(setting("VALTORA_AFTER_KILL_CAPTURE"));
        const QString language = qEnvironmentVariable("VALTORA_LANGUAGE");
        for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
            till_.app->resize(size);
            QTest::qWait(500);
            // For the page "lay-by refund" in "en" at 1280x800 this gives
            // "lay-by-refund-en-1280x800.png".
            const QString name = QStringLiteral("%1-%2-%3x%4.png")
                                     .arg(QString(page.name).replace(u' ', u'-'), language)
                                     .arg(size.width())
                                     .arg(size.height());
            QVERIFY(till_.app->grab().save(folder.filePath(name)));
        }
        say(QStringLiteral("captured"));
    }

    void finish()
    {
        signInAgain();
        if (QTest::currentTestFailed()) return;
        auto* signOut = till_.dashboard->topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        QVERIFY(signOut);
        // Sign out must be seen disabled first; otherwise the check at the end, that it is
        // enabled, could pass without anything having been held.
        QTRY_VERIFY_WITH_TIMEOUT(!signOut->isEnabled(), erpTimeoutMs);

        script().finish(till_);
        if (QTest::currentTestFailed()) return;

        const qint64 terminalId = till_.dashboard->accessState().terminal->id;
        MoneyJournal& journal = till_.wiring->tillPorts().moneyJournal();
        // The macro evaluates the expression again on each try, so the journal is read afresh
        // until it holds no money.
        QTRY_VERIFY_WITH_TIMEOUT(!await(journal.open(terminalId)).holdsMoney(), erpTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(signOut->isEnabled(), erpTimeoutMs);
        say(QStringLiteral("finished"));
    }

private:
    // The cashier signs in again on the terminal started over the same files.
    void signInAgain()
    {
        // The login name field must have the focus before typing, because the keys are sent to the
        // application window and not to a named field.
        LocalEmployeeLoginPage* page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = shownPage<LocalEmployeeLoginPage>(*till_.app)) != nullptr, erpTimeoutMs);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page->loginNameField()));
        type(*till_.app, QStringLiteral("thandi"));
        press(*till_.app, Qt::Key_Tab);
        type(*till_.app, QStringLiteral("thandi2026"));
        press(*till_.app, Qt::Key_Return);
        // The dashboard and wiring are looked up anew, since those used by hold() ended with the
        // killed process.
        QTRY_VERIFY_WITH_TIMEOUT((till_.dashboard = shownPage<DashboardPage>(*till_.app)) != nullptr, erpTimeoutMs);
        till_.wiring = static_cast<SqlitePosApp*>(till_.app)->gate()->wiring();
        QVERIFY(till_.wiring);
    }

    // Owns the whole widget tree; till_ only points into it.
    std::unique_ptr<QWidget> root_;
    Till till_;
};

QTEST_MAIN(TillAfterKill)
#include "till_after_kill_child.moc"
