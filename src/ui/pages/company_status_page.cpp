/*
 * Assembles the common frame of the status pages and, on request, a card with an icon, texts and a
 * Retry button. showCard builds the parts, wraps them in the card and hands that to setBody, which
 * installs the page's layout. A derived page therefore calls one of the two, once, and then fills
 * in the texts.
 */
#include "ui/pages/company_status_page.h"

#include "ui/theme/company_theme.h"
#include "ui/theme/page_metrics.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/company_page_surface.h"
#include "ui/widgets/company_scroll_column.h"
#include "ui/widgets/company_top_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

namespace {
constexpr int iconSize = 48;
}

// The top bar has no parent until setBody adds it to a layout.
CompanyStatusPage::CompanyStatusPage(QWidget* parent) : QWidget(parent), topBar_(new CompanyTopBar) {}

void CompanyStatusPage::setBody(QWidget* body)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    // No bottom margin: the body reaches the lower edge and brings its own space if it wants any.
    layout->setContentsMargins(page_metrics::margin, page_metrics::margin, page_metrics::margin, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar_);
    layout->addWidget(body, 1);

    // A widget holds a single layout, so a second call could not replace the body.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new CompanyPageSurface(content, this));
}

QLabel* CompanyStatusPage::makeMessage(const QString& objectName)
{
    auto* message = new QLabel;
    message->setObjectName(objectName);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    applyTextStyle(message, CompanyTextStyle::bodyLarge, currentCompanyTheme().tokens.mutedText);
    return message;
}

CompanyStatusPage::StatusCard CompanyStatusPage::showCard(const QString& objectNamePrefix, Glyph glyph)
{
    // The icon and text colours are fixed here; a theme applied later does not recolour them.
    const CompanyTheme& theme = currentCompanyTheme();
    // The card stays null until its content is laid out, because its constructor takes that
    // content.
    StatusCard parts{.card = nullptr,
                     .icon = new QLabel,
                     .heading = new QLabel,
                     .message = makeMessage(objectNamePrefix + QStringLiteral("_message")),
                     .retry = new QPushButton};

    parts.icon->setObjectName(objectNamePrefix + QStringLiteral("_icon"));
    parts.icon->setAlignment(Qt::AlignCenter);
    parts.icon->setPixmap(glyphIcon(glyph, theme.scheme.error).pixmap(iconSize, iconSize));

    parts.heading->setObjectName(objectNamePrefix + QStringLiteral("_heading"));
    parts.heading->setAlignment(Qt::AlignCenter);
    parts.heading->setWordWrap(true);
    applyTextStyle(parts.heading, CompanyTextStyle::headlineSmall);

    parts.retry->setObjectName(objectNamePrefix + QStringLiteral("_retry"));
    parts.retry->setIcon(glyphIcon(Glyph::refresh, theme.tokens.espresso));
    parts.retry->setIconSize(QSize(20, 20));
    parts.retry->setCursor(Qt::PointingHandCursor);
    setButtonVariant(parts.retry, CompanyButtonVariant::outlined);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(parts.icon);
    column->addSpacing(16);
    column->addWidget(parts.heading);
    column->addSpacing(12);
    column->addWidget(parts.message);
    column->addSpacing(28);
    column->addWidget(parts.retry, 0, Qt::AlignHCenter);
    parts.card = new CompanyGlassCard(content);
    parts.card->setObjectName(objectNamePrefix + QStringLiteral("_card"));
    // This already fills the page, so a page using showCard must not call setBody itself.
    setBody(new CompanyScrollColumn(parts.card, maxCardWidth));
    return parts;
}

} // namespace valtora
