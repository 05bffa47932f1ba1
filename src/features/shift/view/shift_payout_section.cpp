/*
 * Builds the payout form and turns what is typed into a ShiftPayoutEntry. The button and Enter
 * both lead to save(), which emits saveRequested and stores nothing itself. render() applies the
 * shared state: it locks the form while work is going on and shows the shift's payout summary.
 * finishSave() belongs after the requested save has ended, because it empties fields that save()
 * reads.
 */
#include "features/shift/view/shift_payout_section.h"

#include "features/shift/view/shift_view_parts.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/field_width.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The section's texts belong to the shift management page's translations.

namespace valtora {

using namespace shift_view;

ShiftPayoutSection::ShiftPayoutSection(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shift_payout"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        plainLabel(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Payouts for this shift"),
                   CompanyTextStyle::titleLarge, LabelWrap::words));
    layout->addWidget(plainLabel(
        QCoreApplication::translate("valtora::LocalShiftManagementPage",
                                    "Capture a petty-cash expense or supplier purchase against the active shift."),
        CompanyTextStyle::bodyMedium, LabelWrap::words));
    auto* grid = new QGridLayout;
    type_ = new QComboBox;
    type_->setObjectName(QStringLiteral("payout_type"));
    // save() tells the two types apart by position, not by their translated text, so Expense has
    // to stay at index 0 and Purchase at index 1.
    type_->addItem(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Expense"));
    type_->addItem(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Purchase"));
    amount_ = amountField(QStringLiteral("payout_amount"),
                          QCoreApplication::translate("valtora::LocalShiftManagementPage", "Amount"));
    reference_ = new QLineEdit;
    reference_->setObjectName(QStringLiteral("payout_reference"));
    supplier_ = new QLineEdit;
    supplier_->setObjectName(QStringLiteral("payout_supplier"));
    authoriser_ = codeField(QStringLiteral("payout_authoriser"),
                            QCoreApplication::translate("valtora::LocalShiftManagementPage", "Authoriser code"));
    // The list order is also the grid order: entry i becomes row i, with its caption in column 0
    // and its field in column 1.
    const QList<std::pair<QString, QWidget*>> rows{
        {QCoreApplication::translate("valtora::LocalShiftManagementPage", "Type"), type_},
        {QCoreApplication::translate("valtora::LocalShiftManagementPage", "Amount"), amount_},
        {QCoreApplication::translate("valtora::LocalShiftManagementPage", "Reference"), reference_},
        {QCoreApplication::translate("valtora::LocalShiftManagementPage", "Supplier / reason"), supplier_},
        {QCoreApplication::translate("valtora::LocalShiftManagementPage", "Authoriser code"), authoriser_}};
    // Each field as wide as what it holds: a code or an amount is short, a reason can be a sentence.
    fitFieldToText(*type_, 0);
    fitFieldToText(*amount_, 12);
    fitFieldToText(*reference_, 24);
    fitFieldToText(*supplier_, 36);
    fitFieldToText(*authoriser_, 12);
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(plainLabel(rows[i].first, CompanyTextStyle::labelLarge, LabelWrap::words), i, 0);
        // Left alignment keeps the width set by fitFieldToText; without it the grid would stretch
        // the field across column 1, which takes the spare width.
        grid->addWidget(rows[i].second, i, 1, Qt::AlignLeft);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addWidget(plainLabel(
        QCoreApplication::translate("valtora::LocalShiftManagementPage",
                                    "A supervisor or manager at level 16 or above must authorise this action."),
        CompanyTextStyle::bodyMedium, LabelWrap::words));
    auto* actions = new QHBoxLayout;
    save_ = new QPushButton(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Save payout"));
    save_->setProperty("companyVariant", QStringLiteral("filled"));
    save_->setObjectName(QStringLiteral("save_payout"));
    summary_ = plainLabel(QString(), CompanyTextStyle::bodyMedium, LabelWrap::words);
    summary_->setObjectName(QStringLiteral("payout_summary"));
    actions->addWidget(save_);
    actions->addWidget(summary_, 1);
    layout->addLayout(actions);
    outer->addWidget(new CompanyGlassCard(body, cardPadding()));
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    // Enter in any of the form's fields saves the payout, as the button does.
    for (QLineEdit* field : {amount_, reference_, supplier_, authoriser_})
        connect(field, &QLineEdit::returnPressed, this, [this] {
            // save_ is disabled while the state is busy, so Enter obeys the same lock as a click
            // and cannot ask for a second save meanwhile.
            if (save_->isEnabled()) save();
        });
}

void ShiftPayoutSection::render(const ShiftManagementState& state)
{
    // The casts give the braced list one element type; the loop could not deduce it from the mixed
    // widget pointers.
    for (QWidget* control :
         {static_cast<QWidget*>(type_), static_cast<QWidget*>(amount_), static_cast<QWidget*>(reference_),
          static_cast<QWidget*>(supplier_), static_cast<QWidget*>(authoriser_), static_cast<QWidget*>(save_)}) {
        control->setEnabled(!state.isBusy);
    }
    // Without a summary the label is hidden and its text left alone. payoutSummaryText() would
    // otherwise write a missing summary as a count of 0.
    summary_->setVisible(state.payoutSummary.has_value());
    if (state.payoutSummary) summary_->setText(payoutSummaryText(state.payoutSummary));
}

// Checks nothing before emitting: an amount that parseAmount() cannot read goes out as 0, and
// empty texts go out empty. Typing "12,50" gives the amount 12.50.
void ShiftPayoutSection::save()
{
    // Any index other than 1 counts as an expense, including the -1 a combo box reports when
    // nothing is selected.
    const PayoutType type = type_->currentIndex() == 1 ? PayoutType::purchase : PayoutType::expense;
    emit saveRequested(ShiftPayoutEntry{authoriser_->text(), reference_->text(), supplier_->text(), type,
                                        parseAmount(amount_->text())});
}

// The type and the supplier stay as typed in both outcomes. After a failed save the amount and
// reference stay too, so only the code has to be entered again.
void ShiftPayoutSection::finishSave(bool saved)
{
    authoriser_->clear();
    if (saved) {
        amount_->clear();
        reference_->clear();
    }
}

} // namespace valtora
