#pragma once

// The label every screen builds its texts with. Texts from the ERP and the catalogue (names,
// references, descriptions, messages) may hold "<" or "&": a label always shows them as they are,
// never as markup, so one helper makes them all.

#include "ui/theme/company_theme.h"

#include <QString>

class QLabel;
class QWidget;

namespace valtora {

enum class LabelWrap { none, words };

// A plain-text label in the widget's inherited font.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);
// A plain-text label in a text style (its font and, unless the style inherits it, its colour).
QLabel* plainLabel(const QString& text, CompanyTextStyle style, LabelWrap wrap = LabelWrap::none,
                   QWidget* parent = nullptr);

} // namespace valtora
