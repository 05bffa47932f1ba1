#pragma once

#include "ui/theme/company_theme.h"

#include <QLabel>

namespace valtora {

// A word-wrapped label in one of the theme's text styles.
inline QLabel* styledLabel(const QString& text, CompanyTextStyle style)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    applyTextStyle(label, style);
    return label;
}

} // namespace valtora
