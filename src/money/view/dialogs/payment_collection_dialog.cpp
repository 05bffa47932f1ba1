/*
 * Shows the state of a payment and passes the cashier's actions back through callbacks. The dialog
 * holds no tenders of its own: parameters_ is the single state, setParameters() replaces it whole,
 * and render() rebuilds the amounts, the tender rows and the buttons from it. Adding runs through
 * PaymentCaptureButton, removing and completing through onRemove and onComplete, and a changed
 * tender shows once new parameters arrive. A one-second timer refreshes the card terminal's
 * countdown in between. After a render on screen the focus goes to the next useful button.
 */
#include "money/view/dialogs/payment_collection_dialog.h"

#include "ui/focus/page_focus.h"

#include "money/view/dialogs/amount_metric.h"
#include "money/view/dialogs/amount_texts.h"
#include "money/view/dialogs/payment_capture_button.h"
#include "ui/dialogs/confirmation_question.h"
#include "ui/focus/page_focus.h"
#include "ui/glyphs/glyph.h"
#include "ui/glyphs/glyph_view.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/message_panel.h"
#include "ui/widgets/plain_label.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace valtora {

namespace {

// Three tiles of 190 take 570 and fit; a fourth would need 760, hence the second row.
constexpr int dialogWidth = 720;

QString captureModeText(PaymentCardCaptureMode mode)
{
    return mode == PaymentCardCaptureMode::terminal ? PaymentCollectionDialog::tr("Use card terminal")
                                                    : PaymentCollectionDialog::tr("Manual entry");
}

} // namespace

// Builds the fixed controls once; amounts, rows and enabled states are left to the render() at the
// end.
PaymentCollectionDialog::PaymentCollectionDialog(PaymentCollectionParameters parameters, QWidget* parent)
    : SaleDialog(tr("Complete payment"), parent), parameters_(std::move(parameters))
{
    setObjectName(QStringLiteral("payment_collection_dialog"));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);

    auto* heading = new QHBoxLayout;
    heading->addWidget(new GlyphView(Glyph::pointOfSaleOutlined, 28, currentCompanyTheme().tokens.bronze));
    auto* intro = new QLabel(tr("Add one or more tenders, then complete the sale when the balance is settled."));
    intro->setWordWrap(true);
    applyTextStyle(intro, CompanyTextStyle::bodyLarge);
    heading->addWidget(intro, 1);
    column->addLayout(heading);

    auto* metricsPanel = new QFrame;
    metricsPanel->setObjectName(QStringLiteral("payment_amounts"));
    metricsPanel->setFrameShape(QFrame::StyledPanel);
    // Three tiles a row, so that the change wraps below on the dialog's width.
    auto* metrics = new QGridLayout(metricsPanel);
    // The order matters: render() fills these tiles by position, 0 the total, 1 the tendered
    // amount, 2 the amount due.
    const QList<std::tuple<QString, QString, bool>> tiles{
        {QStringLiteral("payment_total"), tr("Sale total"), false},
        {QStringLiteral("payment_tendered"), tr("Tendered"), false},
        {QStringLiteral("payment_due"), tr("Amount due"), true}};
    for (const auto& [key, label, emphasised] : tiles) {
        auto* metric = new AmountMetric(label, QString(), emphasised);
        metric->setObjectName(key);
        // The list's size before the append is the tile's column, so the three land in columns 0,
        // 1 and 2.
        metrics->addWidget(metric, 0, int(metrics_.size()));
        metrics_.append(metric);
    }
    changeMetric_ = new AmountMetric(tr("Change"), QString(), true);
    changeMetric_->setObjectName(QStringLiteral("payment_change"));
    // Under the amount due. The empty column 3 takes the spare width, which keeps the tiles
    // together on the left.
    metrics->addWidget(changeMetric_, 1, 2);
    metrics->setColumnStretch(3, 1);
    column->addWidget(metricsPanel);

    auto* paymentsRow = new QHBoxLayout;
    auto* paymentsTitle = new QLabel(tr("Payments"));
    applyTextStyle(paymentsTitle, CompanyTextStyle::titleMedium);
    paymentsRow->addWidget(paymentsTitle, 1);
    // With no methods the button is disabled until render() passes the real parameters.
    addButton_ = new PaymentCaptureButton(PaymentCaptureButtonParameters{});
    paymentsRow->addWidget(addButton_);
    column->addLayout(paymentsRow);

    noTenders_ = new QLabel(tr("No payments captured yet."));
    noTenders_->setObjectName(QStringLiteral("payment_no_tenders"));
    applyTextStyle(noTenders_, CompanyTextStyle::bodyMedium);
    column->addWidget(noTenders_);
    auto* tenderHost = new QWidget;
    tenderList_ = new QVBoxLayout(tenderHost);
    tenderList_->setContentsMargins(0, 0, 0, 0);
    tenderList_->setSpacing(6);
    column->addWidget(tenderHost);

    busy_ = new QProgressBar;
    busy_->setObjectName(QStringLiteral("payment_busy"));
    // An empty range makes the bar show activity without a percentage.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setMaximumHeight(4);
    column->addWidget(busy_);

    // While the card terminal has the card: what the till waits for, how long it still waits and a
    // way to stop waiting.
    cardWait_ = new QWidget;
    cardWait_->setObjectName(QStringLiteral("payment_card_wait"));
    auto* waitColumn = new QVBoxLayout(cardWait_);
    waitColumn->setContentsMargins(0, 0, 0, 0);
    waitColumn->setSpacing(6);
    cardWaitText_ = plainLabel(QString(), CompanyTextStyle::bodyLarge, LabelWrap::words);
    cardWaitText_->setObjectName(QStringLiteral("payment_card_wait_text"));
    waitColumn->addWidget(cardWaitText_);
    cardWaitLeft_ = plainLabel(QString(), CompanyTextStyle::titleMedium, LabelWrap::words);
    cardWaitLeft_->setObjectName(QStringLiteral("payment_card_wait_left"));
    waitColumn->addWidget(cardWaitLeft_);
    auto* stopRow = new QHBoxLayout;
    stopCardWait_ = new QPushButton(tr("Stop waiting"));
    stopCardWait_->setObjectName(QStringLiteral("payment_card_wait_stop"));
    // A scanner's Enter must not give up on a card the customer is paying with.
    stopCardWait_->setAutoDefault(false);
    setButtonVariant(stopCardWait_, CompanyButtonVariant::outlined);
    stopRow->addWidget(stopCardWait_);
    stopRow->addStretch(1);
    waitColumn->addLayout(stopRow);
    cardWait_->hide();
    column->addWidget(cardWait_);
    cardWaitTick_ = new QTimer(this);
    // Runs only while there is a card wait; renderCardWait() starts and stops it.
    cardWaitTick_->setInterval(1000);
    connect(cardWaitTick_, &QTimer::timeout, this, &PaymentCollectionDialog::renderCardWait);
    connect(stopCardWait_, &QPushButton::clicked, this, [this] {
        // The wait may have ended since the button was drawn, so it is tested again at the press.
        if (parameters_.cardWait && parameters_.onStopCardWait) parameters_.onStopCardWait();
    });
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Nothing scrolls sideways, so the content has to fit the width; long texts wrap for that
    // reason.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // On a small screen the tender the keyboard reaches scrolls into sight.
    followFocus(scroll);
    body()->addWidget(scroll, 1);

    message_ = new MessagePanel(QString(), true);
    message_->setObjectName(QStringLiteral("payment_message"));
    message_->hide();
    // Read whole at any screen size: a held card's message says what to do next.
    keepInSight(message_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = new QPushButton(tr("Cancel"));
    cancel_->setObjectName(QStringLiteral("payment_collection_cancel"));
    cancel_->setAutoDefault(false);
    complete_ = new QPushButton;
    complete_->setObjectName(QStringLiteral("payment_complete_sale"));
    complete_->setIcon(glyphIcon(Glyph::receiptLongOutlined, currentCompanyTheme().ink));
    complete_->setDefault(true);
    setButtonVariant(complete_, CompanyButtonVariant::filled);
    actions->addWidget(cancel_);
    actions->addWidget(complete_);
    body()->addLayout(actions);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // While the capture dialog is open the button is disabled, and Qt moves the dialog's focus on to
    // the next control; once it is free again the focus goes back to the next step, so a tender taken
    // by Enter is followed by the next one (or the completion) by Enter as well.
    connect(addButton_, &PaymentCaptureButton::freed, this, [this] {
        if (isVisible()) focusNextStep();
    });
    connect(complete_, &QPushButton::clicked, this, [this] {
        if (mayComplete() && parameters_.onComplete) parameters_.onComplete();
    });
    resize(dialogWidth, 640);
    render();
}

PaymentCollectionDialog::~PaymentCollectionDialog() = default;

// Takes the whole new state; an open capture dialog keeps the parameters it started with.
void PaymentCollectionDialog::setParameters(PaymentCollectionParameters parameters)
{
    parameters_ = std::move(parameters);
    render();
}

// Four conditions hold together: at least one tender, nothing due unless a balance is allowed,
// something still due for a partial payment, and no posting under way. With a due of 40,
// completion needs allowBalanceOnComplete; with a due of 0, partialOnly rules it out. A partial
// payment therefore needs both flags.
bool PaymentCollectionDialog::mayComplete() const
{
    const PaymentCollectionParameters& p = parameters_;
    return !p.tenders.isEmpty() && (p.allowBalanceOnComplete || p.due.signum() <= 0) &&
           (!p.partialOnly || p.due.signum() > 0) && !p.isPosting;
}

// The Cancel button in render() follows the same condition; change both together.
bool PaymentCollectionDialog::mayDismiss() const
{
    return parameters_.canCancel && !parameters_.isPosting;
}

// Can run at any moment while the dialog is open, since each setParameters() ends here. The tender
// rows are thrown away and built anew instead of being compared with the old ones.
void PaymentCollectionDialog::render()
{
    const PaymentCollectionParameters& p = parameters_;
    metrics_[0]->setAmount(saleDialogMoney(p.total));
    metrics_[1]->setAmount(saleDialogMoney(p.tendered));
    metrics_[2]->setAmount(saleDialogMoney(p.due));
    changeMetric_->setAmount(saleDialogMoney(p.change));
    // Hidden, not shown as zero, when no change is owed.
    changeMetric_->setVisible(p.change.signum() > 0);

    // The values follow the order of the struct's fields; two neighbouring flags swapped would
    // still compile. isPosting arrives as isBusy and blocks new tenders.
    addButton_->setParameters(PaymentCaptureButtonParameters{p.isPosting, p.methods, p.due, p.terminalAvailable,
                                                             p.allowCashChange, p.partialOnly, tr("Add payment"),
                                                             p.onAdd, p.onValidateCreditNote});

    while (QLayoutItem* item = tenderList_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor ink = currentCompanyTheme().ink;
    // The position i names the row's widgets and is what the remove button sends to canRemove and
    // onRemove.
    for (int i = 0; i < p.tenders.size(); ++i) {
        const PaymentTenderView& tender = p.tenders[i];
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("payment_tender_%1").arg(i));
        row->setFrameShape(QFrame::StyledPanel);
        auto* line = new QHBoxLayout(row);
        line->addWidget(new GlyphView(tender.isCard ? Glyph::creditCardOutlined : Glyph::paymentsOutlined, 24,
                                      currentCompanyTheme().tokens.bronze));
        auto* texts = new QVBoxLayout;
        // The pay type's name comes from the catalogue and the reference from the cashier or the card
        // terminal: shown as they are.
        QLabel* label = plainLabel(tender.label, CompanyTextStyle::titleMedium);
        texts->addWidget(label);
        // A manual card gives "Manual entry • 1234"; cash without a reference gives an empty list
        // and no second line.
        QStringList subtitle;
        if (tender.isCard && tender.captureMode) subtitle << captureModeText(*tender.captureMode);
        if (!tender.reference.isEmpty()) subtitle << tender.reference;
        if (!subtitle.isEmpty()) {
            // A card terminal's evidence is a long run of numbers: it wraps, rather than widening the
            // row past the dialog and pushing the amount and the remove button out of sight.
            QLabel* sub =
                plainLabel(subtitle.join(QStringLiteral(" • ")), CompanyTextStyle::bodyMedium, LabelWrap::words);
            sub->setObjectName(QStringLiteral("payment_tender_subtitle"));
            texts->addWidget(sub);
        }
        if (tender.payTypeWithdrawn) {
            auto* withdrawn = new QLabel(tr("This pay type is no longer offered: remove the payment to refund it."));
            withdrawn->setObjectName(QStringLiteral("payment_tender_withdrawn"));
            withdrawn->setWordWrap(true);
            applyTextStyle(withdrawn, CompanyTextStyle::labelSmall);
            texts->addWidget(withdrawn);
        }
        line->addLayout(texts, 1);
        auto* amount = new QLabel(saleDialogMoney(tender.amount));
        amount->setObjectName(QStringLiteral("payment_tender_amount"));
        applyTextStyle(amount, CompanyTextStyle::titleMedium);
        line->addWidget(amount);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("payment_remove_%1").arg(i));
        remove->setToolTip(tr("Remove line"));
        remove->setAccessibleName(tr("Remove line"));
        remove->setIcon(glyphIcon(Glyph::deleteOutlined, ink));
        remove->setIconSize(QSize(22, 22));
        setButtonVariant(remove, CompanyButtonVariant::icon);
        // Without a canRemove callback each tender may be removed, except while posting.
        remove->setEnabled(!p.isPosting && (!p.canRemove || p.canRemove(i)));
        // The row was drawn from earlier answers, so the press asks again. Only a card taken on
        // the terminal needs the refund question; cash and manual cards go straight to onRemove,
        // and so does a terminal card when confirmCardRefund is empty.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            if (parameters_.isPosting || (parameters_.canRemove && !parameters_.canRemove(i))) return;
            if (i >= parameters_.tenders.size()) return;
            // A copy, because the list it comes from may be replaced while the question is open;
            // it is also what the later comparison uses.
            const PaymentTenderView tender = parameters_.tenders[i];
            const bool refundsTheCard = tender.isCard && tender.captureMode == PaymentCardCaptureMode::terminal;
            if (refundsTheCard && parameters_.confirmCardRefund) {
                // The dialog may be destroyed during the question, so self is tested before a
                // member is read again.
                QPointer<PaymentCollectionDialog> self(this);
                if (!parameters_.confirmCardRefund(this, tender) || !self) return;
                // The tenders may have changed while the question was open.
                if (i >= parameters_.tenders.size() || !(parameters_.tenders[i] == tender)) return;
            }
            // The row stays until the owner answers with new parameters.
            if (parameters_.onRemove) parameters_.onRemove(i);
        });
        line->addWidget(remove);
        tenderList_->addWidget(row);
    }
    noTenders_->setVisible(p.tenders.isEmpty());
    busy_->setVisible(p.isPosting);
    renderCardWait();
    message_->setText(p.message);
    message_->setVisible(!p.message.isEmpty());
    cancel_->setEnabled(p.canCancel && !p.isPosting);
    complete_->setText(p.completeLabel.value_or(tr("Complete sale")));
    complete_->setEnabled(mayComplete());
    // Before the first show, showEvent() sets the focus instead.
    if (isVisible()) {
        enforceTouchTargets();
        focusNextStep();
    }
}

// Called by render() for a new state and by the timer for the countdown alone, so it touches only
// the wait panel.
void PaymentCollectionDialog::renderCardWait()
{
    const std::optional<CardTerminalWait>& wait = parameters_.cardWait;
    cardWait_->setVisible(wait.has_value());
    // The end of the wait stops the timer, which would otherwise fire each second for nothing.
    if (!wait) {
        cardWaitTick_->stop();
        return;
    }
    const QString amount = saleDialogMoney(wait->amount);
    cardWaitText_->setText(
        wait->kind == CardOperationKind::purchase
            ? tr("Waiting for the card terminal to answer the card payment of %1. The customer follows the card "
                 "terminal's prompts.")
                  .arg(amount)
            : tr("Waiting for the card terminal to answer the card refund of %1.").arg(amount));
    // A deadline already passed counts as 0, which durationInWords() words as one second.
    const auto left = std::chrono::milliseconds(std::max<qint64>(wait->deadline.remainingTime(), 0));
    cardWaitLeft_->setText(tr("The till waits up to %1 more.").arg(durationInWords(left)));
    // Without a callback the button stays visible but cannot be pressed.
    stopCardWait_->setEnabled(static_cast<bool>(parameters_.onStopCardWait));
    // A running timer is left alone: start() would restart its interval.
    if (!cardWaitTick_->isActive()) cardWaitTick_->start();
}

// Splits the rounded-up seconds into minutes and seconds and leaves out a part that is zero. 90000
// ms gives "1 minute and 30 seconds", 59001 ms rounds up to 60 and gives "1 minute", and 0 gives
// "1 second".
QString PaymentCollectionDialog::durationInWords(std::chrono::milliseconds left)
{
    // Rounded up, and never "0 seconds" while the till still waits.
    const qint64 total = std::max<qint64>(1, (left.count() + 999) / 1000);
    const qint64 minutes = total / 60;
    const qint64 seconds = total % 60;
    const QString minutesText = minutes == 1 ? tr("1 minute") : tr("%1 minutes").arg(minutes);
    const QString secondsText = seconds == 1 ? tr("1 second") : tr("%1 seconds").arg(seconds);
    if (minutes == 0) return secondsText;
    if (seconds == 0) return minutesText;
    return tr("%1 and %2").arg(minutesText, secondsText);
}

// Asks only; the refund itself is left to the caller. It takes the same arguments as
// confirmCardRefund, which the remove button calls before onRemove.
bool PaymentCollectionDialog::askToRefundCard(QWidget* parent, const PaymentTenderView& tender)
{
    return askForConfirmation(
        parent, ConfirmationQuestion{QStringLiteral("payment_refund_confirm"), tr("Refund the card?"),
                                     tr("Removing this payment refunds %1 to the card on the card terminal.")
                                         .arg(saleDialogMoney(tender.amount)),
                                     tr("Refund")});
}

void PaymentCollectionDialog::showEvent(QShowEvent* event)
{
    SaleDialog::showEvent(event);
    // render() leaves the focus alone while the dialog is hidden, so the first focus is set here.
    focusNextStep();
}

void PaymentCollectionDialog::focusNextStep()
{
    // The focus waits where the cashier's next Enter belongs: on completing once the tenders allow
    // it, else on adding a tender. Left to Qt, it fell to Cancel when the focused row was rebuilt,
    // and Enter closed the dialog instead of completing the sale.
    QPushButton* next = complete_->isEnabled() ? complete_ : addButton_->isEnabled() ? addButton_ : nullptr;
    // While posting both buttons are disabled, and no focus is set here.
    if (next) next->setFocus(Qt::OtherFocusReason);
}

} // namespace valtora
