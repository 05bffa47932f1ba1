#include "ui/pages/company_status_page.h"

#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/theme/page_metrics.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/company_page_surface.h"
#include "ui/widgets/company_top_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

namespace {
constexpr int iconSize = 48;
}

void layOutTopBarPage(QWidget* page, CompanyTopBar* topBar, QWidget* body)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(page_metrics::margin, page_metrics::margin, page_metrics::margin, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(body, 1);

    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new CompanyPageSurface(content, page));
}

DatabaseUnavailableCard makeDatabaseUnavailableCard(const QString& objectNamePrefix)
{
    const CompanyTheme& theme = currentCompanyTheme();
    DatabaseUnavailableCard parts{
        .card = nullptr, .icon = new QLabel, .heading = new QLabel, .message = new QLabel, .retry = new QPushButton};

    parts.icon->setObjectName(objectNamePrefix + QStringLiteral("_icon"));
    parts.icon->setAlignment(Qt::AlignCenter);
    parts.icon->setPixmap(glyphIcon(Glyph::storage, theme.scheme.error).pixmap(iconSize, iconSize));

    parts.heading->setObjectName(objectNamePrefix + QStringLiteral("_heading"));
    parts.heading->setAlignment(Qt::AlignCenter);
    parts.heading->setWordWrap(true);
    applyTextStyle(parts.heading, CompanyTextStyle::headlineSmall);

    parts.message->setObjectName(objectNamePrefix + QStringLiteral("_message"));
    parts.message->setAlignment(Qt::AlignCenter);
    parts.message->setWordWrap(true);
    applyTextStyle(parts.message, CompanyTextStyle::bodyLarge, theme.tokens.mutedText);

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
    return parts;
}

} // namespace valtora
