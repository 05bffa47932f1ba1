/*
 * Turns the design tokens into what Qt needs to look the part: fonts, a palette and an
 * application-wide style sheet. applyCompanyTheme installs all of them and records the theme,
 * after which currentCompanyTheme answers the recorded copy; before that it answers a default
 * built on first use. The text style and button helpers read the current theme when called and
 * write the result into the widget, so they belong after the theme has been applied. A widget
 * styled earlier keeps what it was given.
 */
#include "ui/theme/company_theme.h"

#include "core/fonts/company_fonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace valtora {

namespace {

struct TextStyleSpec {
    bool display; // SpaceGrotesk instead of the text family
    int pixelSize;
    int weight;
    // In pixels, added between characters; a negative value draws them closer together.
    qreal letterSpacing;
};

TextStyleSpec specOf(CompanyTextStyle style)
{
    // No default case, so that a compiler can warn when a new style has no entry here.
    switch (style) {
    case CompanyTextStyle::displaySmall: return {true, 40, 700, -0.6};
    case CompanyTextStyle::headlineMedium: return {true, 30, 700, -0.4};
    case CompanyTextStyle::headlineSmall: return {true, 24, 700, 0};
    case CompanyTextStyle::titleLarge: return {false, 20, 700, 0};
    case CompanyTextStyle::titleMedium: return {false, 16, 600, 0};
    case CompanyTextStyle::bodyLarge: return {false, 16, 400, 0};
    case CompanyTextStyle::bodyMedium: return {false, 14, 400, 0};
    case CompanyTextStyle::labelLarge: return {false, 14, 700, 0.2};
    case CompanyTextStyle::labelSmall: return {false, 12, 700, 1.1};
    }
    // Reached just for a value that no case names; it equals bodyMedium.
    return {false, 14, 400, 0};
}

QFont makeFont(const char* family, int pixelSize, int weight, qreal letterSpacing)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    // Qt 6 weights use the 1 to 1000 scale, so 400, 600 and 700 convert directly to normal,
    // demi-bold and bold.
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QString css(const QColor& colour)
{
    // Red, green and blue are written as 0 to 255 and alpha as a fraction with three decimals, so
    // an opaque colour ends in 1.000. QString::number ignores the locale and writes a point, where
    // a decimal comma would break the rgba() list.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 3));
}

QColor withOpacity(QColor colour, qreal opacity)
{
    // Scales the alpha already there: a colour at 0.5 taken to 0.38 ends at 0.19, while an opaque
    // one ends at 0.38.
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// Returns a reference to the pointer, so that showCompanyThemeColours can set it and
// currentCompanyTheme can read it. It is null until a theme has been shown.
CompanyTheme*& appliedTheme()
{
    static CompanyTheme* theme = nullptr;
    return theme;
}

} // namespace

CompanyTheme buildCompanyTheme()
{
    const CompanyThemeTokens tokens = CompanyThemeTokens::company();
    // fromRgba reads the value as alpha, red, green, blue: here opaque, with 27, 20 and 14. The FF
    // in front matters, since without it the colour would be fully transparent.
    const QColor ink = QColor::fromRgba(0xFF1B140E);
    return {
        .scheme =
            {
                .primary = tokens.gold,
                .onPrimary = ink,
                .secondary = tokens.espresso,
                .onSecondary = QColor::fromRgba(0xFFF8F7F5),
                .error = QColor::fromRgba(0xFFB43A2E),
                .onError = QColor::fromRgba(0xFFFFF9F4),
                .surface = tokens.surface,
                .onSurface = ink,
                .outline = tokens.outline,
            },
        .tokens = tokens,
        .ink = ink,
        .scaffoldBackground = tokens.ivory,
        .warning = QColor::fromRgba(0xFFB26A00),
    };
}

QFont CompanyTheme::font(CompanyTextStyle style) const
{
    const TextStyleSpec spec = specOf(style);
    return makeFont(spec.display ? company_fonts::displayFamily : company_fonts::textFamily, spec.pixelSize,
                    spec.weight, spec.letterSpacing);
}

// An empty answer means that the style has no colour of its own, and applyTextStyle then leaves
// the widget's palette alone. Styles without a case here use the ink colour.
std::optional<QColor> CompanyTheme::textColor(CompanyTextStyle style) const
{
    switch (style) {
    case CompanyTextStyle::bodyMedium: return tokens.mutedText;
    case CompanyTextStyle::labelLarge: return std::nullopt;
    case CompanyTextStyle::labelSmall: return tokens.bronze;
    default: return ink;
    }
}

QFont CompanyTheme::defaultFont() const
{
    return makeFont(company_fonts::textFamily, 14, 400, 0);
}

QPalette CompanyTheme::palette() const
{
    QPalette palette;
    const QColor faded = withOpacity(ink, 0.38);
    palette.setColor(QPalette::Window, scaffoldBackground);
    // Setting a role without a group sets it for the active, inactive and disabled groups alike.
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, scheme.surface);
    palette.setColor(QPalette::AlternateBase, tokens.ivory);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Button, scheme.surface);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::BrightText, scheme.onError);
    palette.setColor(QPalette::Highlight, scheme.primary);
    palette.setColor(QPalette::HighlightedText, scheme.onPrimary);
    palette.setColor(QPalette::PlaceholderText, withOpacity(tokens.mutedText, 0.8));
    palette.setColor(QPalette::ToolTipBase, scheme.surface);
    palette.setColor(QPalette::ToolTipText, ink);
    palette.setColor(QPalette::Link, tokens.bronze);
    palette.setColor(QPalette::LinkVisited, tokens.bronze);
    palette.setColor(QPalette::Light, scheme.surface);
    palette.setColor(QPalette::Midlight, tokens.ivory);
    palette.setColor(QPalette::Mid, tokens.gold.lighter(120));
    palette.setColor(QPalette::Dark, tokens.bronze);
    palette.setColor(QPalette::Shadow, tokens.espresso);
    // Has to follow the settings above, which cover the disabled group too and would overwrite the
    // faded ink.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faded);
    return palette;
}

// Fills a template in which each colour is a name starting with @. The sizes are tuned to each
// other. A focused text field gets a border 1 px thicker and padding 1 px smaller, so its text
// does not move: 1 + 12 and 2 + 11 are both 13. Minimum heights exclude padding and border: filled
// buttons reach 44 + 2 x 2 = 48 px and outlined ones 46 + 2 x 1 = 48 px, while icon buttons reach
// 26 + 2 x 8 + 2 x 1 = 44 px.
QString CompanyTheme::styleSheet() const
{
    // No font and no QLabel colour here: views set those through setFont and their palette, which
    // a style sheet rule would override.
    QString sheet = QStringLiteral(R"(
QToolTip { color: @ink; background-color: @surface; border: 1px solid @outline; border-radius: 6px; padding: 6px 8px; }

QPushButton {
    background-color: @surface; color: @espresso; border: 1px solid @outline; border-radius: 14px;
    padding: 0px 18px; min-height: 44px; min-width: 44px;
}
QPushButton:hover { background-color: @ivory; }
QPushButton:focus { border-color: @gold; }
QPushButton:pressed { background-color: @espressoPressed; }
QPushButton:disabled { color: @espressoDisabled; border-color: @espressoDisabledBorder; }

QPushButton[companyVariant="chip"] {
    background-color: @surface; color: @espresso; border: 1px solid @outline; border-radius: 22px;
    padding: 0px 18px; min-height: 44px;
}
QPushButton[companyVariant="chip"]:hover { background-color: @ivory; }
QPushButton[companyVariant="chip"]:focus { border-color: @gold; }
QPushButton[companyVariant="chip"]:checked { background-color: @espresso; color: @surface; border-color: @espresso; }
QPushButton[companyVariant="chip"]:disabled { color: @espressoDisabled; border-color: @espressoDisabledBorder; }

QComboBox { min-height: 44px; }

QPushButton[companyVariant="filled"] {
    background-color: @gold; color: @ink; border: 2px solid transparent; border-radius: 14px;
    padding: 0px 20px; min-height: 44px;
}
QPushButton[companyVariant="filled"]:focus { border-color: @espresso; }
QPushButton[companyVariant="filled"]:hover { background-color: @goldHover; }
QPushButton[companyVariant="filled"]:pressed { background-color: @goldPressed; }
QPushButton[companyVariant="filled"]:disabled { background-color: @goldDisabled; color: @inkDisabled; }

QPushButton[companyVariant="outlined"] {
    background-color: transparent; color: @espresso; border: 1px solid @espresso; border-radius: 14px;
    padding: 0px 20px; min-height: 46px; min-width: 46px;
}
QPushButton[companyVariant="outlined"]:hover { background-color: @espressoHover; }
QPushButton[companyVariant="outlined"]:focus { background-color: @espressoHover; border-color: @gold; }
QPushButton[companyVariant="outlined"]:pressed { background-color: @espressoPressed; }
QPushButton[companyVariant="outlined"]:disabled { color: @espressoDisabled; border-color: @espressoDisabledBorder; }

QToolButton[companyVariant="icon"], QPushButton[companyVariant="icon"] {
    background-color: @iconGround; color: @ink; border: 1px solid @outline; border-radius: 12px; padding: 8px;
    min-height: 26px; min-width: 26px;
}
QToolButton[companyVariant="icon"]:hover, QPushButton[companyVariant="icon"]:hover { background-color: @surface; }
QToolButton[companyVariant="icon"]:focus, QPushButton[companyVariant="icon"]:focus { border-color: @gold; }
QToolButton[companyVariant="icon"]:pressed, QPushButton[companyVariant="icon"]:pressed { background-color: @ivory; }

QPushButton[companyVariant="outlinedOnDark"] {
    background-color: transparent; color: @surface; border: 1px solid @onDarkBorder; border-radius: 14px;
    padding: 0px 18px; min-height: 42px; min-width: 42px;
}
QPushButton[companyVariant="iconOnDark"], QToolButton[companyVariant="iconOnDark"] {
    background-color: @onDarkGround; color: @surface; border: 1px solid @onDarkBorder; border-radius: 12px;
    padding: 0px; min-height: 42px; min-width: 42px;
}
QPushButton[companyVariant="outlinedOnDark"]:focus, QPushButton[companyVariant="iconOnDark"]:focus,
QToolButton[companyVariant="iconOnDark"]:focus { border-color: @gold; }
QPushButton[companyVariant="outlinedOnDark"]:hover, QPushButton[companyVariant="iconOnDark"]:hover,
QToolButton[companyVariant="iconOnDark"]:hover { background-color: @onDarkHover; }
QPushButton[companyVariant="outlinedOnDark"]:disabled, QPushButton[companyVariant="iconOnDark"]:disabled,
QToolButton[companyVariant="iconOnDark"]:disabled { color: @onDarkDisabled; border-color: @onDarkGround; }

QLineEdit, QPlainTextEdit, QTextEdit {
    background-color: @fieldFill; color: @ink; border: 1px solid @outline; border-radius: 14px;
    padding: 12px 14px; selection-background-color: @gold; selection-color: @ink;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid @gold; padding: 11px 13px; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: @inkDisabled; background-color: @fieldFillDisabled; }

QFrame[companyVariant="card"] { background-color: @cardFill; border: 1px solid @outline; border-radius: 20px; }
QFrame[companyVariant="divider"] { background-color: @outline; border: none; min-height: 1px; max-height: 1px; }

QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: @scrollHandle; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:horizontal { background: @scrollHandle; border-radius: 3px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)");
    // The order is part of the logic, because the names are replaced one after another over the
    // whole sheet. A name that begins with another must stand before it: @espressoDisabledBorder,
    // then @espressoDisabled, then @espresso. The other way round, the border name would turn into
    // a colour followed by the stray word DisabledBorder, and the rule would be invalid. A new
    // name used in the sheet needs an entry here, or it stays in the text as it is.
    const std::pair<const char*, QString> values[] = {
        {"@goldHover", css(tokens.gold.lighter(106))},
        {"@goldPressed", css(tokens.gold.darker(108))},
        {"@goldDisabled", css(withOpacity(tokens.gold, 0.38))},
        {"@gold", css(tokens.gold)},
        {"@inkDisabled", css(withOpacity(ink, 0.38))},
        {"@ink", css(ink)},
        {"@espressoHover", css(withOpacity(tokens.espresso, 0.08))},
        {"@espressoPressed", css(withOpacity(tokens.espresso, 0.14))},
        {"@espressoDisabledBorder", css(withOpacity(tokens.espresso, 0.2))},
        {"@espressoDisabled", css(withOpacity(tokens.espresso, 0.38))},
        {"@espresso", css(tokens.espresso)},
        {"@iconGround", css(withOpacity(tokens.surface, 0.72))},
        {"@fieldFillDisabled", css(withOpacity(tokens.surface, 0.4))},
        {"@fieldFill", css(withOpacity(tokens.surface, 0.82))},
        {"@cardFill", css(withOpacity(tokens.surface, 0.82))},
        {"@scrollHandle", css(withOpacity(tokens.espresso, 0.28))},
        {"@onDarkBorder", css(withOpacity(tokens.surface, 0.42))},
        {"@onDarkGround", css(withOpacity(tokens.surface, 0.10))},
        {"@onDarkHover", css(withOpacity(tokens.surface, 0.16))},
        {"@onDarkDisabled", css(withOpacity(tokens.surface, 0.38))},
        {"@surface", css(tokens.surface)},
        {"@ivory", css(tokens.ivory)},
        {"@outline", css(tokens.outline)},
    };
    // Longer names first, so that "@gold" does not eat "@goldHover".
    for (const auto& [name, value] : values) sheet.replace(QLatin1String(name), value);
    return sheet;
}

void applyCompanyTheme(QApplication& application, const CompanyTheme& theme)
{
    // Registered first, since the default font set below asks for one of these families by name.
    company_fonts::registerCompanyFonts();
    // The application takes the style over. Should Fusion not be available, create returns null
    // and the current style stays.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) application.setStyle(fusion);
    application.setPalette(theme.palette());
    application.setFont(theme.defaultFont());
    application.setStyleSheet(theme.styleSheet());
    // Sets the same palette once more; what it adds here is recording the theme for
    // currentCompanyTheme.
    showCompanyThemeColours(application, theme);
}

// Switches the palette and the recorded theme but leaves the style sheet and the default font as
// they are. Colours that come from the sheet therefore change only through applyCompanyTheme.
void showCompanyThemeColours(QApplication& application, const CompanyTheme& theme)
{
    application.setPalette(theme.palette());
    // A copy with static lifetime, so the caller's theme may go away afterwards. Later calls
    // overwrite the same object: references obtained from currentCompanyTheme after the first call
    // stay valid and show the new values.
    static CompanyTheme current;
    current = theme;
    appliedTheme() = &current;
}

const CompanyTheme& currentCompanyTheme()
{
    if (const CompanyTheme* applied = appliedTheme()) return *applied;
    // Built once, when something asks before a theme has been shown. A reference taken at this
    // stage keeps pointing to this default and does not follow a theme shown later.
    static const CompanyTheme company = buildCompanyTheme();
    return company;
}

namespace CompanyThemeX {
const CompanyThemeTokens& companyTheme(const QWidget* /*context*/)
{
    // The widget plays no part: one theme holds for the whole application, so a null context works
    // as well.
    return currentCompanyTheme().tokens;
}
} // namespace CompanyThemeX

void applyTextStyle(QWidget* widget, CompanyTextStyle style)
{
    const CompanyTheme& theme = currentCompanyTheme();
    widget->setFont(theme.font(style));
    // The overload sets the same font again and adds the colour. For labelLarge there is no
    // colour, so the font is the only change.
    if (const auto colour = theme.textColor(style)) applyTextStyle(widget, style, *colour);
}

void applyTextStyle(QWidget* widget, CompanyTextStyle style, const QColor& colour)
{
    widget->setFont(currentCompanyTheme().font(style));
    // Starts from the widget's own palette so that its other roles survive. Both text roles are
    // set because labels draw with WindowText and input fields with Text. The colour goes to the
    // disabled group as well, so a widget styled this way no longer fades its text when disabled.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void setButtonVariant(QAbstractButton* button, CompanyButtonVariant variant)
{
    // Indexed by the variant's numeric value, so the order must match the enumerators, and a
    // variant added there needs a name here. Each name must also equal the companyVariant value
    // that the style sheet's selectors test for.
    static const char* const names[] = {"filled", "outlined", "icon", "outlinedOnDark", "iconOnDark"};
    button->setProperty("companyVariant", QString::fromLatin1(names[static_cast<int>(variant)]));
    // Set on the widget because the style sheet deliberately names no font.
    button->setFont(currentCompanyTheme().font(CompanyTextStyle::labelLarge));
    // A dynamic property is matched only when the style sheet polishes the widget again.
    button->style()->unpolish(button);
    // Polishing after unpolishing evaluates the selectors against the new property value; without
    // it, a button already polished would keep its former look.
    button->style()->polish(button);
}

} // namespace valtora
