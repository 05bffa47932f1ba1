/*
 * Puts a search field and its button in one row on a glass card, under a heading when there is a
 * title. The constructor makes the row in one of two ways, and addBeside extends that same row
 * later.
 */
#include "ui/widgets/search_card.h"

#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

SearchCard::SearchCard(const SearchCardContent& content, QWidget* parent)
    : CompanyGlassCard(nullptr, QMargins(24, 24, 24, 24), parent)
{
    auto* inside = new QWidget;
    if (content.title.isEmpty()) {
        // Without a title the row is the widget's own layout; with one, the column takes that
        // place and the row is nested in it.
        row_ = new QHBoxLayout(inside);
        row_->setContentsMargins(0, 0, 0, 0);
    } else {
        auto* column = new QVBoxLayout(inside);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(plainLabel(content.title, CompanyTextStyle::titleLarge, LabelWrap::words));
        row_ = new QHBoxLayout;
        column->addLayout(row_);
    }
    row_->setSpacing(12);

    field_ = new QLineEdit;
    field_->setObjectName(content.keys.field);
    field_->setPlaceholderText(content.placeholder);
    if (content.searchGlyph)
        field_->addAction(glyphIcon(Glyph::searchRounded, currentCompanyTheme().ink), QLineEdit::LeadingPosition);
    // The stretch gives the field the spare width, while the button keeps its own.
    row_->addWidget(field_, 1);
    button_ = new QPushButton(content.buttonText);
    button_->setObjectName(content.keys.button);
    setButtonVariant(button_, CompanyButtonVariant::filled);
    row_->addWidget(button_);
    setChild(inside);
}

void SearchCard::addBeside(QWidget* widget)
{
    // Lands to the right of the button, after anything added earlier.
    row_->addWidget(widget);
}

} // namespace valtora
