/*
 * Runs the signed-in dashboard: it shows the selected section, holds back sign-out while money
 * work is open and asks before the window closes on approved card money. Changes to the page state
 * pass through apply, which swaps the page if the section changed, refreshes the top bar and then
 * emits stateChanged. Pages and services report back through callbacks that check whether the
 * dashboard still exists. Objects shared between pages live in the Session, which must outlast
 * those pages. Synchronisation is configured once, after the first paint.
 */
#include "features/dashboard/view/dashboard_page.h"

#include "features/dashboard/view/dashboard_navigation.h"
#include "features/dashboard/view/dashboard_overview.h"
#include "features/dashboard/view/dashboard_page_area.h"
#include "features/dashboard/view/feature_not_available_page.h"
#include "ui/dialogs/confirmation_question.h"
#include "ui/theme/page_metrics.h"
#include "ui/widgets/company_page_surface.h"
#include "ui/widgets/company_top_bar.h"
#include "ui/widgets/status_notice.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace valtora {

namespace {

constexpr int stripGap = 12;
constexpr int railGap = 16;

// Object name for the empty widget that is handed over in place of a kept page; sections not
// listed get an empty name.
QString placeholderId(DashboardSection section)
{
    switch (section) {
    case DashboardSection::laybyPayments:
        return QStringLiteral("layby_placeholder");
    case DashboardSection::debtorPayments:
        return QStringLiteral("debtor_placeholder");
    case DashboardSection::debtorReturns:
        return QStringLiteral("debtor_returns_placeholder");
    case DashboardSection::returns:
        return QStringLiteral("returns_placeholder");
    default:
        return {};
    }
}

} // namespace

// The objects of the signed-in session, deleted newest first when the dashboard goes.
class DashboardPage::Session final : public DashboardSession {
public:
    ~Session() override { clear(); }

    // Returns the object stored under the key or makes and stores it, so a second call with the
    // same key does not run make. A null result is not stored, and the next call tries again. The
    // session deletes what it stores through a plain pointer, so nothing else may delete it.
    QObject* keep(const QString& key, const std::function<QObject*()>& make) override
    {
        if (QObject* existing = find(key)) return existing;
        QObject* made = make ? make() : nullptr;
        if (made) objects_.emplace_back(key, made);
        return made;
    }

    QObject* find(const QString& key) const override
    {
        for (const auto& [name, object] : objects_)
            if (name == key) return object;
        return nullptr;
    }

    // Goes from the back because a later object may use an earlier one. Each entry is removed
    // before its object is deleted, so a find made from a destructor does not return the object
    // being destroyed.
    void clear()
    {
        while (!objects_.empty()) {
            QObject* object = objects_.back().second;
            objects_.pop_back();
            delete object;
        }
    }

private:
    std::vector<std::pair<QString, QObject*>> objects_;
};

// Builds the column from top to bottom, then the rail and the drawer over it, and applies the
// layout last. That order matters: layOut emits layoutModeChanged, which fills the top bar for the
// first time, and showSelected marks the section in the drawer, which must exist by then.
DashboardPage::DashboardPage(LocalAccessState state, DashboardServices services, QWidget* parent)
    : QWidget(parent), access_(std::move(state)), terminal_(access_.terminal.value_or(TerminalRegistration{})),
      services_(std::move(services)), session_(std::make_unique<Session>()), surface_(new CompanyPageSurface),
      topBar_(new CompanyTopBar), signOutHeld_(new StatusNotice(QString(), StatusNoticeKind::warning)),
      pageArea_(new DashboardPageArea),
      navigation_(new DashboardNavigation(dashboardSectionsFor(terminal_), this))
{
    setObjectName(QStringLiteral("dashboard_page"));
    // The dashboard itself has to accept focus, because firstFrameShown moves the focus to it.
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("dashboard_column"));
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(page_metrics::margin, page_metrics::margin, page_metrics::margin, page_metrics::margin);
    rows->setSpacing(0);
    rows->addWidget(topBar_);

    // Right under Sign out, while it is held: why, and where to finish what holds it.
    auto* heldSlot = new QWidget;
    heldSlot->setObjectName(QStringLiteral("dashboard_sign_out_held_slot"));
    auto* heldRow = new QVBoxLayout(heldSlot);
    heldRow->setContentsMargins(0, stripGap, 0, 0);
    signOutHeld_->setObjectName(QStringLiteral("dashboard_sign_out_held"));
    // The notice must be in its slot before refreshTopBar runs, which shows and hides the slot
    // through the notice's parent widget.
    heldRow->addWidget(signOutHeld_);
    rows->addWidget(heldSlot);
    heldSlot->setVisible(false);

    auto* stripSlot = new QWidget;
    stripSlot->setObjectName(QStringLiteral("dashboard_status_strip_slot"));
    auto* stripRow = new QVBoxLayout(stripSlot);
    stripRow->setContentsMargins(0, stripGap, 0, 0);
    if (services_.createStatusStrip) {
        // The callback is handed to a service and may be called after the dashboard is gone; the
        // QPointer is null by then and the call does nothing. The other callbacks handed out below
        // follow the same pattern.
        QPointer<DashboardPage> self(this);
        statusStrip_ = services_.createStatusStrip([self] {
            if (self) self->select(DashboardSection::synchronization);
        });
        if (statusStrip_) stripRow->addWidget(statusStrip_);
    }
    rows->addWidget(stripSlot);
    // Only once it has a parent: shown without one, the slot would open as a window of its own for
    // a moment and take the keyboard focus away from the terminal's window.
    stripSlot->setVisible(statusStrip_ != nullptr);
    rows->addSpacing(page_metrics::margin);

    if (services_.createLostJournalNotice) {
        QPointer<DashboardPage> self(this);
        lostJournalNotice_ = services_.createLostJournalNotice([self](bool held) {
            if (self) self->setLostJournalHeld(held);
        });
        if (lostJournalNotice_) rows->addWidget(lostJournalNotice_);
    }

    if (services_.followMoneyHold) {
        QPointer<DashboardPage> self(this);
        services_.followMoneyHold(this, [self](MoneyHold hold) {
            if (self) self->setMoneyHold(hold);
        });
    }

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(railGap);
    body->addWidget(navigation_->railSlot());
    body->addWidget(pageArea_, 1);
    rows->addLayout(body, 1);
    navigation_->placeRailOver(column);

    surface_->setChild(column);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(surface_);

    navigation_->placeDrawerOver(this);
    connect(navigation_, &DashboardNavigation::sectionChosen, this, &DashboardPage::select);
    connect(navigation_, &DashboardNavigation::layoutModeChanged, this, &DashboardPage::refreshTopBar);

    // The first frame: the synchronisation is configured once it has been drawn.
    surface_->installEventFilter(this);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Records the present state, so that the first change is compared with what really was and
        // not with a default.
        applicationState_ = QGuiApplication::applicationState();
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &DashboardPage::handleApplicationStateChanged);
    }

    // Applied unconditionally, since fitWidth would do nothing if the starting width matched the
    // default mode. The width may still change when the dashboard is shown; resizeEvent then
    // corrects the layout.
    navigation_->layOut(width());
    showSelected();
    // Made hidden now, so that money work a page kept across a restart refuses sign-out at once.
    for (const DashboardSection section : services_.keptFromStart)
        if (isKeptDashboardSection(section) && dashboardSectionEnabledFor(section, terminal_) &&
            services_.pages.count(section) != 0)
            ensureKeptPage(section);
}

DashboardPage::~DashboardPage()
{
    // Pages may borrow the session's objects (the sale screen its controller): they go first.
    pageArea_->clear();
    // Without these two calls the order would be reversed: the session is a member and would be
    // destroyed before the QWidget destructor deletes the child pages.
    session_->clear();
}

DashboardSession& DashboardPage::session()
{
    return *session_;
}

// Entry point for the navigation, the overview and the status strip. Choosing the section already
// shown still closes the drawer, although apply then finds nothing to change; a section that does
// not resolve leaves the drawer open.
void DashboardPage::select(DashboardSection section)
{
    if (!state_.resolve(section, terminal_)) return; // a section this terminal does not offer
    const DashboardPageState next = state_.selecting(section, terminal_);
    navigation_->closeDrawer();
    apply(next);
}

// Like the setters that follow, changes a copy of the state and leaves the comparison, the refresh
// and the signal to apply. Writing to state_ directly would make apply see no difference and skip
// them.
void DashboardPage::setLaybyRecoveryPending(bool pending)
{
    DashboardPageState next = state_;
    next.laybyRecoveryPending = pending;
    apply(next);
}

void DashboardPage::setDebtorRecoveryPending(bool pending)
{
    DashboardPageState next = state_;
    next.debtorRecoveryPending = pending;
    apply(next);
}

void DashboardPage::setDebtorReturnRecoveryPending(bool pending)
{
    DashboardPageState next = state_;
    next.debtorReturnRecoveryPending = pending;
    apply(next);
}

// Besides holding sign-out, this flag makes mayCloseWindow ask about a pending refund.
void DashboardPage::setReturnRecoveryPending(bool pending)
{
    DashboardPageState next = state_;
    next.returnRecoveryPending = pending;
    apply(next);
}

// The hold and the move to the overview go into one copy, so listeners get a single stateChanged
// with both. Lifting the hold does not return to the section that was left.
void DashboardPage::setLostJournalHeld(bool held)
{
    DashboardPageState next = state_;
    next.lostJournalHeld = held;
    if (held && DashboardPageState::heldByLostJournal(next.selectedSection))
        next.selectedSection = DashboardSection::dashboard;
    apply(next);
}

void DashboardPage::setMoneyHold(const MoneyHold& hold)
{
    DashboardPageState next = state_;
    next.moneyHold = hold;
    apply(next);
}

// An unchanged state ends here without a refresh or a signal, so repeated reports cost nothing.
void DashboardPage::apply(const DashboardPageState& next)
{
    if (next == state_) return;
    const bool sectionChanged = next.selectedSection != state_.selectedSection;
    // Stored before showSelected, which reads the section from state_. A page that reports pending
    // work while it is being made then also starts from the new selection and does not bring back
    // the old one.
    state_ = next;
    if (sectionChanged) showSelected();
    refreshTopBar();
    emit stateChanged(state_);
}

// Makes a kept page once; later calls find it in the page area, so its contents survive a change
// of section.
void DashboardPage::ensureKeptPage(DashboardSection section)
{
    if (pageArea_->keptPage(section)) return;
    pageArea_->addKeptPage(section, makePage(section));
}

// Makes the overview directly and the other pages through their factory. Where a section has no
// factory, or the factory returns null, the not-available page takes its place, so the result is
// never null.
QWidget* DashboardPage::makePage(DashboardSection section)
{
    QWidget* page = nullptr;
    if (section == DashboardSection::dashboard) {
        auto* overview = new DashboardOverview(access_);
        connect(overview, &DashboardOverview::sectionChosen, this, &DashboardPage::select);
        page = overview;
    } else if (const auto factory = services_.pages.find(section);
               factory != services_.pages.end() && factory->second) {
        QPointer<DashboardPage> self(this);
        // Stays empty for sections outside the four cases, so a factory has to test it before
        // calling it.
        std::function<void(bool)> report;
        switch (section) {
        case DashboardSection::laybyPayments:
            report = [self](bool pending) {
                if (self) self->setLaybyRecoveryPending(pending);
            };
            break;
        case DashboardSection::debtorPayments:
            report = [self](bool pending) {
                if (self) self->setDebtorRecoveryPending(pending);
            };
            break;
        case DashboardSection::debtorReturns:
            report = [self](bool pending) {
                if (self) self->setDebtorReturnRecoveryPending(pending);
            };
            break;
        case DashboardSection::returns:
            report = [self](bool pending) {
                if (self) self->setReturnRecoveryPending(pending);
            };
            break;
        default:
            break;
        }
        // A local that ends with this call, whereas the session it refers to lives as long as the
        // dashboard.
        const DashboardPageContext context{access_, std::move(report), services_.logout, *session_};
        page = factory->second(context);
    }
    if (!page) page = new FeatureNotAvailablePage(section);
    page->setObjectName(dashboardSectionPageId(section));
    return page;
}

// A kept section presents its lasting page, named by the second argument, together with an empty
// placeholder. Other sections are built anew whenever they are selected, so whatever such a page
// held in its own widgets starts over.
void DashboardPage::showSelected()
{
    const DashboardSection section = state_.selectedSection;
    if (isKeptDashboardSection(section)) {
        ensureKeptPage(section);
        auto* placeholder = new QWidget;
        placeholder->setObjectName(placeholderId(section));
        pageArea_->present(placeholder, section);
    } else {
        pageArea_->present(makePage(section), std::nullopt);
    }
    navigation_->setSelected(section);
}

// Without a confirmSignOut service no question is asked; without a logout service nothing happens.
void DashboardPage::signOut()
{
    if (!state_.canSignOut() || !services_.logout) return;
    // The question may run an event loop in which the dashboard is destroyed or new money work is
    // reported. That is why both are checked again after it, although canSignOut was true at the
    // start.
    QPointer<DashboardPage> self(this);
    if (services_.confirmSignOut && !services_.confirmSignOut(this)) return;
    if (self && self->state_.canSignOut()) self->services_.logout();
}

bool DashboardPage::mayCloseWindow()
{
    // An approved card payment is kept with the sale and offered again at the next start, and an
    // approved card refund stays pending in the Returns section until its return is recorded or
    // released, but the customer may be standing at the till: closing asks first.
    HeldCardMoney held;
    // Without this service the sale counts as holding no payment. The service gets the session
    // because the sale's objects may be kept there.
    held.salePayment = services_.holdsApprovedCardPayment && services_.holdsApprovedCardPayment(session());
    held.returnRefund = state_.returnRecoveryPending;
    if (!held.any()) return true;
    // Without a question to ask, closing is allowed even while card money is held.
    return !services_.confirmCloseWithCardPayment || services_.confirmCloseWithCardPayment(this, held);
}

// With both flags set the message has two paragraphs, the sale first, separated by a blank line.
// Callers make sure that at least one flag is set, or the message would be empty.
bool DashboardPage::askToCloseWithCardPayment(QWidget* parent, const HeldCardMoney& held)
{
    QStringList message;
    if (held.salePayment)
        message << tr("The sale in progress holds a card payment the card terminal approved. It stays with the sale "
                      "and is offered again when the terminal starts.");
    if (held.returnRefund)
        message << tr("The card terminal approved a refund in Returns, and no return has recorded it yet. The refund "
                      "stays pending and is shown again in Returns when the terminal starts.");
    return askForConfirmation(parent,
                              ConfirmationQuestion{QStringLiteral("dashboard_close_confirm"), tr("Close the terminal?"),
                                                   message.join(QStringLiteral("\n\n")), tr("Close the terminal")});
}

// Covers the case where the dashboard is itself the window; if it sits inside another window,
// eventFilter asks the same question there.
void DashboardPage::closeEvent(QCloseEvent* event)
{
    if (mayCloseWindow()) {
        QWidget::closeEvent(event);
    } else {
        event->ignore();
    }
}

void DashboardPage::showEvent(QShowEvent* event)
{
    // Runs at every show, since the dashboard may have moved to another window. Installing the
    // same filter again does not add a second one, so closing still asks once.
    QWidget::showEvent(event);
    // The window's close button reaches the dashboard through its window.
    if (window() != this) window()->installEventFilter(this);
}

bool DashboardPage::askToSignOut(QWidget* parent)
{
    return askForConfirmation(parent, ConfirmationQuestion{QStringLiteral("dashboard_sign_out_confirm"), tr("Sign out"),
                                                           tr("Sign out of this terminal?"), tr("Sign out")});
}

// Rebuilds the options from the current state, so it has to run after each change of state or
// layout mode. A terminal 3 in the branch "Centre" gives the subtitle "Centre · Terminal 3".
void DashboardPage::refreshTopBar()
{
    CompanyTopBarOptions options;
    options.userName = access_.employee ? access_.employee->loginName : QString();
    options.subtitle = terminal_.branchName + QStringLiteral(" · Terminal ") + QString::number(terminal_.terminalNo);
    // Set on the compact layout alone, because on the wide one openDrawer would do nothing.
    if (navigation_->isCompact()) options.onOpenNavigation = [this] { navigation_->openDrawer(); };
    options.onSignOut = [this] { signOut(); };
    options.canSignOut = state_.canSignOut();
    const QString held = signOutHeldText(state_);
    // The same text goes to the button's refusal and to the notice below the bar; when it is
    // empty, the notice's slot is hidden and takes no room.
    options.signOutRefusal = held;
    topBar_->setOptions(std::move(options));
    signOutHeld_->setMessage(held);
    signOutHeld_->parentWidget()->setVisible(!held.isEmpty());
}

// Returns an empty text exactly when sign-out is allowed, and refreshTopBar relies on that to hide
// the notice. Otherwise the first reason that applies is named: the lost journal, then the section
// that holds the money work, then a general sentence if no section can be named.
QString DashboardPage::signOutHeldText(const DashboardPageState& state)
{
    if (state.canSignOut()) return {};
    // The lost journal's notice closes the money sections: it comes first.
    if (state.lostJournalHeld)
        return tr("Sign-out is held: a supervisor must first acknowledge the notice about the lost money journal.");
    const std::optional<DashboardSection> section = state.heldSection();
    if (!section) return tr("Sign-out is held: money work is not finished.");
    const QList<MoneyCommandKind>& open = state.moneyHold.kinds;
    QString work;
    switch (*section) {
    case DashboardSection::laybyPayments:
        // An instalment is named before a refund if both are open. When neither kind is in the
        // list, the text falls to the card money that cannot be read.
        work = open.contains(MoneyCommandKind::laybyInstalment) ? tr("the lay-by payment")
               : open.contains(MoneyCommandKind::laybyRefund)   ? tr("the lay-by refund")
                                                                : tr("the check of card money that cannot be read");
        break;
    case DashboardSection::debtorPayments:
        work = tr("the debtor payment");
        break;
    case DashboardSection::debtorReturns:
        work = tr("the debtor return");
        break;
    case DashboardSection::returns:
        work = tr("the return");
        break;
    // Any other section reported as holding the work is described as the sale's card payment.
    default:
        work = tr("the sale's card payment");
        break;
    }
    return tr("Sign-out is held: finish %1 in %2.").arg(work, dashboardSectionLabel(*section));
}

void DashboardPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    navigation_->fitWidth(event->size().width());
}

// Watches two objects: the surrounding window for its close, and the page surface for its first
// paint.
bool DashboardPage::eventFilter(QObject* watched, QEvent* event)
{
    // mayCloseWindow comes last because it can open a question, which must not happen for other
    // events. Returning true after ignoring the event keeps the window from handling the close
    // itself.
    if (watched == window() && watched != this && event->type() == QEvent::Close && !mayCloseWindow()) {
        event->ignore();
        return true;
    }
    if (watched == surface_ && event->type() == QEvent::Paint && !firstFrameSeen_) {
        firstFrameSeen_ = true;
        // One paint is enough, so later ones no longer pass through here. The current event goes
        // on to the surface, as the base filter does not stop it.
        surface_->removeEventFilter(this);
        // After the frame: the timer fires once the paint has finished and only while the
        // dashboard still exists.
        QTimer::singleShot(0, this, &DashboardPage::firstFrameShown);
    }
    return QWidget::eventFilter(watched, event);
}

void DashboardPage::firstFrameShown()
{
    // The focus that sign-in leaves behind must not land on "Sign out", where the Enter of the next
    // scan would press it: it waits on the dashboard itself until the cashier moves it.
    QWidget* focused = focusWidget();
    // Focus that already rests on a widget outside the top bar is left where it is.
    if (!focused || topBar_->isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
    // Guards the configuration against a second run and also tells handleApplicationStateChanged
    // that resumes may now be reported.
    if (syncConfigured_) return;
    syncConfigured_ = true;
    if (services_.configureSync) services_.configureSync(terminal_.branchId, terminal_.id);
}

void DashboardPage::handleApplicationStateChanged(Qt::ApplicationState state)
{
    // Only a change into the active state counts: inactive to active is a resume, active to active
    // is not. The state is recorded in either case, including before the first frame.
    const bool resumed = state == Qt::ApplicationActive && applicationState_ != Qt::ApplicationActive;
    applicationState_ = state;
    // Before the first frame the configuration's own run is still to come.
    if (resumed && syncConfigured_ && services_.appResumed) services_.appResumed();
}

} // namespace valtora
