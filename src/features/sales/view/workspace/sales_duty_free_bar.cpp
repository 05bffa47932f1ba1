#include "features/sales/view/workspace/sales_duty_free_bar.h"

#include "features/sales/view/sale_screen_values.h"
#include "features/sales/view/workspace/sales_workspace_controls.h"
#include "ui/glyphs/glyph_view.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace valtora {

SalesDutyFreeBar::SalesDutyFreeBar(QWidget* parent) : CompanyGlassCard(nullptr, QMargins(24, 16, 24, 16), parent)
{
    setObjectName(QStringLiteral("sales_duty_free_bar"));
    auto* bar = new QWidget;
    auto* row = salesFlushLayout<QHBoxLayout>(bar, 12);
    missing_ = new GlyphView(Glyph::flightTakeoffRounded, 28, currentCompanyTheme().tokens.bronze);
    missing_->setObjectName(QStringLiteral("sales_duty_free_missing"));
    verified_ = new GlyphView(Glyph::verifiedUser, 28, currentCompanyTheme().tokens.success);
    verified_->setObjectName(QStringLiteral("sales_duty_free_verified"));
    row->addWidget(missing_, 0, Qt::AlignTop);
    row->addWidget(verified_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(salesTextLabel(SalesWorkspaceTexts::tr("Duty-free passenger"), CompanyTextStyle::titleMedium));
    text_ = salesTextLabel(QString(), CompanyTextStyle::bodyMedium, QStringLiteral("sales_duty_free_text"));
    texts->addWidget(text_);
    row->addLayout(texts, 1);
    details_ = salesActionButton(QString(), QStringLiteral("sales_duty_free_details"), CompanyButtonVariant::outlined);
    row->addWidget(details_, 0, Qt::AlignVCenter);
    connect(details_, &QPushButton::clicked, this, &SalesDutyFreeBar::detailsRequested);
    setChild(bar);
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
