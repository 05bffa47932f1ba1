/*
 * Shows that the local database can't be used and offers a retry. The constructor builds the
 * widgets from the inside out: labels and button into a card, the card into a scrolling column
 * under the top bar, and all of it onto the page surface. The page does no retrying itself; it
 * emits retryRequested, and its user reports progress back through setBusy. Texts are set only in
 * retranslate, which runs at the end of construction and on each language change.
 */
#include "app/theme/database_unavailable_page.h"

#include "app/theme/company_glass_card.h"
#include "app/theme/company_glyphs.h"
#include "app/theme/company_page_surface.h"
#include "app/theme/company_scroll_column.h"
#include "app/theme/company_theme.h"
#include "app/theme/company_top_bar.h"
#include "app/theme/page_metrics.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

namespace {
constexpr int iconSize = 48;
}

// The widgets start without a parent and get one when they are added to a layout below. card_
// starts null because it can be made only once its content exists.
DatabaseUnavailablePage::DatabaseUnavailablePage(QWidget* parent)
    : QWidget(parent),
      topBar_(new CompanyTopBar),
      card_(nullptr),
      icon_(new QLabel),
      heading_(new QLabel),
      message_(new QLabel),
      retry_(new QPushButton)
{
    const CompanyTheme& theme = currentCompanyTheme();
    setObjectName(QStringLiteral("database_unavailable_page"));

    icon_->setObjectName(QStringLiteral("database_unavailable_icon"));
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setPixmap(companyGlyphIcon(CompanyGlyph::storage, theme.scheme.error).pixmap(iconSize, iconSize));

    heading_->setObjectName(QStringLiteral("database_unavailable_heading"));
    heading_->setAlignment(Qt::AlignCenter);
    heading_->setWordWrap(true);
    applyTextStyle(heading_, CompanyTextStyle::headlineSmall);

    message_->setObjectName(QStringLiteral("database_unavailable_message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    applyTextStyle(message_, CompanyTextStyle::bodyLarge, theme.tokens.mutedText);

    retry_->setObjectName(QStringLiteral("database_unavailable_retry"));
    retry_->setIcon(companyGlyphIcon(CompanyGlyph::refresh, theme.tokens.espresso));
    retry_->setIconSize(QSize(20, 20));
    retry_->setCursor(Qt::PointingHandCursor);
    setButtonVariant(retry_, CompanyButtonVariant::outlined);
    // Joins signal to signal, so a click is passed straight on as retryRequested.
    connect(retry_, &QPushButton::clicked, this, &DatabaseUnavailablePage::retryRequested);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(icon_);
    column->addSpacing(16);
    column->addWidget(heading_);
    column->addSpacing(12);
    column->addWidget(message_);
    column->addSpacing(28);
    // The alignment keeps the button at its own width; without it the layout would stretch it
    // across the card.
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    card_ = new CompanyGlassCard(content);
    card_->setObjectName(QStringLiteral("database_unavailable_card"));

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // The bottom margin is zero, so the scrolling column runs down to the page's lower edge.
    layout->setContentsMargins(page_metrics::margin, page_metrics::margin, page_metrics::margin, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar_);
    // The stretch of 1 gives the column the height that the top bar leaves over.
    layout->addWidget(new CompanyScrollColumn(card_, maxCardWidth), 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new CompanyPageSurface(page, this));
    // Comes last, since it writes to the labels and the button and they must exist.
    retranslate();
}

void DatabaseUnavailablePage::setBusy(bool busy)
{
    busy_ = busy;
    // A disabled button takes no clicks, so the user can't ask for a second retry while one is
    // running.
    retry_->setEnabled(!busy);
}

void DatabaseUnavailablePage::changeEvent(QEvent* event)
{
    // Qt sends LanguageChange when a translator is installed or removed; the event still goes on
    // to the base class for its own handling.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void DatabaseUnavailablePage::retranslate()
{
    // tr looks the text up at the time of the call, so calling this again is enough to switch
    // language.
    heading_->setText(tr("Local database unavailable"));
    message_->setText(
        tr("Provide a valid operational SQLite file using OPERATIONAL_DATABASE_PATH, then restart the app."));
    retry_->setText(tr("Retry"));
}

} // namespace valtora
