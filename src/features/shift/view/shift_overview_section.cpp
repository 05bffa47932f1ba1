/*
 * Shows the running totals of the open shift as three cards side by side, below an introduction
 * with a refresh button. The constructor makes just an empty layout; the content comes from
 * render, which throws the previous widgets away and builds new ones from the state it is given.
 * The section therefore keeps no figures of its own, and pointers to its inner widgets do not
 * outlive the next render. The refresh button merely emits refreshRequested, which the page turns
 * into a call on the controller.
 */
#include "features/shift/view/shift_overview_section.h"

#include "features/shift/view/shift_view_parts.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/plain_label.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The section's texts belong to the shift management page's translations.

namespace valtora {

using namespace shift_view;

ShiftOverviewSection::ShiftOverviewSection(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shift_overview"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
}

// Can be called any number of times, since it starts by emptying the layout. Rebuilding loses no
// input, as nothing here is typed.
void ShiftOverviewSection::render(const ShiftManagementState& state)
{
    // takeAt hands over the layout item but does not delete the widget it holds, so both are
    // deleted here. Without the first delete the old cards would stay behind as children of the
    // section.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* introBody = new QWidget;
    auto* intro = new CompanyGlassCard(introBody, cardPadding());
    auto* introLayout = new QVBoxLayout(introBody);
    introLayout->setContentsMargins(0, 0, 0, 0);
    introLayout->addWidget(
        plainLabel(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Interim report"),
                   CompanyTextStyle::titleLarge, LabelWrap::words));
    introLayout->addWidget(
        plainLabel(QCoreApplication::translate("valtora::LocalShiftManagementPage",
                                               "Live system-calculated totals for the current open shift."),
                   CompanyTextStyle::bodyMedium, LabelWrap::words));
    layout_->addWidget(intro);
    // Until totals have arrived the introduction stands alone, without the refresh button.
    // Returning here also guarantees that the optional dereferenced below holds a value.
    if (!state.totals) return;

    auto* refresh = new QPushButton(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Refresh totals"));
    refresh->setObjectName(QStringLiteral("refresh_totals"));
    // Disabled while the controller is busy, so that a click cannot ask for a second refresh
    // during the first.
    refresh->setEnabled(!state.isBusy);
    connect(refresh, &QPushButton::clicked, this, &ShiftOverviewSection::refreshRequested);
    introLayout->addWidget(refresh, 0, Qt::AlignLeft);

    // Refers into the caller's state and is valid during this call, which is enough because the
    // figures are turned into text straight away.
    const ShiftTotals& t = *state.totals;
    auto* cards = new QHBoxLayout;
    // Returns the grid inside the new card so that the caller can add its pairs. The title
    // occupies row 0 across both columns, and the equal stretch of 1 shares the width evenly among
    // the cards.
    const auto addCard = [cards](const QString& title) {
        auto* body = new QWidget;
        auto* box = new CompanyGlassCard(body, cardPadding());
        auto* grid = new QGridLayout(body);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(plainLabel(title, CompanyTextStyle::titleMedium, LabelWrap::words), 0, 0, 1, 2);
        cards->addWidget(box, 1);
        return grid;
    };
    QGridLayout* sales = addCard(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Sales summary"));
    addPair(sales, QCoreApplication::translate("valtora::LocalShiftManagementPage", "Total sales"), moneyText(t.sales),
            QStringLiteral("total_sales"));
    addPair(sales, QCoreApplication::translate("valtora::LocalShiftManagementPage", "VAT received"), moneyText(t.vat));
    addPair(sales, QCoreApplication::translate("valtora::LocalShiftManagementPage", "Discounts"),
            moneyText(t.discount));
    addPair(sales, QCoreApplication::translate("valtora::LocalShiftManagementPage", "Returns"), moneyText(t.returns));
    addPair(sales, QCoreApplication::translate("valtora::LocalShiftManagementPage", "Debtor sales"),
            moneyText(t.debtor));
    addPair(sales, QCoreApplication::translate("valtora::LocalShiftManagementPage", "Transactions"),
            QString::number(t.invoiceCount), QStringLiteral("transaction_count"));
    QGridLayout* tenders =
        addCard(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Payment breakdown"));
    addPair(tenders, QCoreApplication::translate("valtora::LocalShiftManagementPage", "Cash"), moneyText(t.cash),
            QStringLiteral("total_cash"));
    addPair(tenders, QCoreApplication::translate("valtora::LocalShiftManagementPage", "Card"), moneyText(t.card));
    addPair(tenders, QCoreApplication::translate("valtora::LocalShiftManagementPage", "Cheque"), moneyText(t.cheque));
    addPair(tenders, QCoreApplication::translate("valtora::LocalShiftManagementPage", "Voucher"), moneyText(t.voucher));
    addPair(tenders, QCoreApplication::translate("valtora::LocalShiftManagementPage", "Credit note"),
            moneyText(t.creditNote));
    addPair(tenders, QCoreApplication::translate("valtora::LocalShiftManagementPage", "EFT"), moneyText(t.eft));
    QGridLayout* other = addCard(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Other activity"));
    addPair(other, QCoreApplication::translate("valtora::LocalShiftManagementPage", "Payout"),
            payoutSummaryText(state.payoutSummary), QStringLiteral("overview_payouts"));
    addPair(other, QCoreApplication::translate("valtora::LocalShiftManagementPage", "Lay-by"), moneyText(t.layBy));
    addPair(other, QCoreApplication::translate("valtora::LocalShiftManagementPage", "Card refunds paid out"),
            paidOutCardRefundsText(t.cardRefundsPaidOut), QStringLiteral("overview_card_refunds_paid_out"));
    // A missing summary counts as zero payouts here. Cash of 1500 with payouts of 200 gives a
    // banking total of 1300; with no summary the total equals the cash.
    const Decimal payouts = state.payoutSummary.value_or(PayoutSummary{}).total;
    addPair(other, QCoreApplication::translate("valtora::LocalShiftManagementPage", "Banking total (cash - payouts)"),
            moneyText(t.cash - payouts), QStringLiteral("banking_total"));
    // The row is wrapped in a widget because the clearing loop above deletes what item->widget()
    // returns. For a bare nested layout that is null, and the cards would survive the next render.
    // setLayout also gives the cards their parent.
    auto* row = new QWidget;
    row->setLayout(cards);
    layout_->addWidget(row);
}

} // namespace valtora
