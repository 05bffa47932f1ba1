// The access screens as a cashier meets them: registration and sign-in idle with typed input, after
// a failure and while busy, and the loading, refused-session and unavailable pages; each at
// 1280 x 800 (the terminal's window) and 700 x 900 (a narrow portrait screen), English and Spanish.

#include "captures/capture_session.h"

#include "features/access/view/access_status_pages.h"
#include "features/access/view/local_employee_login_page.h"
#include "features/access/view/terminal_registration_page.h"

#include <QApplication>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <vector>

using namespace valtora;

namespace {

// The terminal given to the sign-in pages; the registration pages have none in their state.
TerminalRegistration harbourTerminal()
{
    return TerminalRegistration{.id = 31, .branchId = 3, .branchName = QStringLiteral("Harbour Mall"), .terminalNo = 2};
}

// A picture's file name stem and how to make its page. A function is kept rather than a widget, so
// that main can build the page after the language is set and anew for each size.
struct Shot {
    const char* name;
    // Returns a new page without a parent; the caller must delete it.
    std::function<QWidget*()> make;
};

std::vector<Shot> shots()
{
    using S = LocalAccessStage;
    using F = LocalAccessFailure;
    return {
        {"registration",
         [] {
             // Only the typed text goes in through the fields; stage, failure and busy come from
             // the state.
             auto* page = new TerminalRegistrationPage(LocalAccessState{.stage = S::terminalRegistration});
             page->branchIdField()->setText(QStringLiteral("3"));
             return page;
         }},
        {"registration_invalid_terminal",
         [] {
             // The failure is set in the state rather than reached by submitting the 0 typed
             // below, so the picture does not depend on a real registration attempt.
             auto* page = new TerminalRegistrationPage(
                 LocalAccessState{.stage = S::terminalRegistration, .failure = F::invalidTerminal});
             page->branchIdField()->setText(QStringLiteral("3"));
             page->terminalNoField()->setText(QStringLiteral("0"));
             return page;
         }},
        {"registration_setup_unavailable",
         [] {
             // The detail is a plain literal, passed in the same English words under both
             // languages.
             return new TerminalRegistrationPage(LocalAccessState{
                 .stage = S::terminalRegistration,
                 .failure = F::terminalSetupUnavailable,
                 .failureDetail = QStringLiteral("The ERP could not be reached: Connection refused (GET "
                                                 "/api/v1/sync/terminal-bootstrap).")});
         }},
        {"registration_busy",
         [] {
             auto* page =
                 new TerminalRegistrationPage(LocalAccessState{.stage = S::terminalRegistration, .isBusy = true});
             page->branchIdField()->setText(QStringLiteral("3"));
             page->terminalNoField()->setText(QStringLiteral("2"));
             return page;
         }},
        {"sign_in",
         [] {
             auto* page = new LocalEmployeeLoginPage(LocalAccessState{.stage = S::login, .terminal = harbourTerminal()});
             page->loginNameField()->setText(QStringLiteral("ana"));
             page->passwordField()->setText(QStringLiteral("secret"));
             return page;
         }},
        {"sign_in_invalid_credentials",
         [] {
             auto* page = new LocalEmployeeLoginPage(LocalAccessState{
                 .stage = S::login, .terminal = harbourTerminal(), .failure = F::invalidCredentials});
             page->loginNameField()->setText(QStringLiteral("ana"));
             page->passwordField()->setText(QStringLiteral("wrong"));
             return page;
         }},
        {"sign_in_busy",
         [] {
             // Designated initialisers must follow the members' declaration order: isBusy stands
             // before terminal here, and terminal before failure in the shot above.
             auto* page = new LocalEmployeeLoginPage(
                 LocalAccessState{.stage = S::login, .isBusy = true, .terminal = harbourTerminal()});
             page->loginNameField()->setText(QStringLiteral("ana"));
             page->passwordField()->setText(QStringLiteral("secret"));
             return page;
         }},
        {"loading", [] { return new AccessLoadingPage; }},
        {"session_invalid",
         [] {
             // The loading page class also shows the refused session, switched by
             // setSessionInvalid.
             auto* page = new AccessLoadingPage;
             page->setSessionInvalid(true);
             return page;
         }},
        {"unavailable", [] { return new AccessUnavailablePage([] {}); }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the session, whose constructor applies the theme to qApp.
    QApplication application(argc, argv);
    capture::CaptureSession session;
    for (const QString& language : capture::CaptureSession::languages()) {
        session.useLanguage(language);
        // Ten shots at two sizes in two languages make 40 files.
        for (const Shot& shot : shots()) {
            for (const QSize size : {QSize(1280, 800), QSize(700, 900)}) {
                // A fresh page for each size, deleted at the end of the pass, so nothing from the
                // first size carries over to the second.
                std::unique_ptr<QWidget> page(shot.make());
                // The session adds the language and the extension, as in sign_in_1280x800_en.png.
                // The result can be ignored here because a failed save is counted and makes finish
                // return 1.
                session.save(*page, size,
                             QStringLiteral("%1_%2x%3").arg(QLatin1String(shot.name)).arg(size.width()).arg(size.height()));
            }
        }
    }
    return session.finish();
}
