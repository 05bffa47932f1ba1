#pragma once

// What the dashboard is given by the application's wiring. The dashboard links no feature library:
// every page, the synchronisation calls and the sign-out arrive here as plain functions, so the
// wiring binds the real ones and tests bind stand-ins.

#include "features/access/domain/local_access_state.h"
#include "features/dashboard/view/dashboard_section.h"
#include "money/domain/money_hold.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>

class QWidget;

namespace valtora {

// Objects that live exactly as long as the dashboard, such as the sale session controller of the
// signed-in employee: made on first ask, kept across navigation, deleted when the dashboard goes
// (after its pages, in the reverse order of making).
class DashboardSession {
public:
    virtual ~DashboardSession() = default;
    // The object kept under `key`; `make` runs only on the first ask.
    virtual QObject* keep(const QString& key, const std::function<QObject*()>& make) = 0;
    // The object kept under `key`, or none.
    virtual QObject* find(const QString& key) const = 0;
};

// Card money the terminal approved that no recorded document carries yet, as the window's close
// question names it.
struct HeldCardMoney {
    bool salePayment = false;  // a tender of the sale in progress
    bool returnRefund = false; // a refund the Returns section holds for a return not yet recorded

    bool any() const { return salePayment || returnRefund; }
};

// What a page is made with.
struct DashboardPageContext {
    // The access state of the dashboard stage: terminal, employee and shift are present.
    const LocalAccessState& accessState;
    // The kept pages (lay-by payments, debtor payments, debtor returns, returns) report here whether
    // they hold unfinished money work; empty for every other page.
    std::function<void(bool)> reportRecovery;
    // Signing out (for the shift management page, after a shift close).
    std::function<void()> logout;
    DashboardSession& session;
};

// Makes the page of a section; the dashboard takes the widget over. The dashboard names it after the
// section's page identifier.
using DashboardPageFactory = std::function<QWidget*(const DashboardPageContext& context)>;

struct DashboardServices {
    // The access controller's logout.
    std::function<void()> logout;
    // Asks the cashier to confirm signing out; true signs out. None: signing out asks nothing.
    std::function<bool(QWidget* parent)> confirmSignOut;
    // Whether the session holds a card payment the terminal approved that no document carries yet
    // (the sale in progress); closing the window asks first while it does. None: it never does.
    std::function<bool(const DashboardSession& session)> holdsApprovedCardPayment;
    // Asks the cashier to confirm closing the window while card money the terminal approved waits
    // for its document (what `held` says); true closes.
    std::function<bool(QWidget* parent, const HeldCardMoney& held)> confirmCloseWithCardPayment;
    // The synchronisation controller's configure(branch id, terminal row id): once, after the first
    // frame.
    std::function<void(qint64 branchId, qint64 terminalRowId)> configureSync;
    // The synchronisation controller's appResumed(): whenever the application returns to the
    // foreground.
    std::function<void()> appResumed;
    // Makes the synchronisation status strip; a tap on it runs `openDetails`. None: no strip.
    std::function<QWidget*(std::function<void()> openDetails)> createStatusStrip;
    // The page of each section whose feature is present. A section without one shows the
    // "not available yet" notice. The overview (`dashboard`) is the dashboard's own and ignores an
    // entry here.
    std::map<DashboardSection, DashboardPageFactory> pages;
    // Makes the notice of a money journal the till lost; the notice reports through `reportHeld`
    // whether it still holds the till, at once and with every change. It stands above the pages.
    // None: no notice, nothing held.
    std::function<QWidget*(std::function<void(bool held)> reportHeld)> createLostJournalNotice;
    // Follows what the till's money journal holds open, for as long as `context` lives: `report` is
    // called at once and after every change. Sign-out and the shift close are refused while it
    // holds anything. None: the journal holds nothing.
    std::function<void(QObject* context, std::function<void(MoneyHold hold)> report)> followMoneyHold;
    // Kept sections whose page is made (hidden) as soon as the dashboard starts rather than on the
    // first visit: their work may have outlived a restart, and the dashboard must know at once.
    QList<DashboardSection> keptFromStart;
};

} // namespace valtora
