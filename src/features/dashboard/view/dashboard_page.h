#pragma once

#include "features/access/domain/local_access_state.h"
#include "features/dashboard/view/dashboard_page_state.h"
#include "features/dashboard/view/dashboard_services.h"

#include <QWidget>

#include <memory>

namespace valtora {

class CompanyPageSurface;
class CompanyTopBar;
class DashboardNavigation;
class DashboardPageArea;
class StatusNotice;

// The signed-in shell ("dashboard_page"): the top bar, the synchronisation status strip, the
// navigation (a hover rail when the dashboard is at least 720 px wide, a drawer opened from the top
// bar's menu button below that) and the page of the selected section.
//
// It offers the sections the registered terminal's switches allow, keeps the lay-by payments,
// debtor payments, debtor returns and returns pages alive once opened (or from the start, when the
// wiring asks, so that work left unfinished before a restart reports itself at once), refuses Sign out and turns Shift
// management into the page holding the work while one of them reports unfinished money work, keeps
// the objects of the signed-in session (the sale controller) for its whole life, and configures the
// periodic synchronisation once after its first frame and asks for a run whenever the application
// returns to the foreground.
class DashboardPage : public QWidget {
    Q_OBJECT

public:
    // `state` is the access state of the dashboard stage: terminal, employee and shift are present.
    DashboardPage(LocalAccessState state, DashboardServices services, QWidget* parent = nullptr);
    ~DashboardPage() override;

    const DashboardPageState& state() const { return state_; }
    const LocalAccessState& accessState() const { return access_; }

    // The only way the selection changes (navigation entries, quick actions, the status strip): a
    // section the terminal does not offer is ignored; Shift management is redirected while a kept
    // page reports unfinished work. Closes the navigation drawer.
    void select(DashboardSection section);

    // The kept pages' reports; a repeated value changes nothing.
    void setLaybyRecoveryPending(bool pending);
    void setDebtorRecoveryPending(bool pending);
    void setDebtorReturnRecoveryPending(bool pending);
    void setReturnRecoveryPending(bool pending);
    // The lost money journal's notice: while it holds, sign-out is refused and the sections it
    // keeps closed open the overview (the page shown leaves for it too).
    void setLostJournalHeld(bool held);
    // What the money journal holds open (see DashboardPageState::moneyHold).
    void setMoneyHold(const MoneyHold& hold);

    CompanyTopBar* topBar() const { return topBar_; }
    DashboardNavigation* navigation() const { return navigation_; }
    DashboardPageArea* pageArea() const { return pageArea_; }
    QWidget* statusStrip() const { return statusStrip_; }
    DashboardSession& session();

    // The question the terminal asks before signing out (the wiring's `confirmSignOut`): Enter and
    // Escape keep the cashier signed in.
    static bool askToSignOut(QWidget* parent);
    // The question before the window closes while the sale holds an approved card payment or the
    // Returns section an approved card refund whose return is not recorded: it names each held.
    static bool askToCloseWithCardPayment(QWidget* parent, const HeldCardMoney& held);

    // Whether the window may close now: true unless the session holds approved card money (a sale's
    // tender, a return's refund) and the cashier does not confirm.
    bool mayCloseWindow();

    // Why sign-out is held, naming what to finish and the section to finish it in, or the lost
    // journal's notice; empty while the cashier may sign out. Sign-out's tooltip and the line under
    // the top bar ("dashboard_sign_out_held") say it.
    static QString signOutHeldText(const DashboardPageState& state);

public slots:
    // The application's lifecycle notice; a return to the foreground asks for a synchronisation run.
    void handleApplicationStateChanged(Qt::ApplicationState state);

signals:
    void stateChanged(const valtora::DashboardPageState& state);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Session;

    void apply(const DashboardPageState& next);
    void showSelected();
    QWidget* makePage(DashboardSection section);
    void ensureKeptPage(DashboardSection section);
    void refreshTopBar();
    void firstFrameShown();
    void signOut();

    LocalAccessState access_;
    TerminalRegistration terminal_;
    DashboardServices services_;
    DashboardPageState state_;
    std::unique_ptr<Session> session_;
    bool firstFrameSeen_ = false;
    bool syncConfigured_ = false;
    Qt::ApplicationState applicationState_ = Qt::ApplicationActive;

    CompanyPageSurface* surface_;
    CompanyTopBar* topBar_;
    StatusNotice* signOutHeld_;
    QWidget* statusStrip_ = nullptr;
    QWidget* lostJournalNotice_ = nullptr;
    DashboardPageArea* pageArea_;
    DashboardNavigation* navigation_;
};

} // namespace valtora
