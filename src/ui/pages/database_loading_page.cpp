#include "ui/pages/database_loading_page.h"

#include "ui/theme/company_theme.h"
#include "ui/theme/page_metrics.h"
#include "ui/widgets/company_page_surface.h"
#include "ui/widgets/company_progress_indicator.h"
#include "ui/widgets/company_top_bar.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace valtora {

DatabaseLoadingPage::DatabaseLoadingPage(QWidget* parent)
    : QWidget(parent), topBar_(new CompanyTopBar), indicator_(new CompanyProgressIndicator(44)), message_(new QLabel)
{
    setObjectName(QStringLiteral("database_loading_page"));
    indicator_->setObjectName(QStringLiteral("database_loading_indicator"));
    message_->setObjectName(QStringLiteral("database_loading_message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    applyTextStyle(message_, CompanyTextStyle::bodyLarge, CompanyThemeX::companyTheme(this).mutedText);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(page_metrics::margin, page_metrics::margin, page_metrics::margin, page_metrics::margin);
    column->setSpacing(0);
    column->addWidget(topBar_);
    column->addStretch(1);
    column->addWidget(indicator_, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(message_);
    column->addStretch(1);
    // Keep the indicator at the window's optical centre rather than the body's.
    column->addSpacing(CompanyTopBar::barHeight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new CompanyPageSurface(page, this));
    retranslate();
}

void DatabaseLoadingPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void DatabaseLoadingPage::retranslate()
{
    //: Shown while the local database is being opened at start-up; ends in the ellipsis character.
    message_->setText(tr("Opening local database…"));
}

} // namespace valtora
