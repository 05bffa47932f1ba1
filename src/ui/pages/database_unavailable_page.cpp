#include "ui/pages/database_unavailable_page.h"

#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/company_scroll_column.h"
#include "ui/widgets/company_top_bar.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace valtora {

DatabaseUnavailablePage::DatabaseUnavailablePage(QWidget* parent)
    : QWidget(parent), topBar_(new CompanyTopBar),
      parts_(makeDatabaseUnavailableCard(QStringLiteral("database_unavailable")))
{
    setObjectName(QStringLiteral("database_unavailable_page"));
    connect(parts_.retry, &QPushButton::clicked, this, &DatabaseUnavailablePage::retryRequested);
    layOutTopBarPage(this, topBar_, new CompanyScrollColumn(parts_.card, maxCardWidth));
    retranslate();
}

void DatabaseUnavailablePage::setBusy(bool busy)
{
    busy_ = busy;
    parts_.retry->setEnabled(!busy);
}

void DatabaseUnavailablePage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void DatabaseUnavailablePage::retranslate()
{
    parts_.heading->setText(tr("Local database unavailable"));
    parts_.message->setText(
        tr("Provide a valid operational SQLite file using OPERATIONAL_DATABASE_PATH, then restart the app."));
    parts_.retry->setText(tr("Retry"));
}

} // namespace valtora
