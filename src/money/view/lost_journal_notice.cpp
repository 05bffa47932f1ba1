/*
 * Shows the state of a lost-journal hold and takes a supervisor's acknowledgement for it. Each
 * stateChanged runs render, which sets visibility, texts and button from that one state and then
 * passes the holding flag on through holdChanged. The button starts a guarded coroutine that asks
 * for a code and hands it to the hold. The notice changes nothing itself on success: what it shows
 * next comes from the hold's next state.
 */
#include "money/view/lost_journal_notice.h"

#include "core/support/logging.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/format/pos_formatters.h"
#include "ui/tasks/guarded_action.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/status_notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

LostJournalNotice::LostJournalNotice(LostJournalHold& hold, QWidget* parent)
    : QWidget(parent), hold_(&hold), notice_(new StatusNotice(QString(), true)),
      kept_(plainLabel(QString(), CompanyTextStyle::bodyMedium, LabelWrap::words)),
      failure_(plainLabel(QString(), CompanyTextStyle::bodyMedium, LabelWrap::words)),
      acknowledge_(new QPushButton(tr("Acknowledge as supervisor")))
{
    setObjectName(QStringLiteral("lost_journal_notice"));
    notice_->setObjectName(QStringLiteral("lost_journal_message"));
    kept_->setObjectName(QStringLiteral("lost_journal_kept_file"));
    failure_->setObjectName(QStringLiteral("lost_journal_error"));
    acknowledge_->setObjectName(QStringLiteral("lost_journal_acknowledge"));
    setButtonVariant(acknowledge_, CompanyButtonVariant::filled);
    // A scanner's Enter must not acknowledge anything.
    acknowledge_->setAutoDefault(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);
    column->addWidget(notice_);
    column->addWidget(kept_);
    column->addWidget(failure_);
    auto* row = new QHBoxLayout;
    row->addWidget(acknowledge_);
    row->addStretch(1);
    column->addLayout(row);

    connect(acknowledge_, &QPushButton::clicked, this, &LostJournalNotice::acknowledge);
    connect(&hold, &LostJournalHold::stateChanged, this, &LostJournalNotice::render);
    // Signals are not replayed, so the stateChanged connection alone would leave the widgets blank
    // until the next change. The holdChanged sent by this first render comes before an owner can
    // connect to it; an owner needing the starting value has to read it from the hold.
    render(hold.state());
}

QString LostJournalNotice::noticeText(const LostJournalHoldState& state)
{
    // An unread record says nothing reliable about what was lost, so the list is not consulted and
    // no date is named.
    if (!state.loaded) {
        return tr("The record of a lost money journal could not be read. The till stays held until it can be read "
                  "and a supervisor acknowledges it.");
    }
    // The last entry with a valid time wins, by place in the list and not by comparing times: for
    // entries with time A, no time and time B, the notice names B. If no entry has one, the date
    // stays invalid, and an empty formatted text selects the wording without a date.
    QDateTime at;
    for (const LostJournal& journal : state.lost)
        if (journal.detectedAt.isValid()) at = journal.detectedAt;
    // Written as the till writes every date, in its own time zone.
    const QString when = formatPosDate(at);
    const QString opening =
        when.isEmpty()
            ? tr("This till's money journal could not be opened, and a new, empty one was started in its place.")
            : tr("This till's money journal could not be opened, and a new, empty one was started in its place on "
                 "%1.")
                  .arg(when);
    return opening + QLatin1Char(' ') +
           tr("Card payments or refunds that were in flight may be missing from it: check the card terminal's own "
              "journal for them before going on. Signing out, closing the shift and the money sections stay held "
              "until a supervisor acknowledges this.");
}

QString LostJournalNotice::failureText(LostJournalHoldFailure failure)
{
    switch (failure) {
    case LostJournalHoldFailure::unreadable:
        return tr("The record of the lost money journal could not be read.");
    case LostJournalHoldFailure::refused:
        return tr("That supervisor code does not authorise acknowledging a lost money journal.");
    case LostJournalHoldFailure::notRecorded:
        return tr("The acknowledgement could not be recorded. The till stays held; try again.");
    }
    // Reached only by a value outside the enumerators; with no default in the switch, a compiler
    // can warn when a new enumerator is not handled.
    return {};
}

void LostJournalNotice::render(const LostJournalHoldState& state)
{
    // A hold whose record is not loaded and that reports no failure stays hidden; otherwise
    // noticeText would claim the record could not be read. Once a failure is set, the same
    // unloaded state is shown. The holdChanged below is sent either way, so the till can be held
    // while nothing is visible.
    const bool shown = state.holds() && (state.loaded || state.failure.has_value());
    setVisible(shown);
    notice_->setMessage(noticeText(state));
    // Where the old file went is for whoever looks into it, not for the cashier: the log names it.
    bool kept = false;
    for (const LostJournal& journal : state.lost)
        kept = kept || !journal.setAsideFile.isEmpty();
    kept_->setText(kept ? tr("The old journal was kept, unchanged, beside the new one; the terminal's log names its "
                             "file.")
                        : QString());
    kept_->setVisible(kept);
    // Every render overwrites this label, so an error text written by the handler in acknowledge
    // lasts only until the hold reports its next state.
    failure_->setText(state.failure ? failureText(*state.failure) : QString());
    failure_->setVisible(state.failure.has_value());
    acknowledge_->setEnabled(!state.busy);
    emit holdChanged(state.holds());
}

void LostJournalNotice::acknowledge()
{
    // The button is disabled while the hold is busy, but this method is public and can be called
    // without it, so the check is repeated here.
    if (!hold_ || hold_->state().busy) return;
    QPointer<LostJournalNotice> self(this);
    SupervisorCodeRequest request;
    request.title = tr("Lost money journal");
    request.prompt = tr("Check the card terminal's own journal for card payments or refunds that were in flight, "
                        "then enter a supervisor code to acknowledge the lost money journal.");
    request.confirmText = tr("Acknowledge");
    request.keys.dialog = QStringLiteral("lost_journal_supervisor_dialog");
    // The lambda captures nothing: the closure dies when acknowledge returns, while the coroutine
    // may still be waiting for the code. Its parameters are copied into the coroutine's frame and
    // live as long as it does.
    auto run = [](QPointer<LostJournalNotice> notice, SupervisorCodeRequest asked) -> QCoro::Task<> {
        const std::optional<QString> code = co_await SupervisorCodeDialog::ask(notice, asked);
        // The notice or the hold may have been destroyed during the wait, so both are checked
        // again before use. Without a code nothing is sent.
        if (!code || !notice || !notice->hold_) co_return;
        co_await notice->hold_->acknowledge(*code);
    };
    // The error handler can run after the notice is gone, so it watches the label through its own
    // pointer and does not touch this.
    QPointer<QLabel> failure(failure_);
    runGuardedAction(this, run(self, std::move(request)), logging::app, [failure](const QString& text) {
        if (!failure) return;
        failure->setText(text);
        failure->setVisible(true);
    });
}

} // namespace valtora
