/*
 * Fills a status card with fixed texts and turns a click on Retry into retryRequested; the page
 * makes no attempt itself, and setBusy blocks the button while one runs.
 */
#include "ui/pages/database_unavailable_page.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace valtora {

DatabaseUnavailablePage::DatabaseUnavailablePage(QWidget* parent)
    : CompanyStatusPage(parent), parts_(showCard(QStringLiteral("database_unavailable"), Glyph::storage))
{
    setObjectName(QStringLiteral("database_unavailable_page"));
    connect(parts_.retry, &QPushButton::clicked, this, &DatabaseUnavailablePage::retryRequested);
    retranslate();
}

void DatabaseUnavailablePage::setBusy(bool busy)
{
    busy_ = busy;
    parts_.retry->setEnabled(!busy);
}

void DatabaseUnavailablePage::changeEvent(QEvent* event)
{
    // tr() translates at the moment of the call, so the labels keep the old language until set
    // again.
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
