/*
 * Stacks a caption over a line edit and can lay a button over the edit's end. The edit sits in a
 * one-cell grid so that setTrailingButton() can put a second widget into the same cell.
 */
#include "features/access/view/access_text_field.h"

#include "ui/theme/company_theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace valtora {

AccessTextField::AccessTextField(const QString& key, Glyph glyph, QWidget* parent)
    : QWidget(parent), caption_(new QLabel), edit_(new QLineEdit), fieldCell_(new QWidget)
{
    const CompanyTheme& theme = currentCompanyTheme();
    caption_->setObjectName(key + QStringLiteral("_label"));
    applyTextStyle(caption_, CompanyTextStyle::labelLarge, theme.tokens.mutedText);
    // The buddy link lets a mnemonic in the caption move the focus to the field.
    caption_->setBuddy(edit_);

    edit_->setObjectName(key);
    edit_->setMinimumHeight(48);
    edit_->addAction(glyphIcon(glyph, theme.tokens.bronze), QLineEdit::LeadingPosition);

    auto* cell = new QGridLayout(fieldCell_);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->addWidget(edit_, 0, 0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(caption_);
    column->addWidget(fieldCell_);
}

void AccessTextField::setCaption(const QString& caption)
{
    caption_->setText(caption);
}

void AccessTextField::setTrailingButton(QAbstractButton* button)
{
    // The button sits over the field's end, inset a little, in a holder as small as itself.
    auto* holder = new QWidget(fieldCell_);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(0);
    row->addWidget(button);
    // The cast holds because the constructor gives fieldCell_ a QGridLayout.
    auto* cell = static_cast<QGridLayout*>(fieldCell_->layout());
    cell->addWidget(holder, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    holder->raise();
    QMargins margins = edit_->textMargins();
    // Keeps typed text from running under the button: a 32 px wide button gives a 40 px margin.
    // The size hint is read once, so the button needs its final icon and size before this call.
    margins.setRight(button->sizeHint().width() + 8);
    edit_->setTextMargins(margins);
}

} // namespace valtora
