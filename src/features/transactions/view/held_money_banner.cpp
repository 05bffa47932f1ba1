#include "features/transactions/view/held_money_banner.h"

#include "ui/theme/company_theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/status_notice.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace valtora {

HeldMoneyBanner::HeldMoneyBanner(const HeldMoneyBannerContent& content, QWidget* parent) : QWidget(parent)
{
    // The parts stand as they would in the page's column: its spacing, no margins of their own.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    notice_ = new StatusNotice(QString(), StatusNoticeKind::warning);
    notice_->setObjectName(content.keys.notice);
    column->addWidget(notice_);
    follow(notice_);

    details_ = plainLabel(QString(), CompanyTextStyle::bodyMedium, LabelWrap::words);
    details_->setObjectName(content.keys.details);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    follow(details_);

    auto* row = new QHBoxLayout;
    if (!content.detailsUnderButtons) column->addWidget(details_);
    column->addLayout(row);
    if (content.detailsUnderButtons) column->addWidget(details_);
    for (QPushButton* button : content.buttons) {
        row->addWidget(button);
        follow(button);
    }
    release_ = new QPushButton(content.releaseText);
    release_->setObjectName(content.keys.release);
    setButtonVariant(release_, CompanyButtonVariant::outlined);
    row->addWidget(release_);
    follow(release_);
    row->addStretch(1);
}

void HeldMoneyBanner::follow(QWidget* part)
{
    parts_.append(part);
    part->installEventFilter(this);
}

bool HeldMoneyBanner::eventFilter(QObject* watched, QEvent* event)
{
    // An empty banner would still take a gap in the page's column: it hides whole once every
    // part is hidden, and shows again with the first part shown, at once, so that the page reads
    // its parts as it set them.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        setVisible(
            std::any_of(parts_.cbegin(), parts_.cend(), [this](QWidget* part) { return part->isVisibleTo(this); }));
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace valtora
