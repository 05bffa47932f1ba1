#pragma once

// The company theme: one light theme built once at start-up and applied to the application
// (palette, default font, style sheet). Views read the company colours from it through
// CompanyThemeX::companyTheme and take their fonts from the text styles.

#include "ui/theme/company_theme_tokens.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

class QAbstractButton;
class QApplication;
class QWidget;

namespace valtora {

// The colour scheme of the theme (light).
struct CompanyColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor outline;

    bool operator==(const CompanyColorScheme&) const = default;
};

// The text styles the screens use.
enum class CompanyTextStyle {
    displaySmall,   // SpaceGrotesk 40, bold
    headlineMedium, // SpaceGrotesk 30, bold
    headlineSmall,  // SpaceGrotesk 24, bold
    titleLarge,     // 20, bold
    titleMedium,    // 16, semi-bold
    bodyLarge,      // 16
    bodyMedium,     // 14, muted text colour
    labelLarge,     // 14, bold, colour inherited from the control
    labelSmall,     // 12, bold, bronze
};

// The look a push or tool button takes from the style sheet.
enum class CompanyButtonVariant {
    filled,   // gold with ink text
    outlined, // espresso text, glyph and border; at least 48 x 48
    icon,     // ink glyph on translucent white with an outline border
    // The same two looks on dark panels (top bar, hero): white text, glyph and border.
    outlinedOnDark,
    iconOnDark,
};

struct CompanyTheme {
    CompanyColorScheme scheme;
    CompanyThemeTokens tokens;
    QColor ink;                // on-primary and on-surface; the colour of most text
    QColor scaffoldBackground; // the page background
    // Held or waiting states that need someone to act (money held, a control refused until work is
    // finished): neither a failure nor good news.
    QColor warning;

    QFont font(CompanyTextStyle style) const;
    // The colour of a style; none when the style inherits the colour of its control.
    std::optional<QColor> textColor(CompanyTextStyle style) const;
    // The default font of every text: IBMPlexSans at body medium's size.
    QFont defaultFont() const;
    QPalette palette() const;
    QString styleSheet() const;

    bool operator==(const CompanyTheme&) const = default;
};

CompanyTheme buildCompanyTheme();

// Registers the company fonts and applies the theme to the application (base style Fusion, so the
// terminal looks the same on every desktop). The theme becomes the current one.
void applyCompanyTheme(QApplication& application, const CompanyTheme& theme);

// Makes `theme` the current one and gives the application its palette, leaving the style sheet as
// it is: one frame of a theme transition (see CompanyThemeTransition), which views paint from.
void showCompanyThemeColours(QApplication& application, const CompanyTheme& theme);

// The current theme: the one applied last, else the company theme.
const CompanyTheme& currentCompanyTheme();

namespace CompanyThemeX {
// The company colours of the theme that `context` is drawn with (the application's theme).
const CompanyThemeTokens& companyTheme(const QWidget* context = nullptr);
} // namespace CompanyThemeX

// Gives a widget the font of a text style and, unless the style inherits it, its colour
// (WindowText and Text roles of the widget's palette).
void applyTextStyle(QWidget* widget, CompanyTextStyle style);
// The same with an explicit colour (text on dark panels, error texts).
void applyTextStyle(QWidget* widget, CompanyTextStyle style, const QColor& color);

// Marks a button for one of the style sheet's button looks and gives it the label large font.
void setButtonVariant(QAbstractButton* button, CompanyButtonVariant variant);

} // namespace valtora
