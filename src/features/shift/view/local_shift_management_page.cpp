/*
 * Shows the open shift's identity and one of four exchangeable sections, and turns what a section
 * asks for into calls on the controller. A section emits a signal, the page starts the matching
 * coroutine, and render passes the state announced by stateChanged to the header and the section
 * on show. Failures and notices travel in that same state; showFeedback turns them into a message
 * floating over the page and then has the controller clear them. The constructor must build the
 * header, the chips and the message label before its first showSection, because that call already
 * renders.
 */
#include "features/shift/view/local_shift_management_page.h"

#include "core/support/logging.h"
#include "features/shift/view/shift_close_section.h"
#include "features/shift/view/shift_overview_section.h"
#include "features/shift/view/shift_payout_section.h"
#include "features/shift/view/shift_reconciliation_section.h"
#include "features/shift/view/shift_view_parts.h"
#include "ui/glyphs/glyph.h"
#include "ui/pages/titled_page.h"
#include "ui/tasks/guarded_action.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/plain_label.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace valtora {

using shift_view::cardPadding;
using shift_view::dateText;

namespace {

// Counted from the latest message, because showMessage restarts the timer.
constexpr int messageMilliseconds = 6000;
constexpr int sectionFadeMilliseconds = 260;

// The texts go through the page's tr so that this free function looks them up in the page's
// translation context. The switch has no default, which lets a compiler that checks enum switches
// point at an enumerator added without a text; such a value would end at the empty string below.
QString failureText(ShiftManagementFailure failure)
{
    switch (failure) {
    case ShiftManagementFailure::invalidPayout:
        return LocalShiftManagementPage::tr(
            "Enter an amount greater than zero, a reference, a supplier or reason, and an authoriser code.");
    case ShiftManagementFailure::invalidAuthoriser:
        return LocalShiftManagementPage::tr("The authoriser code is invalid or does not have the required level.");
    case ShiftManagementFailure::shiftNotOpen:
        return LocalShiftManagementPage::tr("This shift is no longer open.");
    case ShiftManagementFailure::database:
        return LocalShiftManagementPage::tr("The shift operation could not be completed in the local database.");
    case ShiftManagementFailure::onlineClose:
        return LocalShiftManagementPage::tr(
            "The ERP could not close the shift. The shift remains open. Check the connection and try again.");
    case ShiftManagementFailure::onlineRequired:
        return LocalShiftManagementPage::tr(
            "Connect to the server and sync all transactions before closing the shift. The shift is still open.");
    }
    return {};
}

// Each of these texts says that the payout was saved or the shift closed, even where the slip
// failed. New wording has to keep that, or a cashier could take a failed print for a failed payout
// and enter it twice.
QString noticeText(ShiftManagementNotice notice)
{
    switch (notice) {
    case ShiftManagementNotice::payoutSaved:
        return LocalShiftManagementPage::tr("Payout saved to the local database and marked for synchronisation.");
    case ShiftManagementNotice::payoutPrintFailed:
        return LocalShiftManagementPage::tr(
            "The payout was saved, but its slip could not be printed. Check the configured slip printer.");
    case ShiftManagementNotice::closeSlipUnavailable:
        return LocalShiftManagementPage::tr(
            "The shift was closed, but server slip data was unavailable, so no slip was printed.");
    case ShiftManagementNotice::closePrintFailed:
        return LocalShiftManagementPage::tr(
            "The shift was closed, but its slip could not be printed. Check the configured slip printer.");
    }
    return {};
}

} // namespace

// ---- The page -------------------------------------------------------------------------------------

LocalShiftManagementPage::LocalShiftManagementPage(std::unique_ptr<ShiftManagementController> controller,
                                                   QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("shift_management_page"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    busy_ = new QProgressBar;
    busy_->setObjectName(QStringLiteral("shift_busy"));
    // A range of 0 to 0 makes the bar run as a busy indicator without a percentage.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setMaximumHeight(4);
    column->addWidget(busy_);

    auto* identityBody = new QWidget;
    auto* identityCard = new CompanyGlassCard(identityBody, cardPadding());
    identityCard->setObjectName(QStringLiteral("shift_identity"));
    auto* identity = new QGridLayout(identityBody);
    identity->setContentsMargins(0, 0, 0, 0);
    // The captions, the object names and identity_ share one order: index 3 is the cashier in all
    // of them. render writes by that index, so a new column needs the same position in both lists
    // and in render.
    const QStringList captions{tr("Shift number"), tr("Branch"), tr("Terminal"), tr("Cashier"), tr("Started")};
    const QStringList keys{QStringLiteral("identity_shift_no"), QStringLiteral("identity_branch"),
                           QStringLiteral("identity_terminal"), QStringLiteral("identity_cashier"),
                           QStringLiteral("identity_started")};
    for (int i = 0; i < captions.size(); ++i) {
        identity->addWidget(plainLabel(captions[i], CompanyTextStyle::labelSmall, LabelWrap::words), 0, i);
        auto* value = plainLabel(QString(), CompanyTextStyle::titleMedium, LabelWrap::words);
        value->setObjectName(keys[i]);
        identity->addWidget(value, 1, i);
        identity_.append(value);
    }
    const QColor success = currentCompanyTheme().tokens.success;
    auto* badge = new QLabel(QStringLiteral("● ") + tr("OPEN SHIFT"));
    badge->setObjectName(QStringLiteral("open_shift_badge"));
    // The alpha in a Qt style sheet's rgba runs from 0 to 255, so 30 tints the background with
    // about 12 percent of the text's colour.
    badge->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2, %3, %4, 30); border-radius: 12px; "
                                        "padding: 4px 12px; font-weight: bold;")
                             .arg(success.name())
                             .arg(success.red())
                             .arg(success.green())
                             .arg(success.blue()));
    // With five captions in columns 0 to 4 the badge lands in column 5, spanning the caption row
    // and the value row.
    identity->addWidget(badge, 0, int(captions.size()), 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(identityCard);

    auto* chips = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    // The position in this list becomes the button's id and the index in chips_, and the click
    // handler casts the id to ShiftSection. The order must therefore be that of the enum: 2 is
    // reconciliation in both.
    const QList<std::pair<QString, QString>> sections{
        {QStringLiteral("shift_overview_chip"), tr("Overview")},
        {QStringLiteral("shift_payout_chip"), tr("Payout")},
        {QStringLiteral("shift_reconciliation_chip"), tr("Reconciliation")},
        {QStringLiteral("shift_close_chip"), tr("Close shift")}};
    for (int i = 0; i < sections.size(); ++i) {
        auto* chip = new QPushButton(sections[i].second);
        chip->setObjectName(sections[i].first);
        chip->setCheckable(true);
        chip->setProperty("companyVariant", QStringLiteral("chip"));
        group->addButton(chip, i);
        chips->addWidget(chip);
        chips_.append(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    // idClicked follows a click and not setChecked, so showSection can check the chip without
    // being called again.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { showSection(static_cast<ShiftSection>(id)); });

    sectionHost_ = new QVBoxLayout;
    column->addLayout(sectionHost_);
    column->addStretch(1);

    auto* workspace =
        new TitledPage(tr("Shift management"), tr("Manage the active shift, payouts, reconciliation, and shift close."),
                       glyphIcon(Glyph::workHistoryOutlined, currentCompanyTheme().tokens.bronze), content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(workspace);

    // The label is a child of the page but in no layout, which lets it float above the content;
    // placeMessage sets its size and position.
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("shift_message"));
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("background: #2b2118; color: white; border-radius: 8px; padding: 12px;"));
    message_->hide();
    messageTimer_ = new QTimer(this);
    messageTimer_->setSingleShot(true);
    connect(messageTimer_, &QTimer::timeout, message_, &QLabel::hide);

    connect(controller_.get(), &ShiftManagementController::stateChanged, this,
            [this](const ShiftManagementState& state) { render(state); });
    showSection(ShiftSection::overview);
    render(controller_->state());
    // Started last: a QCoro task runs at once up to its first suspension, so the state may change
    // during this call, and render then needs the section, the message label and the timer in
    // place.
    runAction(controller_->refresh());
}

// The body runs while the controller and the child widgets still exist; controller_ is destroyed
// next, and QWidget deletes the children after that.
LocalShiftManagementPage::~LocalShiftManagementPage()
{
    // Work still in flight completes, but nothing it reports reaches this page.
    controller_->close();
}

// Forwards to the parser the close section uses for its tenders, so both read a typed amount
// alike.
Decimal LocalShiftManagementPage::parseAmount(const QString& text)
{
    return shift_view::parseAmount(text);
}

// Builds the chosen section afresh and deletes the one on show, so text typed there is lost, also
// when the chip of the current section is clicked again. The chip is checked here because a caller
// can switch sections without a click. The new widget is rendered at once and does not wait for
// the next state change.
void LocalShiftManagementPage::showSection(ShiftSection section)
{
    // Null while the constructor shows the first section, which therefore appears without a fade.
    const bool fade = current_ != nullptr;
    section_ = section;
    chips_[int(section)]->setChecked(true);
    delete current_;
    current_ = makeSection(section);
    sectionHost_->addWidget(current_);
    current_->show();
    render(controller_->state());
    if (fade) {
        // The chosen section fades in over the one it replaces.
        auto* effect = new QGraphicsOpacityEffect(current_);
        // The animation is given no start value and takes the opacity it finds. Without this line
        // it would start from the effect's default of 0.7 and the fade would hardly show.
        effect->setOpacity(0);
        current_->setGraphicsEffect(effect);
        auto* animation = new QPropertyAnimation(effect, "opacity", effect);
        animation->setDuration(sectionFadeMilliseconds);
        animation->setEndValue(1.0);
        // Removing the effect lets the section paint directly again. The animation belongs to the
        // effect and the effect to the section, so a switch during the fade ends all three
        // together.
        connect(animation, &QPropertyAnimation::finished, current_, [section = current_] {
            if (section) section->setGraphicsEffect(nullptr);
        });
        animation->start();
    }
}

// The section has no parent until showSection adds it to sectionHost_.
QWidget* LocalShiftManagementPage::makeSection(ShiftSection section)
{
    // Each section tells the page what was asked; the page runs it on the controller and hands the
    // outcome back to the section that asked, when it is still shown.
    ShiftManagementController* controller = controller_.get();
    switch (section) {
    case ShiftSection::overview: {
        auto* overview = new ShiftOverviewSection;
        connect(overview, &ShiftOverviewSection::refreshRequested, this,
                [this, controller] { runAction(controller->refresh()); });
        return overview;
    }
    case ShiftSection::payout: {
        auto* payout = new ShiftPayoutSection;
        connect(payout, &ShiftPayoutSection::saveRequested, this, [controller, payout](const ShiftPayoutEntry& entry) {
            // The section is the context of the callback: if a switch deletes it before the task
            // ends, finishSave is not called and the captured pointer is not used. The payout
            // itself is not cancelled by that.
            QCoro::connect(controller->createPayout(entry.authoriserCode, entry.reference, entry.supplier, entry.type,
                                                    entry.amount),
                           payout, [payout](bool saved) { payout->finishSave(saved); });
        });
        return payout;
    }
    case ShiftSection::reconciliation: {
        auto* reconciliation = new ShiftReconciliationSection(controller->state());
        connect(reconciliation, &ShiftReconciliationSection::loadRequested, this,
                [controller, reconciliation](const QString& code) {
                    // finishLoad is given no result; it just tells the section that the attempt is
                    // over.
                    QCoro::connect(controller->authoriseReconciliation(code), reconciliation,
                                   [reconciliation] { reconciliation->finishLoad(); });
                });
        // This request needs no answer to the section, so it goes through runAction like a
        // refresh.
        connect(reconciliation, &ShiftReconciliationSection::generateRequested, this,
                [this, controller](const QString& shiftNo) { runAction(controller->reconcile(shiftNo)); });
        return reconciliation;
    }
    case ShiftSection::close: {
        auto* close = new ShiftCloseSection;
        connect(close, &ShiftCloseSection::closeRequested, this, &LocalShiftManagementPage::confirmClose);
        return close;
    }
    }
    return nullptr;
}

// Rewrites the whole header each time instead of tracking what changed. current_ is a single
// section, so at most one of the casts matches; without a section they all give null.
void LocalShiftManagementPage::render(const ShiftManagementState& state)
{
    busy_->setVisible(state.isBusy);
    const LocalShift& shift = state.shift;
    identity_[0]->setText(shift.shiftNo);
    identity_[1]->setText(shift.branchName);
    identity_[2]->setText(QString::number(shift.terminalNo));
    identity_[3]->setText(shift.cashierName);
    identity_[4]->setText(dateText(shift.startTime));

    if (auto* overview = qobject_cast<ShiftOverviewSection*>(current_.data())) overview->render(state);
    if (auto* payout = qobject_cast<ShiftPayoutSection*>(current_.data())) payout->render(state);
    if (auto* reconciliation = qobject_cast<ShiftReconciliationSection*>(current_.data()))
        reconciliation->render(state);
    if (auto* close = qobject_cast<ShiftCloseSection*>(current_.data())) close->render(state);

    // Kept last, because showFeedback makes the controller change its state and so causes a nested
    // render. By then this pass has nothing left to write from its older state.
    if (state.failure || state.notice || state.bankBatchCloseFailed) showFeedback(state);
}

// A failure takes precedence over a notice, while the bank batch warning is independent of both. A
// closePrintFailed notice together with bankBatchCloseFailed gives two lines, the flag alone gives
// one. The text is complete before the feedback is cleared, since state may refer to what that
// call changes.
void LocalShiftManagementPage::showFeedback(const ShiftManagementState& state)
{
    QStringList lines;
    if (state.failure) {
        lines << failureText(*state.failure);
    } else if (state.notice) {
        lines << noticeText(*state.notice);
    }
    if (state.bankBatchCloseFailed) {
        lines << tr("The shift was closed, but the bank terminal batch closure could not be confirmed. Check the "
                    "bank terminal before closing its batch manually.");
    }
    showMessage(lines.join(u'\n'));
    // Shown once: the state forgets it (this renders again, without feedback).
    controller_->clearFeedback();
}

// A newer message replaces the one on show and gets the full six seconds, as starting a running
// timer restarts it. The text must be set before placeMessage, which measures the label by it.
void LocalShiftManagementPage::showMessage(const QString& text)
{
    message_->hide();
    message_->setText(text);
    placeMessage();
    message_->show();
    message_->raise();
    messageTimer_->start(messageMilliseconds);
}

void LocalShiftManagementPage::runAction(QCoro::Task<> action)
{
    runGuardedAction(this, std::move(action), logging::app, [this](const QString& text) { showMessage(text); });
}

// Keeps the width within 200 to 560 pixels and leaves 24 free below. A page 400 wide gives 400 -
// 48 = 352 at x = 24; one 1000 wide is capped at 560 and centred at x = 220. The width is fixed
// before adjustSize so that the wrapped text decides the height.
void LocalShiftManagementPage::placeMessage()
{
    const int width = qMin(560, qMax(200, this->width() - 48));
    message_->setFixedWidth(width);
    message_->adjustSize();
    message_->move((this->width() - width) / 2, qMax(0, this->height() - message_->height() - 24));
}

// A hidden label can wait, because showMessage places it before showing it.
void LocalShiftManagementPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (message_->isVisible()) placeMessage();
}

// open returns at once, so the answer arrives through the accepted signal; the dialog deletes
// itself after either button.
void LocalShiftManagementPage::confirmClose()
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("close_shift_confirmation"));
    dialog->setWindowTitle(tr("Close this shift?"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(plainLabel(tr("Close this shift?"), CompanyTextStyle::titleLarge, LabelWrap::words));
    layout->addWidget(plainLabel(
        tr("The shift must close successfully in the ERP before it can close locally. A slip will print using server "
           "data and you will be signed out. If the server is unavailable, the shift will stay open and you will stay "
           "signed in."),
        CompanyTextStyle::bodyMedium, LabelWrap::words));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel_close_shift"));
    auto* confirm = new QPushButton(tr("Close and sign out"));
    confirm->setObjectName(QStringLiteral("confirm_close_shift"));
    confirm->setProperty("companyVariant", QStringLiteral("filled"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // The section is looked up and its amounts are read when the cashier confirms, not when the
    // dialog opens. If another section is on show by then, the cast gives null and no close
    // starts.
    connect(dialog, &QDialog::accepted, this, [this] {
        auto* close = qobject_cast<ShiftCloseSection*>(current_.data());
        if (close) runClose(close->actuals());
    });
    dialog->open();
}

void LocalShiftManagementPage::runClose(ShiftActuals actuals)
{
    // A modal progress dialog the cashier cannot dismiss while the close runs.
    class ProgressDialog : public QDialog {
    public:
        using QDialog::QDialog;
        // QDialog sends both Escape and a request to close the window through reject, so the empty
        // body keeps the dialog up until it is deleted below.
        void reject() override {}
    };
    auto* progress = new ProgressDialog(this);
    progress->setObjectName(QStringLiteral("close_shift_progress"));
    progress->setWindowTitle(tr("Close shift"));
    progress->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* layout = new QVBoxLayout(progress);
    layout->addWidget(plainLabel(tr("Close shift"), CompanyTextStyle::titleLarge, LabelWrap::words));
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    // Modality has to be set before show; changing it on a visible window has no effect until the
    // window is shown again.
    progress->setModal(true);
    progress->show();
    // The dialog is a child of the page and dies with it, so the continuation needs a pointer that
    // turns null.
    QPointer<QDialog> guard(progress);
    // Completes also when the page is gone (the sign-out replaces the dashboard).
    controller_->closeShift(actuals).then([guard](const std::optional<ShiftCloseResult>&) {
        if (guard) guard->deleteLater();
    });
}

} // namespace valtora
