/*
 * Builds the synchronisation page once and afterwards only rewrites its signs, texts, visibility
 * and enabled flags from the last state it was given. setState stores the state and calls refresh,
 * which fills the tiles and the run card and passes the same state on to both history cards, each
 * with its own result and failure. Clicks travel the other way: a button calls a function from
 * actions_ and changes nothing on the page itself, so its effect shows only when a new state
 * arrives.
 */
#include "features/sync/view/sync_dashboard_page.h"

#include "features/sync/view/sync_failure_text.h"
#include "features/sync/view/sync_status_strip.h"
#include "l10n/app_localizations.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/company_progress_indicator.h"
#include "ui/widgets/company_scroll_column.h"
#include "ui/widgets/plain_label.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace valtora {

namespace {

constexpr int maxPageWidth = 1180;

// Without a key the label has no object name; the labels whose text or visibility changes later
// are given one.
QLabel* textLabel(const QString& text, CompanyTextStyle style, const QString& key = {})
{
    QLabel* label = plainLabel(text, style, LabelWrap::words);
    if (!key.isEmpty()) label->setObjectName(key);
    return label;
}

// A round badge holding a short sign, for the tiles whose icon is not the status sign.
QLabel* badge(const QString& sign)
{
    auto* label = new QLabel(sign);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(SyncStatusSignView::size, SyncStatusSignView::size);
    const QColor bronze = currentCompanyTheme().tokens.bronze;
    // One arg call fills both %1 markers with the colour. Half the side as radius makes the square
    // a circle: a side of 40 would give a radius of 20.
    label->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: %2px; font-weight: bold;")
                             .arg(bronze.name())
                             .arg(SyncStatusSignView::size / 2));
    return label;
}

// The one rule that locks the synchronise, backfill and both history buttons, so a run of one mode
// also keeps the others from being started here.
bool activeOrDisabled(const SyncState& state)
{
    return state.status == SyncConnectionStatus::syncing || state.status == SyncConnectionStatus::disabled;
}

QString count(std::int64_t value)
{
    // Writes plain digits without group separators in any locale: 12345 stays "12345".
    return QString::number(value);
}

} // namespace

// ---- Tiles ------------------------------------------------------------------------------------

namespace sync_dashboard_page {

// The base starts without a child because the body is put together here first and handed over by
// setChild at the end.
MetricCard::MetricCard(const QString& key, QWidget* icon, const QString& label, QWidget* parent)
    : CompanyGlassCard(nullptr, QMargins(16, 16, 16, 16), parent)
{
    setObjectName(key);
    auto* body = new QWidget;
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the body the icon's parent, so the tile takes the icon over; the caller may
    // still keep a pointer to it, as the page does with statusSign_.
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(textLabel(label, CompanyTextStyle::labelSmall));
    // The value label's name comes from the tile's key: sync_metric_failed holds
    // sync_metric_failed_value.
    value_ = textLabel(QString(), CompanyTextStyle::titleLarge, key + QStringLiteral("_value"));
    texts->addWidget(value_);
    layout->addLayout(texts, 1);
    setChild(body);
}

void MetricCard::setValue(const QString& value)
{
    value_->setText(value);
}

QString MetricCard::value() const
{
    // The label is the only place the value is kept, so this answers exactly what the tile shows.
    return value_->text();
}

} // namespace sync_dashboard_page

// ---- History download card --------------------------------------------------------------------

HistoryDownloadCard::HistoryDownloadCard(SyncRunMode mode, const QString& keyPrefix, HistoryDownloadTexts texts,
                                         std::function<void()> start, QWidget* parent)
    : CompanyGlassCard(nullptr, QMargins(16, 16, 16, 16), parent), mode_(mode), texts_(std::move(texts))
{
    // The prefix names the card, and with a suffix its parts: sync_payout_history has
    // sync_payout_history_button, _progress, _status, _error, _error_text and _result.
    setObjectName(keyPrefix);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(textLabel(texts_.title, CompanyTextStyle::titleMedium));
    layout->addWidget(textLabel(texts_.description, CompanyTextStyle::bodyMedium));
    button_ = new QPushButton(texts_.button);
    button_->setObjectName(keyPrefix + QStringLiteral("_button"));
    // With the card as context object the connection ends when the card is destroyed. An empty
    // start function makes the click do nothing.
    connect(button_, &QPushButton::clicked, this, [start = std::move(start)] {
        if (start) start();
    });
    layout->addWidget(button_, 0, Qt::AlignLeft);
    progress_ = new QProgressBar;
    progress_->setObjectName(keyPrefix + QStringLiteral("_progress"));
    // A range from 0 to 0 puts the bar into Qt's busy state, which shows movement without needing
    // a total.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(6);
    layout->addWidget(progress_);
    progressLabel_ = textLabel(QString(), CompanyTextStyle::bodyMedium, keyPrefix + QStringLiteral("_status"));
    layout->addWidget(progressLabel_);
    // This headline is fixed text and is only shown or hidden; the reason for a particular failure
    // goes into errorText_ below it.
    failure_ = textLabel(texts_.failure, CompanyTextStyle::titleMedium, keyPrefix + QStringLiteral("_error"));
    failure_->setStyleSheet(QStringLiteral("color: %1;").arg(currentCompanyTheme().scheme.error.name()));
    layout->addWidget(failure_);
    errorText_ = textLabel(QString(), CompanyTextStyle::bodyMedium, keyPrefix + QStringLiteral("_error_text"));
    // Lets the user select the reason with the mouse and copy it.
    errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(errorText_);
    result_ = textLabel(QString(), CompanyTextStyle::bodyLarge, keyPrefix + QStringLiteral("_result"));
    layout->addWidget(result_);
    // Progress, failure and result labels are all still unhidden here. setState chooses between
    // them, so the owner must call it before the card is shown.
    setChild(body);
}

void HistoryDownloadCard::setState(const SyncState& state, const std::optional<SyncRunResult>& result,
                                   const std::optional<SyncFailure>& failure)
{
    // The card counts as running only when the progress names its own mode. During a payout
    // download the IBT card therefore keeps its idle text, though its button is locked as well.
    running_ = state.status == SyncConnectionStatus::syncing && state.progress && state.progress->mode == mode_;
    button_->setText(running_ ? texts_.running : texts_.button);
    button_->setEnabled(!activeOrDisabled(state));
    progress_->setVisible(running_);
    progressLabel_->setVisible(running_);
    if (running_) progressLabel_->setText(syncStateLabel(state));
    // Running, failed and done exclude one another, in that order of precedence: a run hides an
    // earlier failure, and a failure hides an earlier result. With none of them only the title,
    // description and button remain.
    const bool failed = !running_ && failure.has_value();
    failure_->setVisible(failed);
    errorText_->setVisible(failed);
    if (failed) errorText_->setText(syncFailureText(AppLocalizations::of(this), *failure));
    const bool done = !running_ && !failed && result.has_value();
    result_->setVisible(done);
    // Only the downloaded count is reported here; the result's uploads and conflicts are not shown
    // on the card.
    if (done) result_->setText(texts_.completion(result->downloaded));
}

// ---- The page ---------------------------------------------------------------------------------

SyncDashboardPage::SyncDashboardPage(SyncDashboardActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("sync_dashboard_page"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(textLabel(tr("Synchronization"), CompanyTextStyle::headlineMedium));
    column->addWidget(textLabel(tr("Monitor and run workbook-directed synchronization with PostgreSQL as the source "
                                   "of truth."),
                                CompanyTextStyle::bodyLarge));

    using sync_dashboard_page::MetricCard;
    auto* tiles = new QGridLayout;
    // Kept apart from its tile, because the tile knows its icon only as a widget while refresh has
    // to change the sign and its colour.
    statusSign_ = new SyncStatusSignView;
    status_ = new MetricCard(QStringLiteral("sync_metric_status"), statusSign_, tr("Status"));
    queued_ = new MetricCard(QStringLiteral("sync_metric_queued"), badge(QStringLiteral("↑")),
                             tr("Procedure payloads queued"));
    pendingRows_ = new MetricCard(QStringLiteral("sync_metric_pending_rows"), badge(QStringLiteral("≡")),
                                  tr("SQLite rows awaiting sync"));
    checkpoints_ = new MetricCard(QStringLiteral("sync_metric_checkpoints"), badge(QStringLiteral("↓")),
                                  tr("Download checkpoints"));
    failed_ = new MetricCard(QStringLiteral("sync_metric_failed"), badge(QStringLiteral("!")), tr("Failed"));
    conflicts_ = new MetricCard(QStringLiteral("sync_metric_conflicts"), badge(QStringLiteral("⇄")), tr("Conflicts"));
    const QList<MetricCard*> all{status_, queued_, pendingRows_, checkpoints_, failed_, conflicts_};
    // Fills rows of three from the left: index 4, the failed tile, lands in row 1, column 1.
    for (int i = 0; i < all.size(); ++i)
        tiles->addWidget(all[i], i / 3, i % 3);
    column->addLayout(tiles);

    auto* runBody = new QWidget;
    auto* runCard = new CompanyGlassCard(runBody, QMargins(16, 16, 16, 16));
    runCard->setObjectName(QStringLiteral("sync_run_card"));
    auto* run = new QVBoxLayout(runBody);
    run->setContentsMargins(0, 0, 0, 0);
    run->addWidget(textLabel(tr("Last successful synchronization"), CompanyTextStyle::labelSmall));
    lastSuccess_ = textLabel(QString(), CompanyTextStyle::titleMedium, QStringLiteral("sync_last_success"));
    run->addWidget(lastSuccess_);
    runError_ = textLabel(QString(), CompanyTextStyle::bodyMedium, QStringLiteral("sync_run_error"));
    runError_->setStyleSheet(QStringLiteral("color: %1;").arg(currentCompanyTheme().scheme.error.name()));
    runError_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    run->addWidget(runError_);
    lastRun_ = textLabel(QString(), CompanyTextStyle::bodyLarge, QStringLiteral("sync_last_run"));
    run->addWidget(lastRun_);
    auto* buttons = new QHBoxLayout;
    // Created without text, as is the backfill button; refresh gives both their words.
    syncNow_ = new QPushButton;
    syncNow_->setObjectName(QStringLiteral("sync_now_button"));
    connect(syncNow_, &QPushButton::clicked, this, [this] {
        // The function is looked up at the time of the click, and an empty one is passed over.
        if (actions_.synchronize) actions_.synchronize();
    });
    // Stands to the left of the button and is visible only during a run that is not a history
    // download.
    syncSpinner_ = new CompanyProgressIndicator(20);
    syncSpinner_->setObjectName(QStringLiteral("sync_now_spinner"));
    backfill_ = new QPushButton;
    backfill_->setObjectName(QStringLiteral("sync_backfill_button"));
    connect(backfill_, &QPushButton::clicked, this, [this] {
        if (actions_.backfillDownloads) actions_.backfillDownloads();
    });
    buttons->addWidget(syncSpinner_);
    buttons->addWidget(syncNow_);
    buttons->addWidget(backfill_);
    buttons->addStretch(1);
    run->addLayout(buttons);
    run->addWidget(textLabel(tr("Re-download every configured DOWN or BOTH table. Local pending work is protected and "
                                "reported as a conflict."),
                             CompanyTextStyle::bodyMedium));
    column->addWidget(runCard);

    auto* histories = new QHBoxLayout;
    // The mode given here is what the card compares with the running progress, so it must be the
    // mode that the card's own action starts.
    payoutCard_ = new HistoryDownloadCard(
        SyncRunMode::payoutHistory, QStringLiteral("sync_payout_history"),
        HistoryDownloadTexts{tr("Historical payouts"),
                             tr("Optional: download all historical payouts for the current branch to this device. "
                                "This only runs when you choose to download."),
                             tr("Download historical payouts"), tr("Downloading historical payouts…"),
                             tr("Historical payout download could not finish. Try again."),
                             [this](std::int64_t downloaded) {
                                 // The localisation is looked up when the sentence is made, not
                                 // when the page is built.
                                 return AppLocalizations::of(this).syncPayoutHistoryComplete(
                                     static_cast<int>(downloaded));
                             }},
        [this] {
            if (actions_.downloadPayoutHistory) actions_.downloadPayoutHistory();
        });
    ibtCard_ = new HistoryDownloadCard(
        SyncRunMode::ibtHistory, QStringLiteral("sync_ibt_history"),
        HistoryDownloadTexts{tr("Historical IBTs"),
                             tr("Optional: download all historical IBTs sent from or received by the current branch "
                                "to this device. This only runs when you choose to download."),
                             tr("Download historical IBTs"), tr("Downloading historical IBTs…"),
                             tr("Historical IBT download could not finish. Try again."),
                             [this](std::int64_t downloaded) {
                                 return AppLocalizations::of(this).syncIbtHistoryComplete(static_cast<int>(downloaded));
                             }},
        [this] {
            if (actions_.downloadIbtHistory) actions_.downloadIbtHistory();
        });
    // Equal stretch factors divide the spare width evenly between the two cards.
    histories->addWidget(payoutCard_, 1);
    histories->addWidget(ibtCard_, 1);
    column->addLayout(histories);
    // Takes up the spare height, so the cards stay together at the top of a tall window.
    column->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new CompanyScrollColumn(content, maxPageWidth);
    scroll->placeChildAtTop();
    outer->addWidget(scroll);
    // Must come last, since refresh uses the tiles, labels, buttons and both cards without testing
    // their pointers. It also hides what the initial state has no content for.
    refresh();
}

void SyncDashboardPage::setState(const SyncState& state)
{
    // Stored before refreshing, because refresh reads nothing but state_; the copy also lets a
    // language change redraw the page without a new state.
    state_ = state;
    refresh();
}

void SyncDashboardPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The texts composed in refresh are made again from the stored state once the base class has
    // handled the event.
    if (event->type() == QEvent::LanguageChange) refresh();
}

void SyncDashboardPage::refresh()
{
    const auto& snapshot = state_.snapshot;
    const CompanyTheme& theme = currentCompanyTheme();
    // A snapshot that needs attention overrides both sign and colour, whatever the connection
    // status is. The words beside the sign still come from syncStateLabel.
    statusSign_->setSign(snapshot.needsAttention() ? SyncStatusSign::error : syncStatusSign(state_),
                         snapshot.needsAttention() ? theme.scheme.error : syncStateColor(theme, state_));
    status_->setValue(syncStateLabel(state_));
    queued_->setValue(count(snapshot.queuedOperations));
    pendingRows_->setValue(count(snapshot.pendingRows));
    // Reads as "3 of 12": tables with a checkpoint against tables to download.
    checkpoints_->setValue(count(snapshot.checkpointCount) + tr(" of ") + count(snapshot.downloadTableCount));
    failed_->setValue(count(snapshot.failedCount));
    conflicts_->setValue(count(snapshot.conflictCount));

    // Both tests are needed: the optional can hold an invalid time, which would be written as an
    // empty text.
    if (snapshot.lastSuccessfulSyncAt && snapshot.lastSuccessfulSyncAt->isValid()) {
        lastSuccess_->setText(
            snapshot.lastSuccessfulSyncAt->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    } else {
        lastSuccess_->setText(tr("Not synchronized yet"));
    }
    // The run's own failure in words, else what the journal recorded of the last failed row or
    // queue entry (the ERP's answer to it, kept with the row).
    const QString error = state_.failure ? syncFailureText(AppLocalizations::of(this), *state_.failure)
                                         : QString::fromStdString(snapshot.errorMessage.value_or(std::string()));
    // With neither a run failure nor a recorded message the text is empty, and the label is hidden
    // so that it leaves no gap.
    runError_->setVisible(!error.isEmpty());
    runError_->setText(error);
    // The last result is shown independently of the error above, so earlier counts can stand
    // beside a newer failure.
    lastRun_->setVisible(state_.lastResult.has_value());
    if (state_.lastResult) {
        // Five uploads and 120 downloads read "Last run: 5 up, 120 down"; conflicts have their own
        // tile.
        lastRun_->setText(tr("Last run: ") + count(state_.lastResult->uploaded) + tr(" up, ") +
                          count(state_.lastResult->downloaded) + tr(" down"));
    }

    const bool active = state_.status == SyncConnectionStatus::syncing;
    // Without progress the mode is unknown, and an active run then counts as a normal one. A
    // payout download with its progress set leaves the text at "Synchronize now" and the spinner
    // hidden.
    const bool historyRun = active && state_.progress && isHistoryDownload(state_.progress->mode);
    const bool normalRun = active && !historyRun;
    syncNow_->setText(normalRun ? tr("Synchronizing…") : tr("Synchronize now"));
    syncSpinner_->setVisible(normalRun);
    backfill_->setText(tr("Backfill from PostgreSQL"));
    // Locked by the status alone, not by normalRun, so a history download disables these two
    // buttons as well.
    syncNow_->setEnabled(!activeOrDisabled(state_));
    backfill_->setEnabled(!activeOrDisabled(state_));

    // Each card gets the whole state to see whether it is running, but only its own outcome, so a
    // failed payout download never shows on the IBT card.
    payoutCard_->setState(state_, state_.payoutHistoryResult, state_.payoutHistoryFailure);
    ibtCard_->setState(state_, state_.ibtHistoryResult, state_.ibtHistoryFailure);
}

} // namespace valtora
