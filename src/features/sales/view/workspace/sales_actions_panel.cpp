/*
 * Shows the sale's total and the buttons that act on it, and reports clicks as signals without
 * changing the sale itself. The constructor creates every widget once; render() then only adjusts
 * texts, visibility and enabling from the state it is given, so it has to run for each new state.
 * SalesWorkspace does both ends of this: it calls render() and connects the signals to its
 * actions. The one thing remembered between renders is the colour of the icon on the main button.
 */
#include "features/sales/view/workspace/sales_actions_panel.h"

#include "features/sales/view/sale_screen_values.h"
#include "features/sales/view/workspace/sales_workspace_controls.h"
#include "ui/widgets/company_progress_indicator.h"
#include "ui/widgets/status_notice.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace valtora {

// Lays the panel out from top to bottom: total, salesperson, card notices, main button, then the
// scrolling remainder. Texts that depend on the sale, including the main button's label, stay
// empty until the first render().
SalesActionsPanel::SalesActionsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sales_actions_panel"));
    auto* layout = salesFlushLayout<QVBoxLayout>(this, 8);
    // The total on one line with its caption.
    auto* totalRow = new QHBoxLayout;
    totalRow->setSpacing(12);
    QLabel* caption = salesTextLabel(SalesWorkspaceTexts::tr("Sale total"), CompanyTextStyle::labelSmall);
    caption->setWordWrap(false);
    totalRow->addWidget(caption, 1, Qt::AlignVCenter);
    total_ = salesTextLabel(QString(), CompanyTextStyle::headlineSmall, QStringLiteral("sales_total"));
    total_->setWordWrap(false);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalRow->addWidget(total_);
    layout->addLayout(totalRow);
    salesperson_ = salesTextLabel(QString(), CompanyTextStyle::bodyMedium, QStringLiteral("sales_salesperson"));
    layout->addWidget(salesperson_);
    withdrawnCard_ =
        new StatusNotice(SalesWorkspaceTexts::tr("A card payment on this sale has a pay type that is no longer offered. "
                                                 "Open the payments and remove it: it is refunded on the card terminal."),
                         StatusNoticeKind::warning);
    withdrawnCard_->setObjectName(QStringLiteral("sales_withdrawn_card_payment"));
    withdrawnCard_->hide();
    layout->addWidget(withdrawnCard_);
    // Starts without a text because its wording depends on the operation and its amount, unlike
    // the fixed notice above.
    unaccountedCard_ = new StatusNotice(QString(), StatusNoticeKind::warning);
    unaccountedCard_->setObjectName(QStringLiteral("sales_unaccounted_card"));
    unaccountedCard_->hide();
    layout->addWidget(unaccountedCard_);
    cardCarriedOut_ = salesActionButton(SalesWorkspaceTexts::tr("Terminal carried it out"),
                                        QStringLiteral("sales_card_carried_out"), CompanyButtonVariant::outlined);
    cardNotCarriedOut_ = salesActionButton(SalesWorkspaceTexts::tr("Terminal did not carry it out"),
                                           QStringLiteral("sales_card_not_carried_out"), CompanyButtonVariant::outlined);
    // These sit with the notice they answer, outside the scrolling part, so they cannot be
    // scrolled out of sight. render() shows them only while an answer is awaited.
    for (QPushButton* button : {cardCarriedOut_, cardNotCarriedOut_}) {
        button->hide();
        layout->addWidget(button);
    }

    auto* completeRow = new QHBoxLayout;
    complete_ = salesActionButton(QString(), QStringLiteral("sales_open_payments"), CompanyButtonVariant::filled);
    completeProgress_ = new CompanyProgressIndicator(20);
    completeProgress_->setObjectName(QStringLiteral("sales_posting_progress"));
    completeProgress_->hide();
    completeRow->addWidget(completeProgress_);
    // The stretch lets the button fill the row and give up some width when the progress indicator
    // appears beside it.
    completeRow->addWidget(complete_, 1);
    layout->addLayout(completeRow);
    layby_ = salesActionButton(SalesWorkspaceTexts::tr("Create lay-by"), QStringLiteral("sales_create_layby"),
                               CompanyButtonVariant::outlined);
    discountSale_ = salesActionButton(SalesWorkspaceTexts::tr("Discount whole sale"),
                                      QStringLiteral("sales_discount_sale"), CompanyButtonVariant::outlined);
    quotation_ = salesActionButton(SalesWorkspaceTexts::tr("Create quotation"),
                                   QStringLiteral("sales_create_quotation"), CompanyButtonVariant::outlined);
    clear_ = salesActionButton(SalesWorkspaceTexts::tr("Clear sale"), QStringLiteral("sales_clear_sale"),
                               CompanyButtonVariant::outlined);
    // The less frequent actions under "Complete sale" scroll inside the panel on a low screen, so
    // that the total and "Complete sale" always show and the cart beside them keeps its room.
    auto* more = new QWidget;
    more->setAutoFillBackground(false);
    auto* moreLayout = salesFlushLayout<QVBoxLayout>(more, 8);
    for (QPushButton* button : {layby_, discountSale_, quotation_, clear_})
        moreLayout->addWidget(button);
    // Takes up spare height below the buttons, so they stay together at the top when the panel is
    // tall.
    moreLayout->addStretch(1);
    scroll_ = new SalesInnerScroll(QStringLiteral("sales_actions_scroll"));
    scroll_->setYielding(true);
    scroll_->setKeepsContentWidth(true);
    // It asks for no height of its own: on the lowest screens the total and "Complete sale" keep
    // theirs, and these take what is left.
    scroll_->setMinimumHeight(1);
    scroll_->setWidget(more);
    // Repeated on purpose: QScrollArea::setWidget() turns the automatic background fill on, which
    // would undo the earlier call and paint over the panel's background.
    more->setAutoFillBackground(false);
    // The only stretched entry in the panel's layout, so the height left by the total and the main
    // button goes here.
    layout->addWidget(scroll_, 1);

    connect(complete_, &QPushButton::clicked, this, &SalesActionsPanel::completeRequested);
    connect(layby_, &QPushButton::clicked, this, &SalesActionsPanel::laybyRequested);
    connect(discountSale_, &QPushButton::clicked, this, &SalesActionsPanel::saleDiscountRequested);
    connect(quotation_, &QPushButton::clicked, this, &SalesActionsPanel::quotationRequested);
    connect(clear_, &QPushButton::clicked, this, &SalesActionsPanel::clearRequested);
    // A lambda supplies the answer. Connecting clicked directly would pass the button's checked
    // state, which is false for both of these buttons.
    connect(cardCarriedOut_, &QPushButton::clicked, this, [this] { emit unaccountedCardWord(true); });
    connect(cardNotCarriedOut_, &QPushButton::clicked, this, [this] { emit unaccountedCardWord(false); });
}

// Brings every widget in line with the given state. It sets both the shown and the hidden case
// each time, so it does not depend on what an earlier state left behind.
void SalesActionsPanel::render(const LocalSalesState& state)
{
    const bool posting = state.isPosting;
    total_->setText(salesMoneyText(state.total()));
    salesperson_->setVisible(state.salesperson.has_value());
    if (state.salesperson)
        salesperson_->setText(SalesWorkspaceTexts::tr("Salesperson: ") + state.salesperson->displayName);
    withdrawnCard_->setVisible(state.holdsWithdrawnCard());
    const std::optional<CardOperation>& unaccounted = state.unaccountedCard;
    // True while the terminal's answer is still open. The test for a value comes first, so an
    // empty operation is never read. For an amount of 120.00 there are three outcomes: unsettled
    // asks what happened, a settled purchase says 120.00 was taken, and any other settled
    // operation says it was refunded.
    const bool awaitsWord = unaccounted && !isSettled(unaccounted->state);
    unaccountedCard_->setVisible(unaccounted.has_value());
    if (unaccounted) {
        const QString amount = salesMoneyText(unaccounted->amount);
        if (awaitsWord) {
            unaccountedCard_->setMessage(
                SalesWorkspaceTexts::tr("The card terminal has not said whether it carried out a card operation of "
                                        "%1 for this sale. Try the card operation again to ask it, or have a "
                                        "supervisor check the card terminal's own journal.")
                    .arg(amount));
        } else if (unaccounted->kind == CardOperationKind::purchase) {
            // The purchase is settled but not yet among the payments, so the cashier is told how
            // to bring it onto the sale.
            unaccountedCard_->setMessage(SalesWorkspaceTexts::tr("The card terminal took %1 for this sale, which no "
                                                              "payment carries yet. Take a card payment to add it to "
                                                              "the sale.")
                                          .arg(amount));
        } else {
            // The reverse case: the money has gone back while the payment is still listed, so
            // removing that payment is the step left to do.
            unaccountedCard_->setMessage(SalesWorkspaceTexts::tr("The card terminal refunded %1 of a card payment that is "
                                                              "still on this sale. Remove that card payment to finish "
                                                              "its refund.")
                                          .arg(amount));
        }
    }
    // Once the operation is settled the notice stays, but the buttons go, as there is nothing left
    // to answer.
    cardCarriedOut_->setVisible(awaitsWord);
    cardNotCarriedOut_->setVisible(awaitsWord);
    cardCarriedOut_->setEnabled(!state.isPosting);
    cardNotCarriedOut_->setEnabled(!state.isPosting);
    // All of it must hold for the account label: a customer, who is a debtor, at a terminal whose
    // configuration uses debtors. With no customer or no configuration the label is "Complete
    // sale".
    const bool chargesAccount =
        state.customer && state.customer->isDebtor() && state.configuration && state.configuration->useDebtor;
    complete_->setText(chargesAccount ? SalesWorkspaceTexts::tr("Charge debtor account")
                                      : SalesWorkspaceTexts::tr("Complete sale"));
    // A new icon lays the whole screen out again: it is set only when it changes.
    const std::optional<QColor> completeIconInk =
        posting ? std::nullopt : std::optional<QColor>(currentCompanyTheme().ink);
    // An empty colour stands for no icon, which is the case during posting, when the progress
    // indicator is shown. When posting ends the value goes from empty to the theme's ink and the
    // icon is set once; further renders with the same ink skip this.
    if (completeIconInk != completeIconInk_) {
        complete_->setIcon(completeIconInk ? glyphIcon(Glyph::checkRounded, *completeIconInk) : QIcon());
        completeIconInk_ = completeIconInk;
    }
    completeProgress_->setVisible(posting);
    // An empty cart gives nothing to act on, and during posting a second action must not start.
    const bool actionable = !state.lines.isEmpty() && !posting;
    complete_->setEnabled(actionable);
    // Visibility follows the configuration and enabling follows the sale. Without a configuration
    // the button is hidden.
    layby_->setVisible(state.configuration && state.configuration->useLayby);
    // A lay-by also needs a customer. With two lines in the cart and no customer this button is
    // disabled, while the other four actions are available.
    layby_->setEnabled(actionable && state.customer.has_value());
    discountSale_->setEnabled(actionable);
    quotation_->setEnabled(actionable);
    clear_->setEnabled(actionable);
}

} // namespace valtora
