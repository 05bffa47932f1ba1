/*
 * Collects the counted amount of each tender and asks for the shift to be closed, without closing
 * anything itself. The button emits closeRequested with no amounts; the page then confirms with
 * the cashier and fetches them through actuals. The constructor fills fields_ in a fixed order,
 * and actuals reads it back by position, so the two must change together. render just locks and
 * unlocks the inputs.
 */
#include "features/shift/view/shift_close_section.h"

#include "features/shift/view/shift_view_parts.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/field_width.h"
#include "ui/widgets/plain_label.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The section's texts belong to the shift management page's translations.

namespace valtora {

using namespace shift_view;

ShiftCloseSection::ShiftCloseSection(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shift_close"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        plainLabel(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Close the active shift"),
                   CompanyTextStyle::titleLarge, LabelWrap::words));
    layout->addWidget(
        plainLabel(QCoreApplication::translate("valtora::LocalShiftManagementPage",
                                               "An online connection is required to close the shift. Enter the counted "
                                               "actual tender values; blank fields are submitted as zero."),
                   CompanyTextStyle::bodyMedium, LabelWrap::words));
    auto* grid = new QGridLayout;
    // The position in this list is the index in fields_ that actuals uses: actual_eft is entry 5
    // and is read back as fields_[5]. Inserting a row in the middle would shift the later amounts
    // to the wrong tenders unless actuals is changed as well.
    const QList<std::pair<QString, QString>> fields{
        {QStringLiteral("actual_cash"),
         QCoreApplication::translate("valtora::LocalShiftManagementPage", "Actual cash")},
        {QStringLiteral("actual_card"),
         QCoreApplication::translate("valtora::LocalShiftManagementPage", "Actual card")},
        {QStringLiteral("actual_cheque"),
         QCoreApplication::translate("valtora::LocalShiftManagementPage", "Actual cheque")},
        {QStringLiteral("actual_voucher"),
         QCoreApplication::translate("valtora::LocalShiftManagementPage", "Actual voucher")},
        {QStringLiteral("actual_credit_note"),
         QCoreApplication::translate("valtora::LocalShiftManagementPage", "Actual credit note")},
        {QStringLiteral("actual_eft"), QCoreApplication::translate("valtora::LocalShiftManagementPage", "Actual EFT")},
        {QStringLiteral("actual_payout"),
         QCoreApplication::translate("valtora::LocalShiftManagementPage", "Actual payout")}};
    for (int i = 0; i < fields.size(); ++i) {
        grid->addWidget(plainLabel(fields[i].second, CompanyTextStyle::labelLarge, LabelWrap::words), i, 0);
        auto* field = amountField(fields[i].first, QStringLiteral("0.00"));
        fitFieldToText(*field, 12);
        fields_.append(field);
        grid->addWidget(field, i, 1, Qt::AlignLeft);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    close_ = new QPushButton(QCoreApplication::translate("valtora::LocalShiftManagementPage", "Close shift"));
    close_->setProperty("companyVariant", QStringLiteral("filled"));
    close_->setObjectName(QStringLiteral("close_shift"));
    layout->addWidget(close_, 0, Qt::AlignLeft);
    outer->addWidget(new CompanyGlassCard(body, cardPadding()));
    // clicked carries a checked flag that closeRequested does not take; Qt drops the extra
    // argument.
    connect(close_, &QPushButton::clicked, this, &ShiftCloseSection::closeRequested);
}

// Leaves the typed text alone, so a state change while the cashier is counting, or a close that
// fails, does not wipe the amounts. Locking the button while busy keeps a second request from
// being sent.
void ShiftCloseSection::render(const ShiftManagementState& state)
{
    for (QLineEdit* field : fields_)
        field->setEnabled(!state.isBusy);
    close_->setEnabled(!state.isBusy);
}

// Parses the fields anew on each call and keeps no copy. With "150,50" typed for cash and the rest
// blank, cash is 150.5 and the others are 0. The debtor amount has no field and is set to zero
// here. The designated initialisers must follow the order in which ShiftActuals declares its
// members.
ShiftActuals ShiftCloseSection::actuals() const
{
    return ShiftActuals{.cash = parseAmount(fields_[0]->text()),
                        .card = parseAmount(fields_[1]->text()),
                        .cheque = parseAmount(fields_[2]->text()),
                        .voucher = parseAmount(fields_[3]->text()),
                        .creditNote = parseAmount(fields_[4]->text()),
                        .eft = parseAmount(fields_[5]->text()),
                        .payout = parseAmount(fields_[6]->text()),
                        .debtor = Decimal()};
}

} // namespace valtora
