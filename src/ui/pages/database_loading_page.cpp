#include "ui/pages/database_loading_page.h"

#include "ui/theme/page_metrics.h"
#include "ui/widgets/company_progress_indicator.h"
#include "ui/widgets/company_top_bar.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace valtora {

DatabaseLoadingPage::DatabaseLoadingPage(QWidget* parent)
    : CompanyStatusPage(parent), indicator_(new CompanyProgressIndicator(44)),
      message_(makeMessage(QStringLiteral("database_loading_message")))
{
    setObjectName(QStringLiteral("database_loading_page"));
    indicator_->setObjectName(QStringLiteral("database_loading_indicator"));

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, page_metrics::margin);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(indicator_, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(message_);
    column->addStretch(1);
    // Keep the indicator at the window's optical centre rather than the body's.
    column->addSpacing(CompanyTopBar::barHeight);
    setBody(body);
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
