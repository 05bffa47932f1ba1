// The access screens driven the way a cashier uses them, by control key: the failure texts in both
// languages, what busy disables, what registration and sign-in submit (button and Enter), the
// password toggle, and the flow that picks the page by stage and passes intents to the controller.

#include "access_controller_fakes.h"
#include "support/await.h"

#include "features/access/domain/local_access_exceptions.h"
#include "features/access/view/access_status_pages.h"
#include "features/access/view/access_submit_button.h"
#include "features/access/view/failure_banner.h"
#include "features/access/view/local_access_flow.h"
#include "features/access/view/local_employee_login_page.h"
#include "features/access/view/terminal_registration_page.h"
#include "l10n/app_translations.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_progress_indicator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace valtora;
using namespace valtora::test;

Q_DECLARE_METATYPE(std::optional<valtora::LocalAccessFailure>)

namespace {

using Failure = std::optional<LocalAccessFailure>;

// The type has to match as well as the key. The plain QWidget default is enough for sending keys
// and for reading the enabled state.
template <typename T = QWidget>
T* control(QWidget& page, const char* key)
{
    T* found = page.findChild<T*>(QString::fromLatin1(key));
    if (!found) qFatal("no control keyed %s", key);
    return found;
}

// Busy and failure are set independently, because a retry under way carries both. Without a detail
// the page shows no detail line.
LocalAccessState registrationState(Failure failure = std::nullopt, bool busy = false,
                                   std::optional<QString> detail = std::nullopt)
{
    return LocalAccessState{.stage = LocalAccessStage::terminalRegistration,
                            .isBusy = busy,
                            .failure = failure,
                            .failureDetail = std::move(detail)};
}

LocalAccessState loginState(Failure failure = std::nullopt, bool busy = false)
{
    return LocalAccessState{
        .stage = LocalAccessStage::login, .isBusy = busy, .terminal = harbourTerminal(), .failure = failure};
}

// Any language other than "es" gives English. The change applies to the whole application, so
// cleanup() undoes it.
void useLanguage(const QString& language)
{
    installAppLocalization(QLocale(language == "es" ? QLocale::Spanish : QLocale::English));
}

// Asks for visibility relative to the page, so the answer holds although the page itself is never
// shown. A page without a banner counts as not showing one.
bool bannerShown(QWidget& page)
{
    auto* banner = page.findChild<FailureBanner*>();
    return banner && banner->isVisibleTo(&page);
}

} // namespace

// The pages here are built but never shown on screen. Visibility is therefore checked with
// isVisibleTo, as isVisible would be false for every control, and keys are sent straight to a
// control instead of to whatever has the focus.
class AccessScreensTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void failureTexts_data();
    void failureTexts();
    void pageTextsFollowTheLanguage_data();
    void pageTextsFollowTheLanguage();
    void registrationSubmitsTheTypedNumbers_data();
    void registrationSubmitsTheTypedNumbers();
    void registrationWhileBusy();
    void registrationAfterAFailedDownload();
    void signInSubmitsTheTextsAsTyped_data();
    void signInSubmitsTheTextsAsTyped();
    void signInWhileBusyKeepsThePasswordToggle();
    void refusedSignInKeepsTheTypedTexts();
    void passwordIsHiddenUntilShown();
    void signInHeaderNamesTheTerminal_data();
    void signInHeaderNamesTheTerminal();
    void unavailablePageRetries();
    void flowFollowsTheControllerFromRegistrationToTheDashboard();
    void flowLeavesTheDashboardWhenTheSessionIsRefused();
    void flowShowsUnavailableAndRetries();
};

void AccessScreensTest::initTestCase()
{
    applyCompanyTheme(*qApp, buildCompanyTheme());
}

void AccessScreensTest::cleanup()
{
    // Runs after each row. A failed check leaves its test function early, so the language cannot
    // be reset at the end of the test itself.
    useLanguage("en");
}

void AccessScreensTest::failureTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<LocalAccessFailure>("failure");
    QTest::addColumn<QString>("text");

    using F = LocalAccessFailure;
    // The texts are compared in full, so a change of wording in either language has to be made
    // here too.
    const struct {
        F failure;
        const char* english;
        const char* spanish;
    } texts[] = {
        {F::invalidTerminal, "Enter a valid branch ID and terminal number.",
         "Ingrese un ID de sucursal y un número de terminal válidos."},
        {F::branchNotAvailable, "That branch is not available in the local database yet.",
         "Esa sucursal aún no está disponible en la base de datos local."},
        {F::terminalSetupUnavailable,
         "Initial setup data could not be synchronized with the ERP. Check the connection and retry.",
         "No se pudieron sincronizar los datos de configuración inicial con el ERP. Compruebe la conexión y vuelva a "
         "intentarlo."},
        {F::invalidCredentials, "The login name or password is incorrect.",
         "El nombre de usuario o la contraseña son incorrectos."},
        {F::database, "The local database operation could not be completed.",
         "No se pudo completar la operación en la base de datos local."},
    };
    // Each failure gives one row per language, ten in all. The enum's number in the row name keeps
    // the names distinct.
    for (const auto& text : texts) {
        QTest::addRow("en %d", int(text.failure)) << "en" << text.failure << QString::fromUtf8(text.english);
        QTest::addRow("es %d", int(text.failure)) << "es" << text.failure << QString::fromUtf8(text.spanish);
    }
}

void AccessScreensTest::failureTexts()
{
    QFETCH(QString, language);
    QFETCH(LocalAccessFailure, failure);
    QFETCH(QString, text);
    useLanguage(language);

    // Both pages that show a banner show the same text for the same failure.
    TerminalRegistrationPage registration(registrationState(failure));
    LocalEmployeeLoginPage login(loginState(failure));
    QCOMPARE(control<QLabel>(registration, "local_access_failure_message")->text(), text);
    QCOMPARE(control<QLabel>(login, "local_access_failure_message")->text(), text);
    QVERIFY(bannerShown(registration));
    QVERIFY(bannerShown(login));
}

void AccessScreensTest::pageTextsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("registrationHeading");
    QTest::addColumn<QString>("registerButton");
    QTest::addColumn<QString>("branchCaption");
    QTest::addColumn<QString>("signInHeading");
    QTest::addColumn<QString>("signInButton");
    QTest::addColumn<QString>("passwordCaption");
    // Only the beginning of this message is compared, so the rest of it can change without
    // touching this test.
    QTest::addColumn<QString>("sessionInvalidStart");

    QTest::newRow("en") << "en" << "Register this device" << "Register device" << "Branch ID" << "Employee sign in"
                        << "Sign in" << "Password" << "This device's online session";
    QTest::newRow("es") << "es" << "Registrar este dispositivo" << "Registrar dispositivo" << "ID de sucursal"
                        << QString::fromUtf8("Inicio de sesión del empleado") << QString::fromUtf8("Iniciar sesión")
                        << QString::fromUtf8("Contraseña") << QString::fromUtf8("La sesión en línea");
}

void AccessScreensTest::pageTextsFollowTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, registrationHeading);
    QFETCH(QString, registerButton);
    QFETCH(QString, branchCaption);
    QFETCH(QString, signInHeading);
    QFETCH(QString, signInButton);
    QFETCH(QString, passwordCaption);
    QFETCH(QString, sessionInvalidStart);
    useLanguage(language);

    TerminalRegistrationPage registration(registrationState());
    QCOMPARE(control<QLabel>(registration, "registration_heading")->text(), registrationHeading);
    QCOMPARE(control<QPushButton>(registration, "register_device")->text(), registerButton);
    QCOMPARE(control<QLabel>(registration, "registration_branch_id_label")->text(), branchCaption);

    LocalEmployeeLoginPage login(loginState());
    QCOMPARE(control<QLabel>(login, "local_login_heading")->text(), signInHeading);
    QCOMPARE(control<QPushButton>(login, "local_sign_in")->text(), signInButton);
    QCOMPARE(control<QLabel>(login, "local_login_password_label")->text(), passwordCaption);

    AccessLoadingPage loading;
    loading.setSessionInvalid(true);
    // On a mismatch the full text is printed, since startsWith alone would report no more than a
    // false condition.
    QVERIFY2(loading.messageLabel()->text().startsWith(sessionInvalidStart), qPrintable(loading.messageLabel()->text()));

    // A language change while a page is shown redraws it.
    useLanguage(language == "es" ? "en" : "es");
    // Qt posts the language change to the top-level widgets as an event, so the heading changes
    // only once the event loop runs. Only a difference is asked for, not the wording, which the
    // other row checks.
    QTRY_VERIFY(control<QLabel>(registration, "registration_heading")->text() != registrationHeading);
}

void AccessScreensTest::registrationSubmitsTheTypedNumbers_data()
{
    QTest::addColumn<QString>("branchTyped");
    QTest::addColumn<QString>("terminalTyped");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<qint64>("branchId");
    QTest::addColumn<qint64>("terminalNo");

    QTest::newRow("button") << "3" << "2" << false << qint64(3) << qint64(2);
    // The leading zero is dropped: "07" is read as the decimal number 7.
    QTest::newRow("Enter in the terminal field") << "12" << "07" << true << qint64(12) << qint64(7);
    QTest::newRow("letters are not taken: empty fields submit 0") << "ab" << "x-" << false << qint64(0) << qint64(0);
    // Each refused key leaves the digits round it in place: 4, a, 2 gives 42, and 1, b gives 1.
    QTest::newRow("letters among digits are dropped") << "4a2" << "1b" << true << qint64(42) << qint64(1);
    // Twenty nines exceed the largest 64-bit integer, about 9.2 times 10 to the 18th. The branch
    // is then submitted as 0, while the terminal number beside it is still read as 2.
    QTest::newRow("too large for an integer counts as 0")
        << "99999999999999999999" << "2" << false << qint64(0) << qint64(2);
}

void AccessScreensTest::registrationSubmitsTheTypedNumbers()
{
    QFETCH(QString, branchTyped);
    QFETCH(QString, terminalTyped);
    QFETCH(bool, byEnter);
    QFETCH(qint64, branchId);
    QFETCH(qint64, terminalNo);

    TerminalRegistrationPage page(registrationState());
    QSignalSpy requested(&page, &TerminalRegistrationPage::registerRequested);
    auto* branch = control<QLineEdit>(page, "registration_branch_id");
    auto* terminal = control<QLineEdit>(page, "registration_terminal_no");
    // Typed key by key, because setText would bypass a validator on the field.
    QTest::keyClicks(branch, branchTyped);
    QTest::keyClicks(terminal, terminalTyped);
    if (byEnter) {
        QTest::keyClick(terminal, Qt::Key_Return);
    } else {
        QTest::mouseClick(control<QPushButton>(page, "register_device"), Qt::LeftButton);
    }

    // Exactly one request per action: Enter must not submit once from the field and again through
    // the button.
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.front().at(0).value<qint64>(), branchId);
    QCOMPARE(requested.front().at(1).value<qint64>(), terminalNo);
}

void AccessScreensTest::registrationWhileBusy()
{
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        useLanguage(language);
        TerminalRegistrationPage page(registrationState());
        // The page is built idle and then made busy, the change it goes through in use.
        page.setState(registrationState(std::nullopt, true));
        QSignalSpy requested(&page, &TerminalRegistrationPage::registerRequested);

        QVERIFY(!control(page, "registration_branch_id")->isEnabled());
        QVERIFY(!control(page, "registration_terminal_no")->isEnabled());
        // Fetched by its own type rather than as a QPushButton, since the progress indicator is
        // checked below.
        auto* button = control<AccessSubmitButton>(page, "register_device");
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), language == "es" ? QString::fromUtf8("Registrando dispositivo…")
                                                  : QString::fromUtf8("Registering device…"));
        QVERIFY(button->progressIndicator()->isVisibleTo(button));
        // Without a failed download the retry button is hidden, not merely disabled.
        QVERIFY(!control(page, "retry_terminal_setup")->isVisibleTo(&page));
        // The key goes straight to the disabled field, so this also shows that Enter does not get
        // round the disabled button.
        QTest::keyClick(control(page, "registration_terminal_no"), Qt::Key_Return);
        QCOMPARE(requested.size(), 0);

        // After a failed download, a busy retry disables Retry setup sync too.
        page.setState(registrationState(LocalAccessFailure::terminalSetupUnavailable, true));
        // The failure decides whether the button is there, and busy whether it can be pressed.
        QVERIFY(control(page, "retry_terminal_setup")->isVisibleTo(&page));
        QVERIFY(!control(page, "retry_terminal_setup")->isEnabled());
    }
}

void AccessScreensTest::registrationAfterAFailedDownload()
{
    TerminalRegistrationPage page(registrationState());
    // Typed before the failure arrives, so that the check below can tell whether the page keeps
    // the numbers through a state change.
    QTest::keyClicks(control(page, "registration_branch_id"), "3");
    QTest::keyClicks(control(page, "registration_terminal_no"), "2");
    page.setState(registrationState(LocalAccessFailure::terminalSetupUnavailable, false,
                                    QStringLiteral("ERP unreachable: connection refused.")));
    // The spies are attached after the state change, so they count only what the presses below
    // cause.
    QSignalSpy requested(&page, &TerminalRegistrationPage::registerRequested);
    QSignalSpy retried(&page, &TerminalRegistrationPage::retrySetupRequested);

    // The typed numbers survive the new state of the same page.
    QCOMPARE(control<QLineEdit>(page, "registration_branch_id")->text(), QStringLiteral("3"));
    // Disabled although nothing is running: after a failed download the button stays closed until
    // a state without that failure arrives.
    QVERIFY(!control(page, "register_device")->isEnabled());
    auto* retry = control<QPushButton>(page, "retry_terminal_setup");
    QVERIFY(retry->isVisibleTo(&page) && retry->isEnabled());
    auto* detail = control<QLabel>(page, "local_access_failure_detail");
    QVERIFY(detail->isVisibleTo(&page));
    QCOMPARE(detail->text(), QStringLiteral("ERP unreachable: connection refused."));
    // Selectable text lets the detail be copied from the screen.
    QVERIFY(detail->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

    QTest::mouseClick(retry, Qt::LeftButton);
    QCOMPARE(retried.size(), 1);
    // Enter still submits while Register device waits for a retry.
    QTest::keyClick(control(page, "registration_terminal_no"), Qt::Key_Enter);
    // Here the page treats the two ways of submitting differently: the button is disabled, yet
    // Enter in the field goes through. The key sent is the keypad's Enter, while the other tests
    // use Return, so both keys are covered.
    QCOMPARE(requested.size(), 1);

    // A failure without a detail shows no detail line.
    page.setState(registrationState(LocalAccessFailure::invalidTerminal));
    // The pointers fetched before the state change are used again here, so the page has to keep
    // its controls and only show or hide them.
    QVERIFY(!detail->isVisibleTo(&page));
    QVERIFY(!retry->isVisibleTo(&page));
    QVERIFY(control(page, "register_device")->isEnabled());
}

void AccessScreensTest::signInSubmitsTheTextsAsTyped_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("button") << false;
    QTest::newRow("Enter in the password field") << true;
}

void AccessScreensTest::signInSubmitsTheTextsAsTyped()
{
    QFETCH(bool, byEnter);
    LocalEmployeeLoginPage page(loginState());
    QSignalSpy requested(&page, &LocalEmployeeLoginPage::signInRequested);
    auto* name = control<QLineEdit>(page, "local_login_name");
    auto* password = control<QLineEdit>(page, "local_login_password");
    // The blanks are part of the test: the page must hand the name over as typed, without trimming
    // it.
    QTest::keyClicks(name, " Ana ");
    // Enter in the name field moves on without submitting.
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(requested.size(), 0);
    // Typed keys are ASCII only; the rest goes in as an input method would put it.
    QTest::keyClicks(password, "pa");
    // Inserted at the cursor, between "pa" and "wort ", which makes "paßwort " with its blank at
    // the end.
    password->insert(QString::fromUtf8("ß"));
    QTest::keyClicks(password, "wort ");
    if (byEnter) {
        QTest::keyClick(password, Qt::Key_Return);
    } else {
        QTest::mouseClick(control<QPushButton>(page, "local_sign_in"), Qt::LeftButton);
    }

    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.front().at(0).toString(), QStringLiteral(" Ana "));
    // A blank can belong to a password, so dropping it here would make a correct password fail.
    QCOMPARE(requested.front().at(1).toString(), QString::fromUtf8("paßwort "));
}

void AccessScreensTest::signInWhileBusyKeepsThePasswordToggle()
{
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        useLanguage(language);
        LocalEmployeeLoginPage page(loginState());
        page.setState(loginState(std::nullopt, true));
        // Attached after the page became busy, so any request counted below comes from the key
        // press at the end.
        QSignalSpy requested(&page, &LocalEmployeeLoginPage::signInRequested);
        QVERIFY(!control(page, "local_login_name")->isEnabled());
        QVERIFY(!control(page, "local_login_password")->isEnabled());
        auto* button = control<AccessSubmitButton>(page, "local_sign_in");
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(),
                 language == "es" ? QString::fromUtf8("Iniciando sesión…") : QString::fromUtf8("Signing in…"));
        auto* eye = control<QToolButton>(page, "local_login_password_visibility");
        // The toggle only changes how the text is displayed and submits nothing, so busy leaves it
        // enabled, unlike the fields and the button.
        QVERIFY(eye->isEnabled());
        QTest::mouseClick(eye, Qt::LeftButton);
        QVERIFY(!page.isPasswordHidden());
        // Sent straight to the disabled field: a second sign-in must not start while one is
        // running.
        QTest::keyClick(control(page, "local_login_password"), Qt::Key_Return);
        QCOMPARE(requested.size(), 0);
    }
}

void AccessScreensTest::refusedSignInKeepsTheTypedTexts()
{
    LocalEmployeeLoginPage page(loginState());
    QTest::keyClicks(control(page, "local_login_name"), "ana");
    QTest::keyClicks(control(page, "local_login_password"), "wrong");
    // The same page object goes through busy and then the refusal, so the texts have to survive
    // two state changes, including the fields being disabled in between.
    page.setState(loginState(std::nullopt, true));
    page.setState(loginState(LocalAccessFailure::invalidCredentials));

    QCOMPARE(control<QLineEdit>(page, "local_login_name")->text(), QStringLiteral("ana"));
    // The refused password stays in the field too, so a typing mistake can be corrected without
    // starting again.
    QCOMPARE(control<QLineEdit>(page, "local_login_password")->text(), QStringLiteral("wrong"));
    QCOMPARE(control<QLabel>(page, "local_access_failure_message")->text(),
             QStringLiteral("The login name or password is incorrect."));
    // The sign-in page shows no detail.
    QVERIFY(!control(page, "local_access_failure_detail")->isVisibleTo(&page));
    // Enabled again after the refusal, or the cashier could not try a second time.
    QVERIFY(control(page, "local_sign_in")->isEnabled());
}

void AccessScreensTest::passwordIsHiddenUntilShown()
{
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        useLanguage(language);
        const bool es = language == "es";
        LocalEmployeeLoginPage page(loginState());
        auto* password = control<QLineEdit>(page, "local_login_password");
        auto* eye = control<QToolButton>(page, "local_login_password_visibility");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The tool tip names what a press will do, not the present state: while the password is
        // hidden it offers to show it.
        QCOMPARE(eye->toolTip(), es ? QStringLiteral("Mostrar contraseña") : QStringLiteral("Show password"));

        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->toolTip(), es ? QStringLiteral("Ocultar contraseña") : QStringLiteral("Hide password"));

        // A second press has to undo the first, so the button works as a toggle.
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
    }
}

void AccessScreensTest::signInHeaderNamesTheTerminal_data()
{
    QTest::addColumn<QString>("branchName");
    QTest::addColumn<QString>("caption");
    // The caption joins the branch name, a separator and the terminal number, which is 2 in the
    // harbour terminal.
    QTest::newRow("named branch") << "Harbour Mall" << QString::fromUtf8("Harbour Mall · Terminal 2");
    // An empty name leaves the separator in place, so the caption starts with a blank.
    QTest::newRow("branch without a name") << "" << QString::fromUtf8(" · Terminal 2");
}

void AccessScreensTest::signInHeaderNamesTheTerminal()
{
    QFETCH(QString, branchName);
    QFETCH(QString, caption);
    LocalAccessState state = loginState();
    // The optional can be dereferenced because loginState always sets a terminal.
    state.terminal->branchName = branchName;
    LocalEmployeeLoginPage page(state);
    QCOMPARE(control<QLabel>(page, "local_login_terminal")->text(), caption);
}

void AccessScreensTest::unavailablePageRetries()
{
    int retries = 0;
    // This page reports a press through the callback it is given, so the test counts calls and
    // needs no signal spy.
    AccessUnavailablePage page([&retries] { ++retries; });
    QCOMPARE(page.messageLabel()->text(), QStringLiteral("The local database operation could not be completed."));
    QVERIFY(page.retryButton()->isEnabled());
    QTest::mouseClick(page.retryButton(), Qt::LeftButton);
    QTest::mouseClick(page.retryButton(), Qt::LeftButton);
    // Two presses make two calls: the page does not disable its button after the first, and any
    // guard against overlapping retries must lie elsewhere.
    QCOMPARE(retries, 2);
}

void AccessScreensTest::flowFollowsTheControllerFromRegistrationToTheDashboard()
{
    AccessControllerRig rig;
    // A device without a registration, so that the start leads to the registration page. What the
    // later steps need is scripted here as well.
    rig.config.config = deviceConfig(false);
    rig.access.registered = harbourTerminal();
    rig.access.employee = cashier();
    rig.shifts.shift = openShift();
    // Declared before the flow, whose dashboard builder refers to it, so that it outlives the
    // flow.
    std::vector<LocalAccessState> dashboards;
    // The builder notes the state at each call, so the list shows both what a dashboard was given
    // and how many were built.
    LocalAccessFlow flow(*rig.controller, [&dashboards](const LocalAccessState& state, LocalAccessController&) {
        dashboards.push_back(state);
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("test_dashboard"));
        return page;
    });
    QVERIFY(qobject_cast<AccessLoadingPage*>(flow.currentPage()));

    await(rig.controller->initialize());
    QVERIFY(qobject_cast<TerminalRegistrationPage*>(flow.currentPage()));

    // The page is asked for anew at each step, because the flow changes it with the stage and a
    // kept pointer could refer to an earlier page.
    QTest::keyClicks(control(*flow.currentPage(), "registration_branch_id"), "3");
    QTest::keyClicks(control(*flow.currentPage(), "registration_terminal_no"), "2");
    QTest::keyClick(control(*flow.currentPage(), "registration_terminal_no"), Qt::Key_Return);
    // Polled, since the key press only starts the registration and the test holds no task to
    // await.
    QTRY_VERIFY(qobject_cast<LocalEmployeeLoginPage*>(flow.currentPage()));
    // The typed 3 and 2 have come through page, flow and controller to the repository, in that
    // order of arguments.
    QVERIFY(rig.calls.contains("register:3:2"));

    // Stays in force until it is cleared below, so every sign-in up to then is refused.
    rig.access.authenticateError = std::make_exception_ptr(InvalidLocalCredentialsException());
    QTest::keyClicks(control(*flow.currentPage(), "local_login_name"), "ana");
    QTest::keyClicks(control(*flow.currentPage(), "local_login_password"), "wrong");
    QTest::mouseClick(control(*flow.currentPage(), "local_sign_in"), Qt::LeftButton);
    QTRY_VERIFY(bannerShown(*flow.currentPage()));
    // A refused sign-in must leave the cashier on the same kind of page, not send them back to
    // registration.
    QVERIFY(qobject_cast<LocalEmployeeLoginPage*>(flow.currentPage()));

    // The fake does not compare passwords, so clearing the error is what lets the next sign-in
    // succeed. That "secret" was really passed on is checked through the call log.
    rig.access.authenticateError = nullptr;
    auto* password = control<QLineEdit>(*flow.currentPage(), "local_login_password");
    // The refused password is still in the field. Without this the new one would be added to it as
    // "wrongsecret".
    password->clear();
    QTest::keyClicks(password, "secret");
    QTest::keyClick(password, Qt::Key_Return);
    QTRY_COMPARE(flow.currentPage()->objectName(), QStringLiteral("test_dashboard"));
    // One dashboard for the whole sign-in: a second entry would mean it was built again for a
    // later state.
    QCOMPARE(dashboards.size(), size_t(1));
    QCOMPARE(dashboards.front().employee, std::optional(cashier()));
    QCOMPARE(dashboards.front().shift, std::optional(openShift()));
    // The name was typed only once, before the refusal, so this also shows that the page kept it.
    QVERIFY(rig.calls.contains("authenticate:ana:secret"));

    // The page is checked straight after the call without polling, so a logout has to change it at
    // once.
    rig.controller->logout();
    QVERIFY(qobject_cast<LocalEmployeeLoginPage*>(flow.currentPage()));
    // A fresh sign-in page: nothing typed before is kept.
    QVERIFY(control<QLineEdit>(*flow.currentPage(), "local_login_password")->text().isEmpty());
}

void AccessScreensTest::flowLeavesTheDashboardWhenTheSessionIsRefused()
{
    AccessControllerRig rig;
    // The configuration and the repository both know the terminal, so the start goes directly to
    // the sign-in.
    rig.config.config = deviceConfig(true);
    rig.access.registration = harbourTerminal();
    rig.access.employee = cashier();
    rig.shifts.shift = openShift();
    // With no dashboard builder given, the flow shows its own placeholder, recognised below by its
    // object name.
    LocalAccessFlow flow(*rig.controller);
    await(rig.controller->initialize());
    // Signs in through the controller and not the page: the flow has to follow the state whoever
    // caused the change.
    await(rig.controller->login(QStringLiteral("ana"), QStringLiteral("secret")));
    QCOMPARE(flow.currentPage()->objectName(), QStringLiteral("access_dashboard_placeholder"));

    // The rig's session is the one the controller was given, so invalidating it directly takes the
    // place of a refusal by the ERP. The checks follow without polling, so the page has to change
    // during this call.
    rig.session.invalidate();

    auto* loading = qobject_cast<AccessLoadingPage*>(flow.currentPage());
    QVERIFY(loading);
    QVERIFY(loading->isSessionInvalid());
    // Nothing is under way once the session has been refused, so a moving indicator would promise
    // an end that does not come.
    QVERIFY(!loading->progressIndicator()->isVisibleTo(loading));
}

void AccessScreensTest::flowShowsUnavailableAndRetries()
{
    AccessControllerRig rig;
    // Reading the configuration fails, so the start cannot get as far as choosing between
    // registration and sign-in.
    rig.config.loadError = std::make_exception_ptr(std::runtime_error("disk I/O error"));
    LocalAccessFlow flow(*rig.controller);
    // Awaited to its end: the failure has to show up as a page, not as an exception from this
    // call.
    await(rig.controller->initialize());
    auto* unavailable = qobject_cast<AccessUnavailablePage*>(flow.currentPage());
    QVERIFY(unavailable);

    // Everything a normal start reads is put in place before the press, because the retry may read
    // it at once.
    rig.config.loadError = nullptr;
    rig.config.config = deviceConfig(true);
    rig.access.registration = harbourTerminal();
    // The last use of this pointer, as a successful retry replaces the page it belongs to.
    QTest::mouseClick(unavailable->retryButton(), Qt::LeftButton);
    // Polled, because the press only starts the new attempt.
    QTRY_VERIFY(qobject_cast<LocalEmployeeLoginPage*>(flow.currentPage()));
}

QTEST_MAIN(AccessScreensTest)
#include "tst_access_screens.moc"
