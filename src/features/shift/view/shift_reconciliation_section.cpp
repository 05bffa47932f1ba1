/*
 * Lists closed shifts once a code has been given and draws the reconciliation report of a chosen
 * one. The load button emits the typed code, finishLoad() takes over when the answer is in, and
 * the generate button emits the chosen shift number; the report appears when a later render()
 * finds it in the state. The section keeps a reference to that state and reads it again when the
 * code or the choice changes, so the state must outlive the section. The choice lives in
 * selected_, not in the combo box, because each render() refills the box.
 */
#include "features/shift/view/shift_reconciliation_section.h"

#include "features/shift/view/shift_view_parts.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/field_width.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The section's texts belong to the shift management page's translations.

namespace valtora {

using namespace shift_view;

// Only builds and connects the controls. Visibility, enabled state and the list come from
// render(), which is not called here, so the first render() has to come from outside or from one
// of the handlers below.
ShiftReconciliationSection::ShiftReconciliationSection(const ShiftManagementState& state, QWidget* parent)
    : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("shift_reconciliation"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        plainLabel(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Closed-shift reconciliation"),
                   CompanyTextStyle::titleLarge, LabelWrap::words));
    layout->addWidget(
        plainLabel(QCoreApplication::translate(
                       "valtora::LocalShiftManagementPage",
                       "Supervisor authorisation is required before closed shifts and tender differences are shown."),
                   CompanyTextStyle::bodyMedium, LabelWrap::words));
    auto* codeRow = new QHBoxLayout;
    code_ = codeField(QStringLiteral("reconciliation_authoriser"),
                      QCoreApplication::translate("valtora::LocalShiftManagementPage", "Authoriser code"));
    load_ = new QPushButton(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Load closed shifts"));
    load_->setObjectName(QStringLiteral("load_closed_shifts"));
    fitFieldToText(*code_, 12);
    codeRow->addWidget(code_);
    codeRow->addWidget(load_);
    codeRow->addStretch(1);
    layout->addLayout(codeRow);

    // The caption, selector and button sit in one widget so that render() can hide or show them
    // with a single call.
    selectorRow_ = new QWidget;
    auto* selectorLayout = new QHBoxLayout(selectorRow_);
    selectorLayout->setContentsMargins(0, 0, 0, 0);
    selectorLayout->addWidget(
        plainLabel(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Closed shift"),
                   CompanyTextStyle::labelLarge, LabelWrap::words));
    selector_ = new QComboBox;
    selector_->setObjectName(QStringLiteral("closed_shift_selector"));
    // As wide as the closed shift it names (number, end and difference), not as the window.
    selector_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    generate_ =
        new QPushButton(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Generate reconciliation"));
    generate_->setProperty("companyVariant", QStringLiteral("filled"));
    generate_->setObjectName(QStringLiteral("generate_reconciliation"));
    selectorLayout->addWidget(selector_);
    selectorLayout->addWidget(generate_);
    selectorLayout->addStretch(1);
    layout->addWidget(selectorRow_);

    empty_ = plainLabel(QCoreApplication::translate("valtora::LocalShiftManagementPage",
                                                    "No closed shifts are available for this branch and terminal."),
                        CompanyTextStyle::bodyMedium, LabelWrap::words);
    empty_->setObjectName(QStringLiteral("no_closed_shifts"));
    layout->addWidget(empty_);
    outer->addWidget(new CompanyGlassCard(body, cardPadding()));
    // The report goes below the card in a layout of its own, which renderReport() can empty
    // without touching the form.
    reportHost_ = new QVBoxLayout;
    outer->addLayout(reportHost_);

    connect(load_, &QPushButton::clicked, this, [this] { emit loadRequested(code_->text()); });
    // The message about no closed shifts depends on whether a code is typed, so each change of the
    // text renders again. render() never changes the text, so this does not loop.
    connect(code_, &QLineEdit::textChanged, this, [this] { render(state_); });
    // activated fires only when the user picks an entry. A signal for every index change would
    // also fire while render() clears and refills the box, overwriting selected_ and calling
    // render() again from within itself.
    connect(selector_, &QComboBox::activated, this, [this](int index) {
        // The number is read before render(), which empties the box and makes the index
        // meaningless.
        selected_ = selector_->itemData(index).toString();
        render(state_);
    });
    connect(generate_, &QPushButton::clicked, this, [this] {
        if (!selected_.isEmpty()) emit generateRequested(selected_);
    });
}

// Brings every control in line with the state and rebuilds the list and the report. The choice is
// checked first, since the selector and the generate button both depend on it.
void ShiftReconciliationSection::render(const ShiftManagementState& state)
{
    code_->setEnabled(!state.isBusy);
    load_->setEnabled(!state.isBusy);
    // A choice survives only while its shift is still listed. If selected_ is "12" and the new
    // list holds 13 and 14, it is cleared and the generate button is disabled.
    bool listed = false;
    for (const ClosedShiftSummary& shift : state.closedShifts)
        listed = listed || shift.shiftNo == selected_;
    if (!listed) selected_.clear();

    selectorRow_->setVisible(!state.closedShifts.isEmpty());
    selector_->clear();
    for (const ClosedShiftSummary& shift : state.closedShifts) {
        // The visible text is for reading only; the bare shift number is stored as the entry's
        // data, which the activated handler and findData() use. An entry can read "12 · Dec 16,
        // 2026 14:05 · R 34.50" and still yield "12".
        selector_->addItem(shift.shiftNo + QStringLiteral(" · ") + dateText(shift.endTime) + QStringLiteral(" · ") +
                               moneyText(shift.difference),
                           shift.shiftNo);
    }
    // A combo box selects the first entry added to it when empty, so the index is set explicitly.
    // With no match findData() gives -1, which shows no shift as chosen instead of the first one.
    selector_->setCurrentIndex(selector_->findData(selected_));
    selector_->setEnabled(!state.isBusy);
    generate_->setEnabled(!state.isBusy && !selected_.isEmpty());
    // The message gives way as soon as a code is typed or work is going on, when the empty list
    // may be about to change.
    empty_->setVisible(state.closedShifts.isEmpty() && code_->text().isEmpty() && !state.isBusy);
    // The report follows the state, not the choice: picking another shift leaves the shown report
    // in place until the state's reconciliation changes.
    renderReport(state.reconciliation);
}

// The state must already hold the outcome of the load, since the list is read from it here.
void ShiftReconciliationSection::finishLoad()
{
    // Clearing a typed code fires textChanged and so renders once already. The render() at the end
    // is still needed, because the choice is made after that and the field may have been empty.
    code_->clear();
    // With two or more shifts an earlier choice is kept if it is still listed; otherwise nothing
    // is chosen.
    if (state_.closedShifts.size() == 1) selected_ = state_.closedShifts.front().shiftNo;
    render(state_);
}

// Builds the report anew each time instead of updating labels. One four-column grid holds the
// shift details, the tender table and the sales summary, so their columns line up.
void ShiftReconciliationSection::renderReport(const std::optional<ShiftReconciliation>& reconciliation)
{
    // takeAt() hands the item over to the caller, and deleting a layout item does not delete its
    // widget, so both are deleted. Without this every render would add another report below the
    // last.
    while (QLayoutItem* item = reportHost_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!reconciliation) return;
    auto* reportBody = new QWidget;
    auto* report = new CompanyGlassCard(reportBody, cardPadding());
    report->setObjectName(QStringLiteral("reconciliation_report"));
    auto* grid = new QGridLayout(reportBody);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(plainLabel(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Shift details"),
                               CompanyTextStyle::titleMedium, LabelWrap::words),
                    0, 0, 1, 4);
    // Appends a row at rowCount(), the first row after those in use, so calls must stand in
    // display order. The heading takes row 0, the shift number row 1, the cashier row 2 and the
    // end row 3. The value spans the three columns that the tender table uses for its figures.
    const auto pair = [grid](const QString& caption, const QString& value, const QString& key = {}) {
        const int row = grid->rowCount();
        grid->addWidget(plainLabel(caption, CompanyTextStyle::bodyMedium, LabelWrap::words), row, 0);
        QLabel* shown = plainLabel(value, CompanyTextStyle::titleMedium, LabelWrap::words);
        if (!key.isEmpty()) shown->setObjectName(key);
        grid->addWidget(shown, row, 1, 1, 3);
    };
    pair(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Shift number"),
         reconciliation->shift.shiftNo);
    pair(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Cashier"),
         reconciliation->shift.cashierName);
    // A shift without an end time becomes an invalid QDateTime, which dateText() writes as an
    // empty text.
    pair(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Ended"),
         dateText(reconciliation->shift.endTime.value_or(QDateTime())));

    // The row is fixed once for all four headings; asking rowCount() again after the first would
    // put each heading a row lower.
    int row = grid->rowCount();
    grid->addWidget(plainLabel(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Payment breakdown"),
                               CompanyTextStyle::titleMedium, LabelWrap::words),
                    row, 0);
    grid->addWidget(plainLabel(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Expected"),
                               CompanyTextStyle::labelLarge, LabelWrap::words),
                    row, 1);
    grid->addWidget(plainLabel(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Actual"),
                               CompanyTextStyle::labelLarge, LabelWrap::words),
                    row, 2);
    grid->addWidget(plainLabel(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Difference"),
                               CompanyTextStyle::labelLarge, LabelWrap::words),
                    row, 3);
    const ShiftTotals& t = reconciliation->totals;
    // Each entry holds an untranslated key for the object name, the caption, the expected amount
    // and the actual amount. A tender added here gets its row without further changes.
    const QList<std::tuple<QString, QString, Decimal, Decimal>> tenders{
        {QStringLiteral("cash"), QCoreApplication::translate("valtora::LocalShiftManagementPage", "Cash"), t.cash,
         t.actuals.cash},
        {QStringLiteral("card"), QCoreApplication::translate("valtora::LocalShiftManagementPage", "Card"), t.card,
         t.actuals.card},
        {QStringLiteral("cheque"), QCoreApplication::translate("valtora::LocalShiftManagementPage", "Cheque"), t.cheque,
         t.actuals.cheque},
        {QStringLiteral("voucher"), QCoreApplication::translate("valtora::LocalShiftManagementPage", "Voucher"),
         t.voucher, t.actuals.voucher},
        {QStringLiteral("credit_note"), QCoreApplication::translate("valtora::LocalShiftManagementPage", "Credit note"),
         t.creditNote, t.actuals.creditNote},
        {QStringLiteral("eft"), QCoreApplication::translate("valtora::LocalShiftManagementPage", "EFT"), t.eft,
         t.actuals.eft}};
    const CompanyTheme& theme = currentCompanyTheme();
    for (const auto& [key, caption, expected, actual] : tenders) {
        row = grid->rowCount();
        // Negative means less was counted than expected: 500.00 expected and 480.00 actual give
        // -20.00.
        const Decimal difference = actual - expected;
        grid->addWidget(plainLabel(caption, CompanyTextStyle::bodyMedium, LabelWrap::words), row, 0);
        grid->addWidget(plainLabel(moneyText(expected), CompanyTextStyle::bodyLarge, LabelWrap::words), row, 1);
        grid->addWidget(plainLabel(moneyText(actual), CompanyTextStyle::bodyLarge, LabelWrap::words), row, 2);
        auto* differenceLabel = plainLabel(moneyText(difference), CompanyTextStyle::titleMedium, LabelWrap::words);
        differenceLabel->setObjectName(QStringLiteral("difference_") + key);
        // Only an exact zero gets the success colour; a surplus is marked as an error just like a
        // shortage. The colour is fixed in the style sheet, so a theme change reaches it when the
        // report is next rebuilt.
        const QColor colour = difference.isZero() ? theme.tokens.success : theme.scheme.error;
        differenceLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
        grid->addWidget(differenceLabel, row, 3);
    }
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    grid->addWidget(divider, grid->rowCount(), 0, 1, 4);
    grid->addWidget(plainLabel(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Sales summary"),
                               CompanyTextStyle::titleMedium, LabelWrap::words),
                    grid->rowCount(), 0, 1, 4);
    pair(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Total sales"), moneyText(t.sales));
    pair(QCoreApplication::translate("valtora::LocalShiftManagementPage", "VAT received"), moneyText(t.vat));
    pair(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Discounts"), moneyText(t.discount));
    pair(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Returns"), moneyText(t.returns));
    pair(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Debtor sales"), moneyText(t.debtor));
    pair(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Card refunds paid out"),
         paidOutCardRefundsText(t.cardRefundsPaidOut), QStringLiteral("reconciliation_card_refunds_paid_out"));
    // This is the difference carried by the totals; it is not summed from the tender rows above.
    pair(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Difference"), moneyText(t.difference));
    reportHost_->addWidget(report);
}

} // namespace valtora
