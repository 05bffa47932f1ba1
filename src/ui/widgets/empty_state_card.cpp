/*
 * Builds the card's whole content once, in the constructor: a tinted icon, the title and the
 * message stacked in a column, handed to the glass card base through setChild. The two setters
 * change only the label texts afterwards; the icon and the text styles stay as construction left
 * them.
 */
#include "ui/widgets/empty_state_card.h"

#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace valtora {

namespace {
constexpr int glyphSize = 32;
} // namespace

EmptyStateCard::EmptyStateCard(const QIcon& icon, const QString& title, const QString& message, QWidget* parent)
    : CompanyGlassCard(nullptr, QMargins(32, 32, 32, 32), parent), title_(new QLabel(title)),
      message_(new QLabel(message))
{
    setObjectName(QStringLiteral("operations_empty_state"));
    const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);

    auto* glyph = new QLabel;
    glyph->setObjectName(QStringLiteral("operations_empty_state_icon"));
    glyph->setFixedSize(glyphSize, glyphSize);
    // Rendered once, with the bronze and the pixel ratio in force at construction.
    glyph->setPixmap(tintedIconPixmap(icon, glyphSize, tokens.bronze, devicePixelRatioF()));

    title_->setObjectName(QStringLiteral("operations_empty_state_title"));
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    applyTextStyle(title_, CompanyTextStyle::titleLarge);

    message_->setObjectName(QStringLiteral("operations_empty_state_message"));
    message_->setAlignment(Qt::AlignHCenter);
    message_->setWordWrap(true);
    applyTextStyle(message_, CompanyTextStyle::bodyMedium);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // The explicit gaps of 12 and 8 are the whole distances; a layout spacing would be added to
    // them.
    column->setSpacing(0);
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(title_);
    column->addSpacing(8);
    column->addWidget(message_);
    // The labels were made without a parent; the column, installed on body, has made them its
    // children.
    setChild(body);
}

void EmptyStateCard::setTitle(const QString& title)
{
    title_->setText(title);
}

void EmptyStateCard::setMessage(const QString& message)
{
    message_->setText(message);
}

} // namespace valtora
