/*
 * Lays out an access page from parts that the caller has already created. addAccessForm() fills a
 * column from the top, and placeAccessCard() then wraps the widget holding that column in a card
 * and a frame. No state is kept here: the widgets pass to their Qt parents as they enter the
 * layouts.
 */
#include "features/access/view/access_form_layout.h"

#include "features/access/view/access_text_field.h"
#include "features/access/view/failure_banner.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_auth_frame.h"
#include "ui/widgets/company_glass_card.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

QWidget* collapsingHolder(QWidget* control, const QMargins& margins)
{
    // The holder has no parent yet; it gets one when the caller adds it to a laid-out widget.
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(margins);
    layout->addWidget(control);
    return holder;
}

void addAccessForm(QVBoxLayout* column, const QString& objectNamePrefix, const AccessFormParts& parts)
{
    // Each part is used without a null check, so the caller must fill in the whole struct.
    parts.eyebrow->setObjectName(objectNamePrefix + QStringLiteral("_eyebrow"));
    applyTextStyle(parts.eyebrow, CompanyTextStyle::labelSmall);
    parts.heading->setObjectName(objectNamePrefix + QStringLiteral("_heading"));
    parts.heading->setWordWrap(true);
    applyTextStyle(parts.heading, CompanyTextStyle::headlineSmall);
    parts.explanation->setObjectName(objectNamePrefix + QStringLiteral("_explanation"));
    parts.explanation->setWordWrap(true);
    applyTextStyle(parts.explanation, CompanyTextStyle::bodyMedium);

    column->addWidget(parts.eyebrow);
    column->addSpacing(6);
    column->addWidget(parts.heading);
    column->addSpacing(8);
    column->addWidget(parts.explanation);
    column->addSpacing(24);
    column->addWidget(parts.firstField);
    column->addSpacing(16);
    column->addWidget(parts.secondField);
    column->addSpacing(20);
    column->addWidget(collapsingHolder(parts.banner, QMargins(0, 0, 0, 16)));
    column->addWidget(parts.submit);
}

CompanyAuthFrame* placeAccessCard(QWidget* page, QWidget* content, const QString& cardObjectName, Glyph heroGlyph)
{
    auto* card = new CompanyGlassCard(content);
    card->setObjectName(cardObjectName);
    auto* frame =
        new CompanyAuthFrame(card, glyphIcon(heroGlyph, currentCompanyTheme().tokens.gold), QString(), QString());
    // `page` must not have a layout yet, because Qt refuses to install a second one on a widget.
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    return frame;
}

} // namespace valtora
