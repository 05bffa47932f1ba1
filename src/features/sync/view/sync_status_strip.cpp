/*
 * Shows the synchronisation state as one row: a sign, a label, the last run's counts and two
 * buttons. Three functions derive the label, colour and sign from a SyncState, each with its own
 * order of precedence. The strip keeps a copy of the state, and a changed state or language goes
 * through refresh(), which hands the results to the child widgets. The sign view runs its own
 * timer for the spinner. Clicks, keys and the details button meet in tap(), while the run button
 * only emits a signal, so starting a run is left to whoever is connected.
 */
#include "features/sync/view/sync_status_strip.h"

#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_elided_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace valtora {

namespace {

constexpr int boxRadius = 14;
// One turn of the spinner in 30 steps of 40 ms.
constexpr int spinSteps = 30;
// 30 steps of 40 ms make a turn of 1.2 seconds.
constexpr int spinIntervalMs = 40;

// A missing table gives an empty string, so the sentence around it is still shown, only without a
// name.
QString tableText(const std::optional<std::string>& table)
{
    return table ? QString::fromStdString(*table) : QString();
}

// The history modes are settled first, and there every phase but preparing reads as a download:
// invoiceHistory with 250 processed gives "Downloading historical invoices: 250 records
// downloaded". The normal and backfill modes fall through to the switch on the phase, where they
// differ only while downloading.
QString progressLabel(const SyncRunProgress& progress)
{
    const bool preparing = progress.phase == SyncRunPhase::preparing;
    switch (progress.mode) {
    case SyncRunMode::invoiceHistory:
        return preparing ? SyncStatusStrip::tr("Preparing historical invoice download")
                         : SyncStatusStrip::tr("Downloading historical invoices: %1 records downloaded")
                               .arg(progress.processed);
    case SyncRunMode::payoutHistory:
        return preparing ? SyncStatusStrip::tr("Preparing historical payout download")
                         : SyncStatusStrip::tr("Downloading historical payouts: %1 records downloaded")
                               .arg(progress.processed);
    case SyncRunMode::ibtHistory:
        return preparing ? SyncStatusStrip::tr("Preparing historical IBT download")
                         : SyncStatusStrip::tr("Downloading historical IBTs: %1 records downloaded")
                               .arg(progress.processed);
    case SyncRunMode::normal:
    case SyncRunMode::downloadBackfill:
        break;
    }
    switch (progress.phase) {
    case SyncRunPhase::preparing: return SyncStatusStrip::tr("Preparing synchronization");
    case SyncRunPhase::uploading:
        //: %1 is the number of commands in the batch being sent.
        return SyncStatusStrip::tr("Uploading %1 local changes").arg(progress.batchSize);
    case SyncRunPhase::downloading:
        // arg() substitutes once: a table name is never read as a placeholder.
        if (progress.mode == SyncRunMode::downloadBackfill) {
            //: %1 is the table being downloaded again; it may be empty.
            return SyncStatusStrip::tr("Backfilling %1").arg(tableText(progress.tableName));
        }
        //: %1 is the table being downloaded; it may be empty.
        return SyncStatusStrip::tr("Downloading %1").arg(tableText(progress.tableName));
    }
    // Reached only by a phase that no case names. Without a default label the compiler can warn
    // when an enumerator is added and not handled.
    return SyncStatusStrip::tr("Synchronizing");
}

// Conflicts count as movement: a run with 0 up, 0 down and 1 conflict did not move nothing, so the
// label does not call it idle.
bool movedNothing(const SyncRunResult& result)
{
    return result.uploaded == 0 && result.downloaded == 0 && result.conflicts == 0;
}

// ---- signs, drawn on a 24 x 24 grid ----

QPen strokePen(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock. Step 0
// starts at 90 * 16 = 1440, the top, and each step takes off 5760 / 30 = 192, or 12 degrees, which
// turns the arc clockwise. spinSteps should divide 5760 evenly, or the arc jumps when the step
// wraps to 0.
void paintSpinner(QPainter& painter, const QColor& colour, int step)
{
    const QRectF ring(4, 4, 16, 16);
    QColor track = colour;
    track.setAlphaF(0.22);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(strokePen(track, 2.4));
    painter.drawEllipse(ring);
    painter.setPen(strokePen(colour, 2.4));
    const int start = 90 * 16 - step * (360 * 16 / spinSteps);
    painter.drawArc(ring, start, -110 * 16);
}

// A right-pointing chevron in one colour, drawn for the device pixel ratios in use.
QIcon chevronIcon(const QColor& colour)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(QSize(16, 16) * scale);
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is changed and copied into the
            // icon.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            // Maps the 24-unit grid onto the real pixels: at scale 2 the factor is 32 / 24, so 24
            // units fill the 32 pixels.
            painter.scale(scale * 16.0 / 24.0, scale * 16.0 / 24.0);
            painter.setPen(strokePen(colour, 2.4));
            const QPointF chevron[] = {{9, 5.5}, {15.5, 12}, {9, 18.5}};
            painter.drawPolyline(chevron, 3);
        }
        // Set after painting, because a painter opened on a pixmap with ratio 2 would apply that
        // ratio on top of the scale above.
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

// The order matters: a run's progress comes first, then the two special readings of online, then
// the plain status. Attention changes the words only while online; offline and failed keep their
// own. Idle needs a last result that moved nothing and nothing waiting, so an empty last run with
// 3 pending rows still reads "Online".
QString syncStateLabel(const SyncState& state)
{
    if (state.status == SyncConnectionStatus::syncing && state.progress) return progressLabel(*state.progress);
    if (state.status == SyncConnectionStatus::online) {
        if (state.snapshot.needsAttention())
            return SyncStatusStrip::tr("Online — synchronization needs attention");
        if (state.lastResult && movedNothing(*state.lastResult) && state.snapshot.queuedOperations == 0 &&
            state.snapshot.pendingRows == 0)
            return SyncStatusStrip::tr("Idle — nothing to synchronize");
    }
    switch (state.status) {
    case SyncConnectionStatus::disabled: return SyncStatusStrip::tr("Not configured");
    case SyncConnectionStatus::idle: return SyncStatusStrip::tr("Ready");
    case SyncConnectionStatus::syncing: return SyncStatusStrip::tr("Synchronizing");
    case SyncConnectionStatus::online: return SyncStatusStrip::tr("Online");
    case SyncConnectionStatus::offline: return SyncStatusStrip::tr("Offline");
    case SyncConnectionStatus::failed: return SyncStatusStrip::tr("Failed");
    }
    return SyncStatusStrip::tr("Synchronizing");
}

// Attention is tested before the status here, while syncStatusSign() tests syncing first. A run
// started while something needs attention therefore shows a turning spinner in the error colour.
QColor syncStateColor(const CompanyTheme& theme, const SyncState& state)
{
    if (state.snapshot.needsAttention()) return theme.scheme.error;
    switch (state.status) {
    case SyncConnectionStatus::online: return theme.tokens.success;
    case SyncConnectionStatus::syncing: return theme.tokens.bronze;
    case SyncConnectionStatus::offline:
    case SyncConnectionStatus::failed: return theme.scheme.error;
    case SyncConnectionStatus::disabled:
    case SyncConnectionStatus::idle: return theme.tokens.mutedText;
    }
    return theme.tokens.mutedText;
}

// Syncing wins over attention so that a run is seen to be moving. After that, attention hides the
// cloud signs, even the ticked one of an online state.
SyncStatusSign syncStatusSign(const SyncState& state)
{
    if (state.status == SyncConnectionStatus::syncing) return SyncStatusSign::spinner;
    if (state.snapshot.needsAttention()) return SyncStatusSign::error;
    switch (state.status) {
    case SyncConnectionStatus::disabled:
    case SyncConnectionStatus::offline: return SyncStatusSign::crossedCloud;
    case SyncConnectionStatus::idle: return SyncStatusSign::queuedCloud;
    case SyncConnectionStatus::online: return SyncStatusSign::tickedCloud;
    case SyncConnectionStatus::failed:
    case SyncConnectionStatus::syncing: break;
    }
    return SyncStatusSign::error;
}

// ---- SyncStatusSignView ----

SyncStatusSignView::SyncStatusSignView(QWidget* parent) : QWidget(parent), spin_(new QTimer(this))
{
    setObjectName(QStringLiteral("sync_status_sign"));
    setFixedSize(size, size);
    // Lets a press on the sign reach the widget beneath, so that it counts as a press on the
    // strip.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    spin_->setInterval(spinIntervalMs);
    connect(spin_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % spinSteps;
        update();
    });
}

// A change of colour alone keeps the spinner turning from its current step; an unchanged sign and
// colour cause no repaint.
void SyncStatusSignView::setSign(SyncStatusSign sign, const QColor& color)
{
    if (sign == sign_ && color == color_) return;
    sign_ = sign;
    color_ = color;
    updateTimer();
    update();
}

bool SyncStatusSignView::isSpinning() const
{
    return spin_->isActive();
}

// The timer runs only for a spinner on a visible widget. A sign set while hidden starts nothing
// yet, and showEvent() calls this again to catch up. Stopping resets the step, so the next spinner
// begins at the top.
void SyncStatusSignView::updateTimer()
{
    if (sign_ == SyncStatusSign::spinner && isVisible()) {
        // Calling start() on a running timer would restart its interval and delay the next step.
        if (!spin_->isActive()) spin_->start();
    } else {
        spin_->stop();
        step_ = 0;
    }
}

void SyncStatusSignView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void SyncStatusSignView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void SyncStatusSignView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto paintSign = [&](Glyph glyph) { paintGlyph(painter, QRectF(rect()), glyph, color_); };
    switch (sign_) {
    case SyncStatusSign::spinner:
        // Only the spinner is drawn in grid units; the glyphs are given the widget's own rectangle
        // and need the painter unscaled.
        painter.scale(width() / 24.0, height() / 24.0);
        paintSpinner(painter, color_, step_);
        break;
    case SyncStatusSign::error: paintSign(Glyph::errorFilled); break;
    case SyncStatusSign::crossedCloud: paintSign(Glyph::cloudCrossed); break;
    case SyncStatusSign::queuedCloud: paintSign(Glyph::cloudQueued); break;
    case SyncStatusSign::tickedCloud: paintSign(Glyph::cloudDone); break;
    }
}

// ---- SyncStatusStrip ----

SyncStatusStrip::SyncStatusStrip(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      onTap_(std::move(onTap)),
      sign_(new SyncStatusSignView(this)),
      texts_(new QWidget(this)),
      label_(new CompanyElidedLabel(QString(), texts_)),
      lastRun_(new QLabel(texts_)),
      runNow_(new QToolButton(this)),
      details_(new QToolButton(this))
{
    const CompanyTheme& theme = currentCompanyTheme();
    setObjectName(QStringLiteral("sync_status_strip"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab and not by a click, so clicking the strip does not leave the focus ring
    // on it.
    setFocusPolicy(Qt::TabFocus);

    texts_->setObjectName(QStringLiteral("sync_status_texts"));
    // Lets eventFilter() see the resizes of the text area, whose width decides whether the counts
    // are shown.
    texts_->installEventFilter(this);
    label_->setObjectName(QStringLiteral("sync_status_label"));
    applyTextStyle(label_, CompanyTextStyle::labelLarge, theme.ink);
    lastRun_->setObjectName(QStringLiteral("sync_status_last_run"));
    QFont small = theme.font(CompanyTextStyle::bodyMedium);
    small.setPixelSize(12);
    applyTextStyle(lastRun_, CompanyTextStyle::bodyMedium, theme.tokens.mutedText);
    lastRun_->setFont(small);
    // Whole or not at all: the counts are left out below the minimum width, never cut.
    lastRun_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // An explicit hide keeps the layout and the parent's show from bringing the label up; from
    // here on refreshLastRun() decides.
    lastRun_->hide();
    auto* texts = new QHBoxLayout(texts_);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(14);
    texts->addWidget(label_, 1, Qt::AlignVCenter);
    texts->addWidget(lastRun_, 0, Qt::AlignVCenter);

    runNow_->setObjectName(QStringLiteral("sync_status_run_now"));
    runNow_->setIcon(glyphIcon(Glyph::refresh, theme.ink));
    runNow_->setIconSize(QSize(18, 18));
    runNow_->setCursor(Qt::PointingHandCursor);
    setButtonVariant(runNow_, CompanyButtonVariant::icon);
    connect(runNow_, &QToolButton::clicked, this, &SyncStatusStrip::runNowRequested);

    details_->setObjectName(QStringLiteral("sync_status_open_details"));
    details_->setIcon(chevronIcon(theme.tokens.mutedText));
    details_->setIconSize(QSize(16, 16));
    details_->setCursor(Qt::PointingHandCursor);
    details_->setAutoRaise(true);
    details_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 4px; }"));
    connect(details_, &QToolButton::clicked, this, &SyncStatusStrip::tap);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 7, 8, 7);
    row->setSpacing(12);
    row->addWidget(sign_, 0, Qt::AlignVCenter);
    row->addWidget(texts_, 1);
    row->addWidget(runNow_, 0, Qt::AlignVCenter);
    row->addWidget(details_, 0, Qt::AlignVCenter);

    // Needed for the first texts and sign: setState() returns early on a state equal to the
    // initial one and would leave the strip blank.
    refresh();
}

int SyncStatusStrip::textWidth() const
{
    return texts_->width();
}

void SyncStatusStrip::setState(const SyncState& state)
{
    if (state == state_) return;
    state_ = state;
    refresh();
}

void SyncStatusStrip::refresh()
{
    const QColor colour = syncStateColor(currentCompanyTheme(), state_);
    sign_->setSign(syncStatusSign(state_), colour);
    label_->setText(syncStateLabel(state_));
    // Keeps the full sentence within reach when the label is too narrow for it.
    label_->setToolTip(label_->text());
    const bool canRun =
        state_.status != SyncConnectionStatus::syncing && state_.status != SyncConnectionStatus::disabled;
    runNow_->setEnabled(canRun);
    runNow_->setToolTip(tr("Run synchronization now"));
    details_->setToolTip(tr("Open synchronization details"));
    refreshLastRun();
}

void SyncStatusStrip::refreshLastRun()
{
    if (state_.lastResult) {
        //: The last run's counts: %1 commands uploaded, %2 rows downloaded.
        lastRun_->setText(tr("Last run: %1 up, %2 down").arg(state_.lastResult->uploaded).arg(state_.lastResult->downloaded));
    } else {
        lastRun_->clear();
    }
    // Compares the width of the whole text area. The label's own width would grow as soon as the
    // counts went, and could bring them straight back.
    const bool show = state_.lastResult.has_value() && texts_->width() >= lastRunMinimumTextWidth;
    // isVisibleTo() answers for the label within its parent, even while the strip itself is not on
    // screen; isVisible() would be false then and the comparison would mislead.
    if (show == lastRun_->isVisibleTo(texts_)) return;
    lastRun_->setVisible(show);
    // Lay the texts out now rather than at the next turn of the event loop, so that the label is
    // never drawn, or measured, with the space the counts had.
    texts_->layout()->activate();
}

// An empty callback is skipped, as calling it would throw. The callback runs before the signal and
// must leave the strip alive for it.
void SyncStatusStrip::tap()
{
    if (onTap_) onTap_();
    emit tapped();
}

bool SyncStatusStrip::eventFilter(QObject* watched, QEvent* event)
{
    // The texts' own width decides, once the row has given it out.
    if (watched == texts_ && event->type() == QEvent::Resize) refreshLastRun();
    return QWidget::eventFilter(watched, event);
}

void SyncStatusStrip::paintEvent(QPaintEvent* /*event*/)
{
    const CompanyTheme& theme = currentCompanyTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.tokens.surface;
    fill.setAlphaF(0.62);
    painter.setBrush(fill);
    painter.setPen(QPen(theme.tokens.outline, 1));
    // Half a pixel of inset puts the 1-pixel outline on whole pixels. The focus ring is 2 wide and
    // needs an inset of 1 to stay inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), boxRadius, boxRadius);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(theme.tokens.gold, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), boxRadius, boxRadius);
    }
}

// Calls refresh() directly, since the state has not changed and setState() would ignore it.
void SyncStatusStrip::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

void SyncStatusStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    // Accepting the press makes Qt send the matching release here, even when the pointer has left
    // the strip by then.
    event->accept();
}

void SyncStatusStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool wasPressed = pressed_;
    // Cleared before tap() runs, so each press gives at most one tap, and a release without a
    // press of its own gives none.
    pressed_ = false;
    event->accept();
    // A press that leaves the strip before it is released is no tap.
    if (wasPressed && rect().contains(event->position().toPoint())) tap();
}

void SyncStatusStrip::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: tap(); break;
    // Other keys go to the base class, which leaves them unaccepted so that a parent can handle
    // them.
    default: QWidget::keyPressEvent(event);
    }
}

} // namespace valtora
