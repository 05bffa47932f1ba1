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
    title_ = salesTextLabel(title, CompanyTextStyle::titleMedium);
    row->addWidget(title_, 1);
    text_ = salesTextLabel(QString(), CompanyTextStyle::bodyMedium, QStringLiteral("sales_duty_free_text"));
    row->addWidget(text_, 1);
    details_ = salesActionButton(QString(), QStringLiteral("sales_duty_free_details"), CompanyButtonVariant::outlined);
    row->addWidget(details_, 0, Qt::AlignVCenter);
    column->addLayout(row);
    row_ = row;
    wide_ = false;
    setWide(true);
    connect(details_, &QPushButton::clicked, this, &SalesDutyFreeBar::detailsRequested);
}

void SalesDutyFreeBar::setWide(bool wide)
{
    if (wide == wide_) return;
    wide_ = wide;
    // Wide: the title over the text, the button beside them. Narrow: the icon (whose tooltip is the
    // title) beside the text, the button under them.
    auto* column = static_cast<QVBoxLayout*>(layout());
    row_->removeWidget(title_);
    row_->removeWidget(text_);
    row_->removeWidget(details_);
    column->removeWidget(text_);
    column->removeWidget(details_);
    if (texts_ == nullptr) texts_ = new QVBoxLayout;
    texts_->removeWidget(title_);
    texts_->removeWidget(text_);
    row_->removeItem(texts_);
    if (wide) {
        title_->show();
        texts_->addWidget(title_);
        texts_->addWidget(text_);
        row_->addLayout(texts_, 1);
        row_->addWidget(details_, 0, Qt::AlignVCenter);
    } else {
        title_->hide();
        row_->addWidget(text_, 1);
        column->addWidget(details_);
    }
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
