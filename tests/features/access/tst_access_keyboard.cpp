// The access pages with the keyboard alone, the keys typed through the window as a person types
// them: where typing starts when a page opens, Tab order, Enter, where the focus goes while a
// submission runs and after it fails (never onto the show-password button), and that the one
// action of a failed set-up download is in sight in a short window, in both languages.

#include "access_controller_fakes.h"
#include "support/keyboard.h"

#include "core/fonts/company_fonts.h"
#include "features/access/view/access_submit_button.h"
#include "features/access/view/local_employee_login_page.h"
#include "features/access/view/terminal_registration_page.h"
#include "l10n/app_translations.h"
#include "ui/focus/page_focus.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace valtora;

// Lets a test data column carry the optional failure. It has to stand at global scope, which is
// why the type is spelled out in full.
Q_DECLARE_METATYPE(std::optional<valtora::LocalAccessFailure>)

namespace {

using Failure = std::optional<LocalAccessFailure>;

// Finds a control by its object name and type. A missing one ends the whole run, so callers use
// the pointer without a check.
template <typename T = QWidget>
T* control(QWidget& page, const char* key)
{
    T* found = page.findChild<T*>(QString::fromLatin1(key));
    if (!found) qFatal("no control keyed %s", key);
    return found;
}

LocalAccessState registration(Failure failure = std::nullopt, bool busy = false)
{
    return LocalAccessState{.stage = LocalAccessStage::terminalRegistration, .isBusy = busy, .failure = failure};
}

// Carries a terminal because the sign-in page names it in its header.
LocalAccessState login(Failure failure = std::nullopt, bool busy = false)
{
    return LocalAccessState{
        .stage = LocalAccessStage::login, .isBusy = busy, .terminal = test::harbourTerminal(), .failure = failure};
}

// False if the window does not become active in time. The focus checks depend on this, as the
// application has no focus widget while none of its windows is active.
bool open(QWidget& page, QSize size = QSize(1280, 800))
{
    page.resize(size);
    page.show();
    return QTest::qWaitForWindowActive(&page);
}

// Whether the whole of `control` lies inside the visible part of every scroll area round it and
// inside the window.
bool inSight(QWidget* control)
{
    // This rules out hidden controls only. A control scrolled out of view still counts as visible,
    // hence the geometry below.
    if (!control->isVisible()) return false;
    const QRect window = control->window()->rect();
    // Both this and the viewports below are mapped to window coordinates, so that they can be
    // compared. The whole control must fit: one 44 high that starts at 580 in a window 600 high
    // ends at 624 and fails.
    const QRect place(control->mapTo(control->window(), QPoint(0, 0)), control->size());
    if (!window.contains(place)) return false;
    // Goes on up to the window, since scroll areas can be nested and each can cut the control off.
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent)) {
            // The viewport is used rather than the area, which also includes the frame and the
            // scroll bars.
            const QRect viewport(area->viewport()->mapTo(control->window(), QPoint(0, 0)), area->viewport()->size());
            if (!viewport.contains(place)) return false;
        }
    }
    return true;
}

} // namespace

class TestAccessKeyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Theme and fonts are set before any page exists, because the size and in-sight checks
        // measure pages laid out with them.
        applyCompanyTheme(*qApp, buildCompanyTheme());
        QVERIFY(company_fonts::registerCompanyFonts());
        QVERIFY(registerGlyphFonts());
        installKeyboardActivation(*qApp);
    }

    // The language belongs to the application, so a Spanish row would otherwise carry over into
    // the next test. This runs after every row, even a failed one.
    void cleanup() { installAppLocalization(QLocale(QLocale::English)); }

    void registrationWithKeysAlone()
    {
        TerminalRegistrationPage page(registration());
        QSignalSpy asked(&page, &TerminalRegistrationPage::registerRequested);
        QVERIFY(open(page));
        QTRY_COMPARE(QApplication::focusWidget(), page.branchIdField());

        // No field is named: the digits land wherever the focus is, so they reach the branch field
        // only if the page opened ready for typing.
        test::type(page, QStringLiteral("12"));
        test::press(page, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page.terminalNoField());
        test::type(page, QStringLiteral("3"));
        test::press(page, Qt::Key_Return);
        QCOMPARE(asked.size(), 1);
        // The branch comes first in the signal, then the terminal number; 12 and 3 differ, so a
        // swap would show.
        QCOMPARE(asked.at(0).at(0).toLongLong(), 12);
        QCOMPARE(asked.at(0).at(1).toLongLong(), 3);

        // Enter on the focused Register device button does the same.
        page.setState(registration(LocalAccessFailure::invalidTerminal));
        // The failed state may move the focus, so the button is focused explicitly, with the
        // reason a Tab press would give.
        control(page, "register_device")->setFocus(Qt::TabFocusReason);
        test::press(page, Qt::Key_Return);
        QTRY_COMPARE(asked.size(), 2);
    }

    void signInTabOrderNeverPutsThePasswordInClear()
    {
        LocalEmployeeLoginPage page(login());
        QSignalSpy asked(&page, &LocalEmployeeLoginPage::signInRequested);
        QVERIFY(open(page));
        QTRY_COMPARE(QApplication::focusWidget(), page.loginNameField());

        test::type(page, QStringLiteral("thandi"));
        test::press(page, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page.passwordField());
        test::type(page, QStringLiteral("secret"));
        // Checked after both texts are typed: Tab must have moved the typing on, or the name would
        // read "thandisecret".
        QCOMPARE(page.loginNameField()->text(), QStringLiteral("thandi"));
        QCOMPARE(page.passwordField()->echoMode(), QLineEdit::Password);
        // After the password: the show-password button, then Sign in.
        test::press(page, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page.passwordVisibilityButton());
        test::press(page, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page.signInButton());
        test::press(page, Qt::Key_Return);
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).toString(), QStringLiteral("thandi"));
        QCOMPARE(asked.at(0).at(1).toString(), QStringLiteral("secret"));
    }

    void aFailedSignInIsRetypedWithoutRevealingThePassword_data()
    {
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("fixed"); // the field the focus goes to
        // Both rows get the same failure; only the typed name differs. With a name present the
        // password is the text to correct, without one the name is.
        QTest::newRow("wrong password") << "thandi"
                                        << "local_login_password";
        QTest::newRow("no login name") << ""
                                       << "local_login_name";
    }

    void aFailedSignInIsRetypedWithoutRevealingThePassword()
    {
        QFETCH(QString, typedName);
        QFETCH(QString, fixed);
        LocalEmployeeLoginPage page(login());
        QVERIFY(open(page));
        QTRY_COMPARE(QApplication::focusWidget(), page.loginNameField());
        page.loginNameField()->setText(typedName);
        page.passwordField()->setText(QStringLiteral("wrong"));
        // The focus starts on the password because busy disables that field. Qt then passes the
        // focus to the next control in the Tab order, here the show-password button, unless the
        // page takes it first.
        page.passwordField()->setFocus();

        // While busy the focus waits on the page: Space presses nothing.
        page.setState(login(std::nullopt, true));
        QVERIFY(QApplication::focusWidget() != page.passwordVisibilityButton());
        // Space presses a focused button, so with the focus in the wrong place this key would show
        // the password.
        test::press(page, Qt::Key_Space);
        QVERIFY(page.isPasswordHidden());

        page.setState(login(LocalAccessFailure::invalidCredentials));
        auto* field = control<QLineEdit>(page, qPrintable(fixed));
        QCOMPARE(QApplication::focusWidget(), field);
        // The old text must be selected as a whole, so that typing replaces it: "wrong" becomes
        // "fixed1", not "wrongfixed1".
        QCOMPARE(field->selectedText(), field->text());
        test::type(page, QStringLiteral("fixed1"));
        QCOMPARE(field->text(), QStringLiteral("fixed1"));
        QVERIFY(page.isPasswordHidden());
        QCOMPARE(page.passwordField()->echoMode(), QLineEdit::Password);
    }

    void aFailedRegistrationFocusesTheFieldToFix_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("fixed");
        // This row and the next share one failure. The branch text decides between them: with "1"
        // typed the terminal number is to be corrected, with nothing typed the branch is.
        QTest::newRow("terminal number refused")
            << Failure{LocalAccessFailure::invalidTerminal} << "1"
            << "registration_terminal_no";
        QTest::newRow("nothing in the branch") << Failure{LocalAccessFailure::invalidTerminal} << ""
                                               << "registration_branch_id";
        QTest::newRow("branch not downloaded")
            << Failure{LocalAccessFailure::branchNotAvailable} << "77"
            << "registration_branch_id";
        // No field can correct this failure, so the focus goes to the retry button.
        QTest::newRow("set-up download failed")
            << Failure{LocalAccessFailure::terminalSetupUnavailable} << "1"
            << "retry_terminal_setup";
    }

    void aFailedRegistrationFocusesTheFieldToFix()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, branch);
        QFETCH(QString, fixed);
        TerminalRegistrationPage page(registration());
        QVERIFY(open(page));
        QTRY_COMPARE(QApplication::focusWidget(), page.branchIdField());
        page.branchIdField()->setText(branch);
        page.terminalNoField()->setText(QStringLiteral("9"));
        page.terminalNoField()->setFocus();
        // Passes through busy first, as a submission does, so the focused terminal field is
        // disabled before the failure arrives.
        page.setState(registration(std::nullopt, true));
        page.setState(registration(failure));
        QWidget* expected = control(page, qPrintable(fixed));
        QCOMPARE(QApplication::focusWidget(), expected);
        // The retry button takes no text, so its row ends here. In the other rows "5" must replace
        // what stood in the field, such as "77" or "9".
        if (auto* field = qobject_cast<QLineEdit*>(expected)) {
            test::type(page, QStringLiteral("5"));
            QCOMPARE(field->text(), QStringLiteral("5"));
        }
    }

    // A failed set-up download leaves one thing to do: retry. It is in sight and focused, so that
    // Enter retries, at the terminal's size and on a narrow screen, in both languages.
    void retryIsInSightAfterAFailedDownload_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        // Two languages and three sizes make six rows: a full screen, a narrow one and a short
        // one. The language is part of the row name, which keeps the names distinct.
        for (const char* language : {"en", "es"}) {
            QTest::addRow("%s 1280x800", language) << language << QSize(1280, 800);
            QTest::addRow("%s 700x900", language) << language << QSize(700, 900);
            QTest::addRow("%s 1280x600", language) << language << QSize(1280, 600);
        }
    }

    void retryIsInSightAfterAFailedDownload()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        // Installed before the page is built, so that its first layout already has the texts of
        // that language.
        installAppLocalization(QLocale(language));
        LocalAccessState state = registration(LocalAccessFailure::terminalSetupUnavailable);
        // A long detail takes room on the page, which makes it harder to keep the retry button in
        // sight.
        state.failureDetail = QStringLiteral("The ERP could not be reached: Connection refused (GET "
                                             "/api/v1/sync/terminal-bootstrap).");
        TerminalRegistrationPage page(state);
        QSignalSpy retried(&page, &TerminalRegistrationPage::retrySetupRequested);
        QVERIFY(open(page, size));
        auto* retry = control<QPushButton>(page, "retry_terminal_setup");
        QTRY_COMPARE(QApplication::focusWidget(), retry);
        // Polled, because layout and scrolling may settle only after the window has handled its
        // events.
        QTRY_VERIFY(inSight(retry));
        test::press(page, Qt::Key_Return);
        QTRY_COMPARE(retried.size(), 1);
    }

    void theShowPasswordButtonIsLargeEnoughToPress()
    {
        LocalEmployeeLoginPage page(login());
        QVERIFY(open(page));
        // Measured on the open page, since a widget has its real size only after layout.
        QVERIFY(page.passwordVisibilityButton()->width() >= 44);
        QVERIFY(page.passwordVisibilityButton()->height() >= 44);
    }
};

QTEST_MAIN(TestAccessKeyboard)
#include "tst_access_keyboard.moc"
