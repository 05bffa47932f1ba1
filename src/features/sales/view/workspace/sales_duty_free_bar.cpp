#include "features/sales/view/workspace/sales_duty_free_bar.h"

#include "features/sales/view/sale_screen_values.h"
#include "features/sales/view/workspace/sales_workspace_controls.h"
#include "ui/glyphs/glyph_view.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace valtora {

SalesDutyFreeBar::SalesDutyFreeBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sales_duty_free_bar"));
    auto* column = salesFlushLayout<QVBoxLayout>(this, 4);
    // A line apart from the customer above it in the same strip.
    column->addWidget(salesDivider());
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    missing_ = new GlyphView(Glyph::flightTakeoffRounded, 24, currentCompanyTheme().tokens.bronze);
    missing_->setObjectName(QStringLiteral("sales_duty_free_missing"));
    verified_ = new GlyphView(Glyph::verifiedUser, 24, currentCompanyTheme().tokens.success);
    verified_->setObjectName(QStringLiteral("sales_duty_free_verified"));
    row->addWidget(missing_, 0, Qt::AlignVCenter);
    row->addWidget(verified_, 0, Qt::AlignVCenter);
    const QString title = SalesWorkspaceTexts::tr("Duty-free passenger");
    missing_->setToolTip(title);
    verified_->setToolTip(title);
    // The title over the text; the title hides in a narrow strip. The texts stay in the row: a
    // layout taken out of its row has no owner left.
    title_ = salesTextLabel(title, CompanyTextStyle::titleMedium);
    text_ = salesTextLabel(QString(), CompanyTextStyle::bodyMedium, QStringLiteral("sales_duty_free_text"));
    texts_ = new QVBoxLayout;
    texts_->addWidget(title_);
    texts_->addWidget(text_);
    row->addLayout(texts_, 1);
    details_ = salesActionButton(QString(), QStringLiteral("sales_duty_free_details"), CompanyButtonVariant::outlined);
    row->addWidget(details_, 0, Qt::AlignVCenter);
    column->addLayout(row);
    row_ = row;
    connect(details_, &QPushButton::clicked, this, &SalesDutyFreeBar::detailsRequested);
}

void SalesDutyFreeBar::setWide(bool wide)
{
    if (wide == wide_) return;
    wide_ = wide;
    // Wide: the title over the text, the button beside them. Narrow: the icon (whose tooltip is the
    // title) beside the text, the button under them.
    auto* column = static_cast<QVBoxLayout*>(layout());
    title_->setVisible(wide);
    row_->removeWidget(details_);
    column->removeWidget(details_);
    if (wide)
        row_->addWidget(details_, 0, Qt::AlignVCenter);
    else
        column->addWidget(details_);
}

void SalesDutyFreeBar::render(const LocalSalesState& state)
{
    const bool dutyFreeBranch = state.configuration && !state.configuration->vatBranch;
    setVisible(dutyFreeBranch);
    if (!dutyFreeBranch) return;
    const bool complete = state.dutyFree && state.dutyFree->isComplete();
    verified_->setVisible(complete);
    missing_->setVisible(!complete);
    if (complete) {
        text_->setText(SalesWorkspaceTexts::tr("Passport ending ") + passportEnding(*state.dutyFree) +
                       SalesWorkspaceTexts::tr(" · Flight ") + state.dutyFree->flightNumber.trimmed());
        details_->setText(SalesWorkspaceTexts::tr("Edit details"));
    } else {
        text_->setText(SalesWorkspaceTexts::tr("Passenger and flight details are required before checkout."));
        details_->setText(SalesWorkspaceTexts::tr("Add details"));
    }
}

} // namespace valtora
