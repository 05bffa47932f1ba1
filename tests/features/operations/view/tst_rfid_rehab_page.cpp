// The RFID tag control screen driven offscreen over a scripted store: the blank check, a disable
// and its history entry, the history limit, the reason field, a pending refresh and its retry, and
// the failure texts.

#include "scripted_operations_store.h"

#include "features/operations/view/rfid_rehab_page.h"
#include "l10n/app_translations.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/status_notice.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace valtora;
using namespace valtora::test;

using Failure = std::function<void()>;
// failureTexts_data stores the functions in a QtTest table and QFETCH reads them back by type.
// That passes through Qt's metatype system, so the alias is declared to it here, at global scope.
Q_DECLARE_METATYPE(Failure)

namespace {

// The session handed to each controller. Its ids all differ (terminal 20, branch 10, employee 7),
// so the disable case can tell whether the right one reached the store.
SignedInSession access()
{
    SignedInSession session;
    session.terminal =
        TerminalRegistration{.id = 20, .branchId = 10, .branchName = QStringLiteral("Rosebank"), .terminalNo = 2};
    session.employee = LocalEmployee{7, QStringLiteral("casey"), QStringLiteral("Casey")};
    return session;
}

// Returns the message only while the notice would be visible with its page. A hidden or absent
// notice gives an empty string, so comparing with QString() means nothing is shown under that
// name.
QString notice(const QWidget& page, const char* name)
{
    const auto* shown = page.findChild<StatusNotice*>(QLatin1String(name));
    return shown && shown->isVisibleTo(&page) ? shown->message() : QString();
}

// Borrowed pointers into one page. The widgets belong to the page, so a Controls value must not be
// used after its page is destroyed.
struct Controls {
    QComboBox* action;
    QLineEdit* tag;
    QLineEdit* code;
    QLineEdit* reason;
    QPushButton* submit;
};

// Looks the widgets up by object name, so the page must keep these names. findChild returns null
// for an unknown name, and the cases use the pointers directly.
Controls controlsOf(const RfidRehabPage& page)
{
    return {page.findChild<QComboBox*>(QStringLiteral("rfid_action")),
            page.findChild<QLineEdit*>(QStringLiteral("rfid_tag_input")),
            page.findChild<QLineEdit*>(QStringLiteral("rfid_auth_input")),
            page.findChild<QLineEdit*>(QStringLiteral("rfid_reason_input")),
            page.findChild<QPushButton*>(QStringLiteral("rfid_submit"))};
}

} // namespace

// Each case puts a real page and controller over store_, works the widgets or calls submit(), then
// reads the notices, the page state and what the store recorded. QtTest runs the private slots as
// cases and pairs failureTexts with failureTexts_data by name.
class TestRfidRehabPage : public QObject {
    Q_OBJECT

private:
    // Shared by the case and the pages it builds: the case sets mutationFailure to script an
    // error, and reads mutations and the last* fields to see what was asked. It outlives the
    // pages, which are locals of the cases.
    ScriptedOperationsStore store_;

    static void fill(const Controls& controls, const QString& tag, const QString& code)
    {
        controls.tag->setText(tag);
        controls.code->setText(code);
    }

private slots:
    // QtTest calls this before each case and before each data row, so counts and a scripted
    // failure never carry over to the next one.
    void init() { store_ = ScriptedOperationsStore(); }

    void blankFieldsAskNothing()
    {
        RfidRehabPage page(std::make_unique<RfidRehabController>(store_, access()));
        page.show();
        const Controls c = controlsOf(page);
        // The tag is valid and the code is only spaces, so the case fails if the page merely tests
        // for an empty string. The mutation count of 0 shows that the check comes before the store
        // is asked.
        fill(c, QStringLiteral("E200ABC"), QStringLiteral("  "));
        QTest::mouseClick(c.submit, Qt::LeftButton);
        QCOMPARE(notice(page, "rfid_error"), QStringLiteral("Enter the RFID tag ID and authoriser code."));
        QCOMPARE(store_.mutations, 0);
    }

    // The code field is the kit's supervisor-code field: hidden, and the input method neither suggests
    // nor capitalises the code.
    void theCodeIsHiddenAndKeptFromTheInputMethod()
    {
        RfidRehabPage page(std::make_unique<RfidRehabController>(store_, access()));
        const Controls c = controlsOf(page);
        QCOMPARE(c.code->echoMode(), QLineEdit::Password);
        for (const Qt::InputMethodHint hint :
             {Qt::ImhHiddenText, Qt::ImhSensitiveData, Qt::ImhNoPredictiveText, Qt::ImhNoAutoUppercase})
            QVERIFY2(c.code->inputMethodHints().testFlag(hint), qPrintable(QString::number(int(hint), 16)));
    }

    // Follows one disable from the choice of action to the notice, then checks which fields
    // survive it and that a second page inherits nothing.
    void disableAddsTheEntryAndKeepsTheCode()
    {
        RfidRehabPage page(std::make_unique<RfidRehabController>(store_, access()));
        page.show();
        const Controls c = controlsOf(page);
        // Asks about visibility relative to the page, so the answer reflects the field's own
        // hidden state and not whether the window system has shown the page.
        QVERIFY(!c.reason->isVisibleTo(&page));
        c.action->setCurrentIndex(1);
        QVERIFY(c.reason->isVisibleTo(&page));
        QCOMPARE(c.submit->text(), QStringLiteral("Disable tag"));
        // The padding and lower case are deliberate: " e200abc " must come back as E200ABC in the
        // success notice below.
        fill(c, QStringLiteral(" e200abc "), QStringLiteral("4455"));
        c.reason->setText(QStringLiteral("Damaged"));
        QTest::keyClick(c.code, Qt::Key_Return); // moves on to the reason for a disable
        QCOMPARE(store_.mutations, 0);
        // The reason is the last field of a disable, so Return here submits; the same key in the
        // code field above left the count at 0.
        QTest::keyClick(c.reason, Qt::Key_Return);
        QCOMPARE(store_.mutations, 1);
        QCOMPARE(store_.lastAction, RfidTagAction::disable);
        QCOMPARE(store_.lastReason, QStringLiteral("Damaged"));
        QCOMPARE(store_.lastEmployee.id, 7);
        QCOMPARE(store_.lastTerminal.branchId, 10);
        QCOMPARE(notice(page, "rfid_success"), QStringLiteral("Tag E200ABC: Disabled. Authorised by Sam Super."));
        QCOMPARE(page.state().history.size(), 1);
        QVERIFY(page.findChild<DataTable*>(QStringLiteral("rfid_history")));
        // Only the tag is cleared after a success. Code, reason and action stay, so a run of tags
        // can be disabled by entering just the next tag.
        QVERIFY(c.tag->text().isEmpty());
        QCOMPARE(c.code->text(), QStringLiteral("4455"));
        QCOMPARE(c.reason->text(), QStringLiteral("Damaged"));
        QCOMPARE(c.action->currentIndex(), 1);

        c.action->setCurrentIndex(0);
        QVERIFY(!c.reason->isVisibleTo(&page));

        // A page opened again starts empty.
        RfidRehabPage reopened(std::make_unique<RfidRehabController>(store_, access()));
        // Both pages use the same store and the first is still alive, so an empty code and history
        // here show that neither is kept in the store.
        QVERIFY(controlsOf(reopened).code->text().isEmpty());
        QVERIFY(reopened.state().history.isEmpty());
    }

    // Submits one tag more than the history holds: T1 to T76 go in, the newest stands first, and
    // T1 is the entry that drops off, leaving T76 at the front and T2 at the back.
    void historyKeepsSeventyFive()
    {
        RfidRehabPage page(std::make_unique<RfidRehabController>(store_, access()));
        page.show();
        const Controls c = controlsOf(page);
        // The tag must be filled in again on each pass because a success clears it. Nothing waits
        // on the event loop before the checks, so each submit has to finish within its call.
        for (int i = 1; i <= 76; ++i) {
            fill(c, QStringLiteral("T%1").arg(i), QStringLiteral("4455"));
            page.submit();
        }
        QCOMPARE(store_.mutations, 76);
        QCOMPARE(page.state().history.size(), 75);
        QCOMPARE(page.state().history.front().snapshot.tagId, QStringLiteral("T76"));
        QCOMPARE(page.state().history.back().snapshot.tagId, QStringLiteral("T2"));
    }

    // Covers a tag rehabilitated online but not yet available locally. The screen must hold on to
    // that result and offer only the retry, because the online step has already succeeded.
    void pendingRefreshLocksAndRetries()
    {
        RfidMutationResult erp;
        erp.outcome = RfidMutationOutcome::rehabbed;
        erp.snapshot.tagId = QStringLiteral("E200ERP");
        erp.authoriser.displayName = QStringLiteral("Erp Supervisor");
        int retries = 0;
        bool ready = false;
        // The exception carries both the finished result, which the success notice is built from,
        // and the function that the retry button runs. The captured locals are declared before the
        // page, so they outlive it.
        store_.mutationFailure = [&] {
            throw RfidRehabRefreshException(erp, "The rehabilitated RFID tag is not available locally.",
                                            [&retries, &ready, erp]() -> QCoro::Task<RfidMutationResult> {
                                                // Counted before the throw, so a failed attempt
                                                // counts too: 1 after the first retry, 2 after the
                                                // one that succeeds.
                                                ++retries;
                                                if (!ready) throw std::runtime_error("still pending");
                                                co_return RfidMutationResult(erp);
                                            });
        };
        RfidRehabPage page(std::make_unique<RfidRehabController>(store_, access()));
        page.show();
        const Controls c = controlsOf(page);
        fill(c, QStringLiteral("E200ERP"), QStringLiteral("4455"));
        QTest::mouseClick(c.submit, Qt::LeftButton);
        QCOMPARE(notice(page, "rfid_error"),
                 QStringLiteral("The tag was rehabilitated online, but RFID synchronization has not finished. Retry "
                                "synchronization to make the tag available locally."));
        // The error and the success notice stand together here: the online change is done and
        // authorised, and only the synchronization is outstanding.
        QCOMPARE(notice(page, "rfid_success"),
                 QStringLiteral("Tag E200ERP: Rehabilitated. Authorised by Erp Supervisor."));
        QCOMPARE(c.submit->text(), QStringLiteral("Retry RFID sync"));
        QVERIFY(c.submit->isEnabled());
        // The inputs are locked while the button stays enabled, so the pending tag cannot be
        // swapped for another. The history stays empty until a retry succeeds.
        QVERIFY(!c.tag->isEnabled() && !c.code->isEnabled() && !c.action->isEnabled());
        QVERIFY(page.state().history.isEmpty());

        // The retry needs no fields; a failing retry keeps the pending state.
        c.code->setText(QString());
        QTest::mouseClick(c.submit, Qt::LeftButton);
        QCOMPARE(retries, 1);
        // Still 1, because a retry runs the function from the exception and does not send the
        // mutation to the store again.
        QCOMPARE(store_.mutations, 1);
        QCOMPARE(c.submit->text(), QStringLiteral("Retry RFID sync"));

        // The retry function holds a reference to this flag, so the next click completes. That
        // adds the history entry, clears the error and unlocks the fields.
        ready = true;
        QTest::mouseClick(c.submit, Qt::LeftButton);
        QCOMPARE(retries, 2);
        QCOMPARE(store_.mutations, 1);
        QCOMPARE(page.state().history.size(), 1);
        QCOMPARE(notice(page, "rfid_error"), QString());
        QCOMPARE(c.submit->text(), QStringLiteral("Rehabilitate tag"));
        QVERIFY(c.tag->isEnabled() && c.code->isEnabled() && c.action->isEnabled());
    }

    // One row for each failure the store can be scripted to throw, with the text the user should
    // see. QtTest stores the plain literals as QString, which matches the type of the second
    // column.
    void failureTexts_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("ERP refused") << Failure([] {
            throw OnlineRfidRehabException(OnlineRfidRehabFailure::rejected);
        }) << "The ERP refused to rehabilitate this tag.";
        QTest::newRow("ERP answer unreadable")
            << Failure([] { throw OnlineRfidRehabException(OnlineRfidRehabFailure::invalidResponse); })
            << "The ERP's answer could not be read. Try again.";
        QTest::newRow("ERP unreachable")
            << Failure([] { throw OnlineRfidRehabException(OnlineRfidRehabFailure::unavailable); })
            << "This tag was not found locally and requires an online connection to rehabilitate. Connect and try "
               "again.";
        QTest::newRow("transit") << Failure([] { throw RfidTransitBranchException(); })
                                 << "Tags whose branch is TRN (in transit) cannot be rehabilitated.";
        QTest::newRow("not found") << Failure([] { throw RfidTagNotFoundException(); })
                                   << "The RFID tag was not found.";
        QTest::newRow("authoriser") << Failure([] { throw InvalidOperationsAuthoriserException(); })
                                    << "The code is invalid or does not have RFID rehab permission.";
        // A general exception gets a fixed text, and its own message, "database is locked", does
        // not reach the screen.
        QTest::newRow("database") << Failure([] { throw std::runtime_error("database is locked"); })
                                  << "The local database operation could not be completed.";
    }
    void failureTexts()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, text);
        store_.mutationFailure = failure;
        RfidRehabPage page(std::make_unique<RfidRehabController>(store_, access()));
        page.show();
        const Controls c = controlsOf(page);
        fill(c, QStringLiteral("E200ABC"), QStringLiteral("4455"));
        // The action is left at its default, where no reason is asked for, so Return in the code
        // field submits at once, unlike in the disable case.
        QTest::keyClick(c.code, Qt::Key_Return);
        QCOMPARE(notice(page, "rfid_error"), text);
        QCOMPARE(notice(page, "rfid_success"), QString());
        // After a failure with nothing pending the form is unlocked and the tag is kept, so the
        // user can correct the entry or try again without retyping it.
        QVERIFY(c.tag->isEnabled());
        QCOMPARE(c.tag->text(), QStringLiteral("E200ABC"));
    }

    void speaksSpanish()
    {
        // Installed before the page is built, so the case covers both the button label and the
        // text of a failure that arises later.
        installAppLocalization(QLocale(QStringLiteral("es")));
        store_.mutationFailure = [] { throw OnlineRfidRehabException(OnlineRfidRehabFailure::rejected); };
        RfidRehabPage page(std::make_unique<RfidRehabController>(store_, access()));
        page.show();
        const Controls c = controlsOf(page);
        fill(c, QStringLiteral("E200ABC"), QStringLiteral("4455"));
        page.submit();
        QCOMPARE(notice(page, "rfid_error"), QStringLiteral("El ERP se negó a rehabilitar esta etiqueta."));
        QCOMPARE(c.submit->text(), QStringLiteral("Rehabilitar etiqueta"));
        installAppLocalization(QLocale(QStringLiteral("en")));
    }
};

// Written out in place of QtTest's ready-made main so that the theme is applied before any page
// exists. The application object must come first, since widgets need it, and qExec's result
// becomes the exit code.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    applyCompanyTheme(app, buildCompanyTheme());
    TestRfidRehabPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rfid_rehab_page.moc"
