/*
 * Joins the three transfer tabs to the controller. Requests from the tabs become controller calls,
 * and the controller's stateChanged brings the result back through render, which redraws the lists
 * whose data differs from shown_. Steps that wait are coroutines launched by start; scan, send and
 * confirm also tidy the tab's fields afterwards. Because the page can be destroyed while they
 * wait, they check that it is still there before touching it.
 */
#include "features/ibt/view/local_ibt_page.h"

#include "features/ibt/view/ibt_confirm_tab.h"
#include "features/ibt/view/ibt_create_tab.h"
#include "features/ibt/view/ibt_failure_text.h"
#include "features/ibt/view/ibt_history_tab.h"
#include "features/ibt/view/ibt_slip_labels.h"
#include "ui/glyphs/glyph.h"
#include "ui/pages/titled_page.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/status_notice.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace valtora {

LocalIbtPage::LocalIbtPage(std::unique_ptr<LocalIbtController> controller, std::unique_ptr<ModalIbtDialogs> dialogs,
                           QWidget* parent)
    : QWidget(parent), dialogs_(std::move(dialogs)), controller_(std::move(controller))
{
    // Done before anything can start a step, so that a dialog the controller asks for has this
    // page to open over.
    dialogs_->openOver(this);
    const auto& tokens = currentCompanyTheme().tokens;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* top = new QHBoxLayout;
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("ibt_tabs"));
    tabs_->addTab(tr("History"));
    tabs_->addTab(tr("Create IBT"));
    tabs_->addTab(tr("Confirm IBT"));
    tabs_->setExpanding(false);
    top->addWidget(tabs_);
    top->addStretch();
    refresh_ = new QPushButton;
    refresh_->setObjectName(QStringLiteral("ibt_refresh"));
    refresh_->setIcon(glyphIcon(Glyph::refresh, tokens.bronze));
    refresh_->setToolTip(tr("Refresh totals"));
    top->addWidget(refresh_);
    auto* tabCard = new QWidget;
    tabCard->setLayout(top);
    column->addWidget(new CompanyGlassCard(tabCard, QMargins(16, 12, 16, 12)));

    // Notices stand under the tabs, where they are seen without scrolling past a long draft.
    message_ = new StatusNotice(QString(), false);
    message_->setObjectName(QStringLiteral("ibt_message"));
    message_->hide();
    column->addWidget(message_);

    // The tabs' contents stay in the page's column, only the selected one shown, so that each keeps
    // the height its content asks for as it changes.
    history_ = new IbtHistoryTab(controller_->state());
    create_ = new IbtCreateTab(controller_->state(), controller_->terminal().branchName);
    confirm_ = new IbtConfirmTab(controller_->state());
    column->addWidget(history_);
    column->addWidget(create_);
    column->addWidget(confirm_);
    create_->hide();
    confirm_->hide();

    column->addStretch();

    auto* workspace = new TitledPage(
        tr("Inter-branch transfers"),
        tr("View transfers. Creating, scanning, sending and confirming IBTs require an online ERP connection."),
        glyphIcon(Glyph::altRouteRounded, tokens.bronze), body);
    workspace->setObjectName(QStringLiteral("ibt_page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(workspace);

    connect(refresh_, &QPushButton::clicked, this, [this] {
        if (!state().loading && !state().busy) start(controller_->reload());
    });
    // Connected after the tabs were added: the first addTab already makes index 0 current, and
    // selectTab needs the three pages to exist.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { selectTab(index); });
    connect(controller_.get(), &LocalIbtController::stateChanged, this, &LocalIbtPage::render);
    connectTabs();

    // shown_ is still empty here, so this first pass draws every list.
    render(controller_->state());
    // Waits for the event loop, so loading begins after the constructor has returned. With `this`
    // as context, nothing starts if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { start(controller_->reload()); });
}

LocalIbtPage::~LocalIbtPage()
{
    // Steps still running find the controller closed and change nothing; open dialogs let them go on.
    controller_->close();
    // Set before the dialogs are rejected, because a rejection may resume a waiting step right
    // here. QPointers to the page are not yet null at that moment, so this flag is what stops the
    // step from touching the tabs.
    closing_ = true;
    // The search goes through all descendants, so it also finds the date picker that the History
    // tab opens as its own child.
    for (QDialog* dialog : findChildren<QDialog*>()) {
        if (dialog->isVisible()) dialog->reject();
    }
}

void LocalIbtPage::start(QCoro::Task<> task)
{
    // Lets the task run on without anyone waiting for it. The empty callback means that a step has
    // to deal with its own result before it ends.
    QCoro::connect(std::move(task), this, [] {});
}

void LocalIbtPage::connectTabs()
{
    // Filter, owner and line changes go straight to the controller as plain slots. Requests that
    // return a task go through start instead, and scan, send and confirm through the page, which
    // has fields to read or clear.
    LocalIbtController* controller = controller_.get();
    connect(history_, &IbtHistoryTab::destinationFilterChosen, controller, &LocalIbtController::setDestinationFilter);
    connect(history_, &IbtHistoryTab::statusFilterChosen, controller, &LocalIbtController::setStatusFilter);
    connect(history_, &IbtHistoryTab::fromDateChosen, controller, &LocalIbtController::setFromDate);
    connect(history_, &IbtHistoryTab::toDateChosen, controller, &LocalIbtController::setToDate);
    connect(history_, &IbtHistoryTab::viewRequested, this,
            [this](const IbtRecord& record) { start(controller_->view(record, false)); });

    connect(create_, &IbtCreateTab::destinationChosen, this,
            [this](qint64 id) { start(controller_->chooseDestination(id)); });
    connect(create_, &IbtCreateTab::ownerChosen, controller, &LocalIbtController::chooseOwner);
    connect(create_, &IbtCreateTab::scanRequested, this, [this] { start(scan()); });
    connect(create_, &IbtCreateTab::sendRequested, this, [this] { start(send()); });
    connect(create_, &IbtCreateTab::quantityStepped, controller, &LocalIbtController::stepQuantity);
    connect(create_, &IbtCreateTab::lineRemoved, controller, &LocalIbtController::removeLine);

    connect(confirm_, &IbtConfirmTab::confirmRequested, this,
            [this](const QString& number) { start(confirm(number)); });
    connect(confirm_, &IbtConfirmTab::viewRequested, this,
            [this](const IbtRecord& record) { start(controller_->view(record, true)); });
}

// ---- Rendering ------------------------------------------------------------------------------------

void LocalIbtPage::render(const LocalIbtState& state)
{
    // Compares one member of the new state with the last rendered one, and answers true for any
    // member before the first render. A step that alters draftLines alone thus rebuilds the draft
    // and leaves the history and pending lists in place.
    const auto changed = [this](auto member, const LocalIbtState& next) {
        return !shown_ || !((*shown_).*member == next.*member);
    };
    if (changed(&LocalIbtState::history, state) || changed(&LocalIbtState::statusFilter, state) ||
        changed(&LocalIbtState::destinationFilter, state) || changed(&LocalIbtState::fromDate, state) ||
        changed(&LocalIbtState::toDate, state))
        history_->renderList();
    // busy counts as a change for the draft and pending lists, but not for the history list.
    if (changed(&LocalIbtState::draftLines, state) || changed(&LocalIbtState::busy, state)) create_->renderDraft();
    if (changed(&LocalIbtState::pending, state) || changed(&LocalIbtState::pendingLoading, state) ||
        changed(&LocalIbtState::pendingFailure, state) || changed(&LocalIbtState::busy, state))
        confirm_->renderPending();

    refresh_->setEnabled(!state.loading && !state.busy);
    history_->renderControls();
    create_->renderControls();
    confirm_->renderControls();

    if (changed(&LocalIbtState::failure, state) || changed(&LocalIbtState::completion, state)) {
        // A failure takes precedence over a completion when both are set. With neither, the text
        // is empty and the notice is hidden.
        const QString text = state.failure      ? ibtFailureText(*state.failure)
                             : state.completion ? ibtCompletionText(*state.completion)
                                                : QString();
        message_->setMessage(text);
        message_->setError(state.failure.has_value());
        message_->setVisible(!text.isEmpty());
    }
    // Stored last, since the comparisons above need the previous values. It must be a copy: a
    // reference to the controller's state would change along with it and never show a difference.
    shown_ = state;
}

// ---- Tabs -----------------------------------------------------------------------------------------

void LocalIbtPage::selectTab(int index)
{
    if (index < 0 || index > 2) return;
    {
        // A direct call moves the tab bar too. Without the block, currentChanged would call
        // selectTab again and the pending transfers could be reloaded twice.
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(index);
    }
    const QList<QWidget*> pages{history_, create_, confirm_};
    for (int i = 0; i < pages.size(); ++i)
        pages.at(i)->setVisible(i == index);
    // Comes after the page is made visible, so that the field can take the focus.
    if (index == 1) create_->focusScan();
    if (index == 2 && !state().busy) start(controller_->reloadPending());
}

// ---- Steps that touch the tabs' fields ------------------------------------------------------------

QCoro::Task<> LocalIbtPage::scan()
{
    // The page may be deleted during the wait below, which leaves this pointer null. It is tested
    // before closing_, because closing_ is a member and can be read only while the page exists.
    QPointer<LocalIbtPage> self(this);
    const IbtScanOutcome outcome = co_await controller_->scan(create_->scanCode());
    if (!self || closing_ || outcome == IbtScanOutcome::ignored) co_return;
    if (outcome == IbtScanOutcome::read) create_->clearScan();
    // The field was disabled while the code was read: the focus comes back to it, and a refused
    // code stays selected so that the scanner's next code replaces it.
    create_->focusScan();
    if (outcome == IbtScanOutcome::refused) create_->selectScan();
}

QCoro::Task<> LocalIbtPage::send()
{
    QPointer<LocalIbtPage> self(this);
    // Reference, remarks and labels are gathered before the wait, so the slip gets the language
    // active when sending began. The fields are emptied only when the controller answers true;
    // otherwise the user's entries stay.
    const bool givenUp = co_await controller_->send(create_->reference(), create_->remarks(), ibtSlipLabels());
    if (!self || closing_) co_return;
    if (givenUp) create_->clearFields();
}

// Takes the number by value so that the coroutine owns it: the signal's argument need not last
// beyond the first wait.
QCoro::Task<> LocalIbtPage::confirm(QString number)
{
    QPointer<LocalIbtPage> self(this);
    // A confirmation the ERP recorded empties the field, even when the local copy failed.
    const bool recorded = co_await controller_->confirm(std::move(number));
    if (!self || closing_) co_return;
    if (recorded) confirm_->clearNumber();
}

} // namespace valtora
