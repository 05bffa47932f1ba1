/*
 * Sets a glyph beside a wrapping sentence, both made once in the constructor; setText() changes
 * only the sentence, and text() reads it back from the label.
 */
#include "features/access/view/information_note.h"

#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace valtora {

InformationNote::InformationNote(const QString& text, QWidget* parent) : QWidget(parent), text_(new QLabel(text))
{
    const CompanyTheme& theme = currentCompanyTheme();
    setObjectName(QStringLiteral("local_access_information_note"));
    auto* glyph = new QLabel;
    glyph->setPixmap(glyphIcon(Glyph::info, theme.tokens.bronze).pixmap(18, 18));
    glyph->setFixedSize(18, 18);
    text_->setObjectName(QStringLiteral("local_access_information_text"));
    text_->setWordWrap(true);
    applyTextStyle(text_, CompanyTextStyle::bodyMedium);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Top alignment keeps the glyph beside the first line when the text wraps, and the stretch
    // below gives the text the remaining width.
    row->addWidget(glyph, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
}

void InformationNote::setText(const QString& text)
{
    text_->setText(text);
}

QString InformationNote::text() const
{
    return text_->text();
}

} // namespace valtora
