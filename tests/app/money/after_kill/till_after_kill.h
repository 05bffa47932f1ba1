#pragma once

// The terminal process of the money pages' kill tests (tst_money_pages_after_kill), and what each
// page's script shares. The process is the application as the terminal starts it (the start-up
// steps, the gate, the wiring, the real keychain), over the folder, ERP address and keychain entry
// its parent names; the parent runs erp-sim and card-terminal-sim as processes of their own.
//
// A page's script has two halves, each run by one start of the process:
// - hold: drives the page through its widgets up to an approved card operation, says
//   "ready-to-send", waits until the parent has made the ERP unreachable, sends the command and
//   says "held" once the page holds it; the parent then kills the process with SIGKILL;
// - finish: after a start over the same files, finishes the held command through the page's own
//   widgets only (the code typed, the button its text names clicked).
// Between the two, a parent asked for captures (VALTORA_AFTER_KILL_CAPTURE names a folder) starts
// `capture`, which signs in, opens the page holding the command and saves it as the cashier sees it
// at 1280x800 and 800x600, in the language VALTORA_AFTER_KILL_LANGUAGE names.
// Both halves report with QtTest's checks; the process checks after `finish` that the journal holds
// nothing and Sign out is enabled, and says "card <id>" for each card operation the journal kept.

#include "app/gate/provisioned_terminal.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/dashboard/view/dashboard_section.h"

#include <QTest>

#include <QString>
#include <QWidget>

#include <functional>

namespace valtora {
class AppWiring;
class DashboardPage;
} // namespace valtora

namespace valtora::test::afterkill {

constexpr int erpTimeoutMs = 30000;

struct Till {
    QWidget* app = nullptr;
    DashboardPage* dashboard = nullptr;
    AppWiring* wiring = nullptr;
};

// One line to the parent: "till: <word>".
void say(const QString& word);
// Waits until the parent has done what the last word asked for (made the ERP unreachable).
void awaitParent();

struct PageScript {
    QString name;
    // The section whose page holds the command.
    DashboardSection section;
    std::function<void(Till&)> hold;
    std::function<void(Till&)> finish;
};

// Each page's script, in its own file.
PageScript accountPaymentScript();
PageScript accountPaymentRefusedScript();
PageScript returnScript();
PageScript debtorReturnScript();
PageScript laybyInstalmentScript();
PageScript laybyInstalmentLostScript();
PageScript laybyRefundScript();
PageScript saleCardScript();

// The page of `section`, opened from the dashboard and shown, within the timeout; null when it was
// not.
template <typename Page> Page* openSectionPage(Till& till, DashboardSection section)
{
    till.dashboard->select(section);
    Page* page = nullptr;
    (void)QTest::qWaitFor([&] { return (page = shownPage<Page>(*till.app)) != nullptr; }, erpTimeoutMs);
    return page;
}

// The shown window of that name (a modal dialog wherever it was parented), within the timeout.
QWidget* awaitWindow(const QString& name, int timeoutMs = erpTimeoutMs);
// The visible widget of that name below `root`, within the timeout; null when none showed.
QWidget* awaitShown(QWidget& root, const QString& name, int timeoutMs = erpTimeoutMs);

// Clicks the button `name` below `root` once it is shown and enabled; false when it never was.
bool clickWhenEnabled(QWidget& root, const QString& name, int timeoutMs = erpTimeoutMs);
// Types into the line edit `name` below `root`, replacing what it held.
bool typeInto(QWidget& root, const QString& name, const QString& text);
// Chooses the entry of the combo box `name` whose text contains `text` (any case).
bool chooseText(QWidget& root, const QString& name, const QString& text);

// Prints from the system's print dialog once it opens (its default printer); false when none opened.
bool printFromDialog(int timeoutMs = erpTimeoutMs);

// In the tender dialog "payment_collection_dialog": one card tender of `amount` charged on the card
// terminal and listed; the dialog stays open. False when a step failed.
bool chargeCardOnTerminal(const QString& amount);
// chargeCardOnTerminal, then the dialog's completing button.
bool payByCardOnTerminal(const QString& amount);

} // namespace valtora::test::afterkill
