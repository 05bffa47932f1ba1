/*
 * Builds the navigation column: a brand block, a scrolling list of section entries and a local
 * mode badge, all lying on one painted panel. A click on an entry only emits sectionChosen; the
 * highlight moves when the owner calls setSelected, which also scrolls the entry into view.
 * Expansion and width together decide whether labels show, and refreshLabels applies that decision
 * to the brand, the entries, the scroll bar and the badge. It runs from the constructor, from
 * setExpanded and from every resize, so the pane follows an animated width without knowing about
 * the animation.
 */
#include "features/dashboard/view/navigation_pane.h"

#include "features/dashboard/view/dashboard_colours.h"
#include "features/dashboard/view/dashboard_status_dot.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_panel.h"
#include "ui/widgets/company_scroll_cue.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace valtora {

namespace {

constexpr int panePadding = 12;
constexpr int paneRadius = 24;
constexpr int itemRadius = 14;
constexpr int chevronSize = 18;

QFont itemFont()
{
    QFont font = currentCompanyTheme().font(CompanyTextStyle::labelLarge);
    font.setWeight(QFont::DemiBold);
    // Zero absolute spacing replaces any letter spacing that the text style brings along. The same
    // font measures and draws the labels, so the line breaks match what is painted.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return font;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain child widget paints no background by itself; auto fill makes it paint the Window
    // colour set below, which is the whole line.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, withAlpha(currentCompanyTheme().tokens.surface, 0.12));
    line->setPalette(palette);
    return line;
}

// The product's square: a diamond on a gold-to-bronze gradient.
class BrandSquare final : public QWidget {
public:
    explicit BrandSquare(QWidget* parent) : QWidget(parent)
    {
        // The square is 8 px larger than an entry is high, and its size is fixed, so it stays the
        // same when the pane collapses.
        setFixedSize(NavigationItem::itemHeight + 8, NavigationItem::itemHeight + 8);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, tokens.gold);
        gradient.setColorAt(1, tokens.bronze);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(square, gradient);
        const double glyph = 26;
        paintGlyph(painter, QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph), Glyph::diamondRounded,
                   tokens.espresso);
    }
};

} // namespace

// The object name joins a prefix and the page identifier, giving for example "nav_dashboard" for
// the overview, so each section's entry can be found by name. The tool tip is set here and taken
// away by setShowLabel once the label itself is visible.
NavigationItem::NavigationItem(DashboardSection section, QWidget* parent)
    : DashboardHoverButton(parent), section_(section)
{
    setObjectName(QStringLiteral("nav_") + dashboardSectionPageId(section));
    setText(dashboardSectionLabel(section));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(itemHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(itemFont());
    setToolTip(text());
}

void NavigationItem::setSelected(bool selected)
{
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void NavigationItem::setShowLabel(bool show)
{
    if (showLabel_ == show) return;
    showLabel_ = show;
    // The tool tip stands in for the label: it carries the text while only the glyph shows and is
    // empty while the label can be read.
    setToolTip(show ? QString() : text());
    update();
}

QSize NavigationItem::sizeHint() const
{
    // The width covers the glyph and its insets only, never the label. A hint that included the
    // text would ask for more room than the collapsed rail has; the expanding size policy lets the
    // entry fill whatever width the pane gives it.
    return {glyphInset * 2 + glyphSize, itemHeight};
}

QSize NavigationItem::minimumSizeHint() const
{
    return {glyphInset * 2 + glyphSize, itemHeight};
}

// Selection wins over hover and focus: a selected entry keeps its gold fill while the pointer is
// on it. The chosen foreground colour is then shared by the glyph, the label and the chevron, so
// all three change together.
void NavigationItem::paintEvent(QPaintEvent* /*event*/)
{
    const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF area = QRectF(rect());
    QColor foreground = withAlpha(tokens.surface, 0.84);
    if (selected_) {
        QPainterPath fill;
        fill.addRoundedRect(area, itemRadius, itemRadius);
        painter.fillPath(fill, tokens.gold);
        foreground = tokens.espresso;
    } else if (isHovered() || hasKeyboardFocus()) {
        QPainterPath fill;
        fill.addRoundedRect(area, itemRadius, itemRadius);
        painter.fillPath(fill, withAlpha(tokens.surface, 0.10));
        foreground = tokens.surface;
    }

    const QRectF glyph(glyphInset, (height() - glyphSize) / 2.0, glyphSize, glyphSize);
    paintGlyph(painter, glyph, dashboardSectionGlyph(section_), foreground);
    if (!showLabel_) return;

    // The chevron follows the pointer and the selection, but not keyboard focus, which changes
    // only the background and the foreground.
    const bool chevron = isHovered() || selected_;
    const int textLeft = glyphInset + glyphSize + 12;
    // With a chevron the text ends 30 px from the right edge, otherwise 12. The chevron is drawn
    // from 28 to 10 px from that edge, which leaves 2 px between them. The label loses 18 px when
    // the chevron appears, so it may break differently while hovered.
    const int textRight = width() - (chevron ? chevronSize + 12 : 12);
    if (textRight > textLeft) {
        painter.setFont(font());
        painter.setPen(foreground);
        const QStringList lines = labelLines(text(), font(), textRight - textLeft, height());
        painter.drawText(QRect(textLeft, 0, textRight - textLeft, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         lines.join(QLatin1Char('\n')));
    }
    if (chevron)
        paintGlyph(painter,
                   QRectF(width() - 10 - chevronSize, (height() - chevronSize) / 2.0, chevronSize, chevronSize),
                   Glyph::chevronRightRounded, withAlpha(foreground, selected_ ? 0.9 : 0.7));
}

// Returns one line when the text fits, otherwise two lines broken between words, otherwise one
// line cut with an ellipsis. Two lines need at least two words and twice the line spacing within
// the height: a spacing of 20 needs a height of 40 or more.
QStringList NavigationItem::labelLines(const QString& text, const QFont& font, int width, int height)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= width) return {text};
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() > 1 && metrics.lineSpacing() * 2 <= height) {
        // The longest run of words that fits the first line; the rest goes on the second.
        qsizetype taken = 0;
        QString first;
        // Stops before the last word, so the second line always gets at least one. For "Shift
        // Management" only "Shift" is tried: if it fits, the lines are "Shift" and "Management".
        for (qsizetype i = 0; i < words.size() - 1; ++i) {
            const QString longer = first.isEmpty() ? words[i] : first + QLatin1Char(' ') + words[i];
            if (metrics.horizontalAdvance(longer) > width) break;
            first = longer;
            taken = i + 1;
        }
        // When even the first word is too wide, nothing was taken and the whole text falls through
        // to the single cut line.
        if (taken > 0) {
            const QString rest = words.mid(taken).join(QLatin1Char(' '));
            return {first, metrics.elidedText(rest, Qt::ElideRight, width)};
        }
    }
    return {metrics.elidedText(text, Qt::ElideRight, width)};
}

// Builds the pane from top to bottom. Both forms of the brand and the badge, with and without
// words, are created here once; later changes only show or hide them. The order of the sections
// given is the order of the entries.
NavigationPane::NavigationPane(const QList<DashboardSection>& sections, QWidget* parent)
    : QWidget(parent), brandTexts_(new QWidget(this)), statusPanel_(new QLabel(this)),
      statusDotOnly_(new QWidget(this)), list_(new QScrollArea(this))
{
    const CompanyTheme& theme = currentCompanyTheme();
    const CompanyThemeTokens& tokens = theme.tokens;
    setObjectName(QStringLiteral("navigation_pane"));
    setAttribute(Qt::WA_StyledBackground, false);

    // Brand: the square and, with labels, the product name.
    auto* brand = new QWidget(this);
    brand->setObjectName(QStringLiteral("navigation_brand"));
    auto* brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(12);
    brandRow->addWidget(new BrandSquare(brand), 0, Qt::AlignVCenter);
    auto* name = new QLabel(QStringLiteral("VALTORA"), brandTexts_);
    name->setObjectName(QStringLiteral("navigation_brand_name"));
    applyTextStyle(name, CompanyTextStyle::titleMedium, tokens.surface);
    QFont nameFont = name->font();
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    nameFont.setWeight(QFont::Bold);
    name->setFont(nameFont);
    auto* product = new QLabel(QStringLiteral("POINT OF SALE"), brandTexts_);
    product->setObjectName(QStringLiteral("navigation_brand_product"));
    applyTextStyle(product, CompanyTextStyle::labelSmall, tokens.gold);
    auto* brandColumn = new QVBoxLayout(brandTexts_);
    brandColumn->setContentsMargins(0, 0, 0, 0);
    brandColumn->setSpacing(0);
    brandColumn->addWidget(name);
    brandColumn->addWidget(product);
    brandRow->addWidget(brandTexts_, 1, Qt::AlignVCenter);

    // The entries, scrolling when the window is short.
    auto* entries = new QWidget;
    entries->setObjectName(QStringLiteral("navigation_entries"));
    entries->setAutoFillBackground(false);
    auto* entryColumn = new QVBoxLayout(entries);
    entryColumn->setContentsMargins(0, 0, 0, 0);
    entryColumn->setSpacing(4);
    for (const DashboardSection section : sections) {
        auto* entry = new NavigationItem(section, entries);
        items_.insert(section, entry);
        entryColumn->addWidget(entry);
        // The click reports the section and leaves the highlight alone, so an owner that refuses
        // the change simply does not call setSelected.
        connect(entry, &QAbstractButton::clicked, this, [this, section] { emit sectionChosen(section); });
    }
    // The stretch takes the spare height, so the entries stay together at the top of a tall list.
    entryColumn->addStretch(1);
    list_->setObjectName(QStringLiteral("navigation_list"));
    // Tab goes from entry to entry; the list itself is no stop of its own.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setWidgetResizable(true);
    // The entries widget was made without a parent; the scroll area takes ownership of it here.
    list_->setWidget(entries);
    // The scroll area makes its widget paint a background; the entries lie on the pane itself.
    entries->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"
                                        "QScrollBar:vertical { width: 4px; background: transparent; margin: 0; }"
                                        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 0.22);"
                                        " border-radius: 2px; min-height: 24px; }"
                                        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                                        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
    // When the window is short, the list says that more sections lie above or below, and where the
    // selected one is; pressing the sign scrolls there.
    // The fade is a shade rather than the panel's colour, which changes down the panel's gradient.
    CompanyScrollCue::attach(list_, QStringLiteral("navigation"), QColor(0, 0, 0, 150),
                             withAlpha(tokens.surface, 0.9), tokens.gold);

    // Local mode: a panel with the dot and the words, or the dot alone.
    statusPanel_->setObjectName(QStringLiteral("navigation_rail_status"));
    statusPanel_->setText(tr("LOCAL MODE"));
    applyTextStyle(statusPanel_, CompanyTextStyle::labelSmall, tokens.surface);
    statusPanel_->setIndent(0);
    // The left margin of 30 leaves room for the dot, which starts at 14 and is 8 px wide, so the
    // words begin 8 px after it.
    statusPanel_->setContentsMargins(30, 8, 10, 8);
    statusPanel_->setStyleSheet(QStringLiteral("QLabel { background-color: rgba(255, 255, 255, 0.08);"
                                               " border: 1px solid rgba(255, 255, 255, 0.14); border-radius: 12px; }"));
    auto* panelDot = new DashboardStatusDot(tokens.success, 8, statusPanel_);
    // Only the horizontal place is final here; refreshLabels centres the dot vertically once the
    // panel's size hint can be asked for.
    panelDot->move(14, 0);
    statusDotOnly_->setObjectName(QStringLiteral("navigation_rail_status_dot"));
    statusDotOnly_->setFixedHeight(32);
    auto* dotRow = new QHBoxLayout(statusDotOnly_);
    dotRow->setContentsMargins(0, 0, 0, 0);
    dotRow->addStretch(1);
    dotRow->addWidget(new DashboardStatusDot(tokens.success, 10, statusDotOnly_), 0, Qt::AlignCenter);
    dotRow->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(panePadding, panePadding + 4, panePadding, panePadding);
    column->setSpacing(12);
    column->addWidget(brand);
    column->addWidget(divider(this));
    // The list alone takes the spare height, which holds the brand at the top and the badge at the
    // bottom. In a short window it is the list that shrinks and scrolls.
    column->addWidget(list_, 1);
    column->addWidget(divider(this));
    // Both forms of the badge are in the column, but refreshLabels shows just one at a time, and a
    // hidden widget takes no room in the layout.
    column->addWidget(statusPanel_);
    column->addWidget(statusDotOnly_);

    // Brings the parts into their first consistent state; until this call both badges and the
    // brand texts would be shown together.
    refreshLabels();
}

// Records the wish to show labels. In a pane that is still narrow nothing appears yet: the resizes
// that follow call refreshLabels again until the width is enough. Collapsing hides the labels at
// once, before the pane has narrowed.
void NavigationPane::setExpanded(bool expanded)
{
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    refreshLabels();
}

// Visits every entry, so the former selection is cleared in the same pass. A section without an
// entry leaves none highlighted, and revealSelected then scrolls nothing.
void NavigationPane::setSelected(DashboardSection section)
{
    for (auto it = items_.cbegin(); it != items_.cend(); ++it)
        it.value()->setSelected(it.key() == section);
    selected_ = section;
    CompanyScrollCue::setMarked(list_, items_.value(section));
    revealSelected();
}

void NavigationPane::revealSelected()
{
    // Once the list has been laid out, so that the entry's place is known.
    QTimer::singleShot(0, this, [this] {
        // Looks the selection up when the timer fires, so several calls in a row all end at the
        // latest one. The pane is the timer's context, so the call is dropped if the pane is
        // deleted first.
        if (NavigationItem* selected = items_.value(selected_)) CompanyScrollCue::keepClear(list_, selected);
    });
}

// A selection made while the pane was hidden, as in a closed drawer, may have been revealed before
// the list had its final size, so the scrolling is repeated on every show.
void NavigationPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    revealSelected();
}

// Applies one decision to every part that depends on it. This may run at each step of a width
// animation; the entries return early when nothing changed, so only the step that crosses the
// minimum width repaints them.
void NavigationPane::refreshLabels()
{
    // The width test keeps words out of a pane that is expanded but still growing; labels appear
    // only above labelsMinimumWidth, not at it.
    const bool show = expanded_ && width() > labelsMinimumWidth;
    labelsShown_ = show;
    brandTexts_->setVisible(show);
    statusPanel_->setVisible(show);
    statusDotOnly_->setVisible(!show);
    for (NavigationItem* entry : std::as_const(items_))
        entry->setShowLabel(show);
    // The collapsed rail has no room for a scroll bar; it scrolls with the wheel.
    list_->setVerticalScrollBarPolicy(show ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The dot of the panel sits on the panel's text line.
    if (auto* dot = statusPanel_->findChild<DashboardStatusDot*>())
        dot->move(14, (statusPanel_->sizeHint().height() - dot->height()) / 2);
}

void NavigationPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width may have crossed the limit for labels. The scrolling below depends on height
    // alone, so widening the rail does not move the list.
    refreshLabels();
    // A shorter window must not hide the selected entry.
    if (event->size().height() != event->oldSize().height()) revealSelected();
}

void NavigationPane::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // The panel is drawn here beneath all children; the list, its viewport and the entries widget
    // leave their backgrounds unfilled so that its gradient shows through.
    fillEspressoPanel(painter, QRectF(rect()), paneRadius, PanelShading::downward, 0.28,
                      CompanyThemeX::companyTheme(this));
}

} // namespace valtora
