#include "ui/widgets/plain_label.h"

#include <QLabel>

namespace valtora {

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Set before the text, so that the text is never once read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* plainLabel(const QString& text, CompanyTextStyle style, LabelWrap wrap, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent);
    applyTextStyle(label, style);
    label->setWordWrap(wrap == LabelWrap::words);
    return label;
}

} // namespace valtora
