/*
 * Lays out a scrolling page whose header stays while the body under it can be exchanged. The
 * constructor nests a column for header and body in a content box, centres that box in a row and
 * puts the row on a canvas that the scroll area owns. setChild appends the body to the content
 * column, so it depends on that column being in place.
 */
#include "ui/pages/titled_page.h"

#include "ui/focus/page_focus.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace valtora {

namespace {
constexpr int glyphSize = 24;
constexpr int tilePadding = 16;
constexpr int tileRadius = 16;
constexpr double tileOpacity = 0.18;
} // namespace

// Asks for the whole maximum width, so that the centring row gives it that much when there is room
// and less when there is not.
class TitledPage::ContentBox final : public QWidget {
public:
    explicit ContentBox(QWidget* parent) : QWidget(parent)
    {
        setMaximumWidth(maxContentWidth);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override
    {
        // Wrapped text gets lower as it gets wider, so the height is worked out for the same 1440
        // px the hint names. The plain hint could pair that width with the height of a narrower
        // layout.
        const int height = hasHeightForWidth() ? heightForWidth(maxContentWidth) : QWidget::sizeHint().height();
        return {maxContentWidth, height};
    }
};

TitledPage::TitledPage(const QString& title, const QString& subtitle, const QIcon& icon, QWidget* child,
                       QWidget* parent)
    : QScrollArea(parent), content_(new ContentBox(nullptr)), title_(new QLabel(title)), subtitle_(new QLabel(subtitle))
{
    const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);
    setObjectName(QStringLiteral("operations_workspace"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);

    auto* tile = new QLabel;
    tile->setObjectName(QStringLiteral("operations_workspace_icon"));
    // 24 px of glyph and 16 px of padding on both sides make a 56 px tile.
    tile->setFixedSize(glyphSize + 2 * tilePadding, glyphSize + 2 * tilePadding);
    tile->setAlignment(Qt::AlignCenter);
    // Rendered for the pixel ratio at construction: at 1.5 the 24 px glyph gets 36 device pixels.
    tile->setPixmap(tintedIconPixmap(icon, glyphSize, tokens.bronze, devicePixelRatioF()));
    QColor ground = tokens.gold;
    ground.setAlphaF(tileOpacity);
    tile->setStyleSheet(QStringLiteral("QLabel { background-color: rgba(%1, %2, %3, %4); border-radius: %5px; }")
                            .arg(ground.red())
                            .arg(ground.green())
                            .arg(ground.blue())
                            .arg(ground.alphaF())
                            .arg(tileRadius));

    title_->setObjectName(QStringLiteral("operations_workspace_title"));
    title_->setWordWrap(true);
    applyTextStyle(title_, CompanyTextStyle::headlineMedium);
    subtitle_->setObjectName(QStringLiteral("operations_workspace_subtitle"));
    subtitle_->setWordWrap(true);
    applyTextStyle(subtitle_, CompanyTextStyle::bodyLarge);

    auto* headings = new QVBoxLayout;
    headings->setContentsMargins(0, 0, 0, 0);
    headings->setSpacing(0);
    headings->addWidget(title_);
    headings->addSpacing(4);
    headings->addWidget(subtitle_);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    header->addWidget(tile, 0, Qt::AlignVCenter);
    header->addSpacing(16);
    header->addLayout(headings, 1);

    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addSpacing(24);

    auto* canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("operations_workspace_canvas"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Centred by stretches rather than alignment: the box layout then lays wrapped text out at the
    // width the content really gets.
    row->addStretch(1);
    row->addWidget(content_);
    row->addStretch(1);
    auto* page = new QVBoxLayout(canvas);
    page->setContentsMargins(24, 24, 24, 32);
    page->setSpacing(0);
    page->addLayout(row);
    // Takes up spare height, so that a short page stays at the top of a tall window.
    page->addStretch(1);
    setWidget(canvas);
    // setWidget turns the background on; the page surface shows through instead.
    canvas->setAutoFillBackground(false);
    // A short window shows the control the keyboard is on, however it got there.
    followFocus(this);

    // Comes last because setChild needs the layout of content_.
    if (child != nullptr) setChild(child);
}

void TitledPage::setChild(QWidget* child)
{
    // Passing the current body again must stop here; otherwise it would be deleted and then added
    // to the layout.
    if (child == child_) return;
    // child_ is a QPointer and turns null if the body was destroyed elsewhere, so nothing is
    // deleted twice. The deletion is immediate: do not call this from code still running inside
    // the old body.
    if (child_) delete child_;
    child_ = child;
    if (child != nullptr) content_->layout()->addWidget(child);
}

void TitledPage::setTitle(const QString& title)
{
    title_->setText(title);
}

void TitledPage::setSubtitle(const QString& subtitle)
{
    subtitle_->setText(subtitle);
}

} // namespace valtora
