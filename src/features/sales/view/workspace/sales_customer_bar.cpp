/*
 * Shows who the sale is for and passes on the cashier's wish to change it. Button clicks only emit
 * signals; the texts and the walk-in button change when render() is given a new state. The width
 * that wideRowWidth() reports depends on what render() last showed, so it has to be asked again
 * after a render before choosing a layout through setWide().
 */
#include "features/sales/view/workspace/sales_customer_bar.h"

#include "features/sales/view/sale_screen_values.h"
#include "features/sales/view/workspace/sales_workspace_controls.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace valtora {

SalesCustomerBar::SalesCustomerBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sales_customer_bar"));
    row_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = salesTextLabel(QString(), CompanyTextStyle::titleMedium, QStringLiteral("sales_customer_title"));
    name_ = salesTextLabel(QString(), CompanyTextStyle::bodyMedium, QStringLiteral("sales_customer_name"));
    taxNote_ = salesTextLabel(SalesWorkspaceTexts::tr("VAT refund details added"), CompanyTextStyle::labelSmall,
                              QStringLiteral("sales_tax_note"));
    texts->addWidget(title_);
    texts->addWidget(name_);
    texts->addWidget(taxNote_);
    row_->addLayout(texts, 1);
    row_->setAlignment(texts, Qt::AlignVCenter);
    walkIn_ = salesIconButton(Glyph::personOffOutlined, SalesWorkspaceTexts::tr("Walk-in sale"),
                              QStringLiteral("sales_walk_in"));
    // Stays without text until the first render() names it.
    choose_ = salesActionButton(QString(), QStringLiteral("sales_select_customer"), CompanyButtonVariant::outlined);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(walkIn_);
    buttons->addWidget(choose_);
    row_->addLayout(buttons);

    connect(walkIn_, &QToolButton::clicked, this, &SalesCustomerBar::walkInRequested);
    connect(choose_, &QPushButton::clicked, this, &SalesCustomerBar::customerChoiceRequested);
}

void SalesCustomerBar::render(const LocalSalesState& state)
{
    if (state.customer) {
        title_->setText(state.customer->customerNo);
        name_->setText(state.customer->displayName);
        name_->show();
        walkIn_->show();
        choose_->setText(SalesWorkspaceTexts::tr("Change customer"));
    } else {
        title_->setText(SalesWorkspaceTexts::tr("Walk-in sale"));
        name_->hide();
        walkIn_->hide();
        choose_->setText(SalesWorkspaceTexts::tr("Select customer"));
    }
    // Set outside the customer branch: a walk-in sale can carry tax details too.
    taxNote_->setVisible(hasTaxDetails(state.taxDetails));
}

int SalesCustomerBar::wideRowWidth() const
{
    // These two repeat the spacings set in the constructor and in setWide(); change them together.
    // With a title of 90, a choose button of 150 and a walk-in button of 40, the result is 90 + 12
    // + 150 + 40 + 8 = 300.
    constexpr int rowSpacing = 12;
    constexpr int buttonSpacing = 8;
    int width = title_->fontMetrics().horizontalAdvance(title_->text()) + rowSpacing + choose_->sizeHint().width();
    // isHidden() tells what render() decided even while the bar itself is not on screen, when
    // isVisible() would be false.
    if (!walkIn_->isHidden()) width += walkIn_->sizeHint().width() + buttonSpacing;
    return width;
}

void SalesCustomerBar::setWide(bool wide)
{
    row_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    row_->setSpacing(wide ? 12 : 4);
}

} // namespace valtora
