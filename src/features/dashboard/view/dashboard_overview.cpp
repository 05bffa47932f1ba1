/*
 * Lays out the scrolling overview column and rearranges its two cards as the width changes. The
 * scroll area resizes the holder, the holder's layout resizes the ContentBox, and the box reports
 * its width without the shadow gutters to arrange, which sets the direction of the card layout.
 * That direction is also what cardsSideBySide reads. Section choices made in the quick actions are
 * passed on as the overview's own signal.
 */
#include "features/dashboard/view/dashboard_overview.h"

#include "features/dashboard/view/dashboard_hero.h"
#include "features/dashboard/view/dashboard_status_dot.h"
#include "features/dashboard/view/quick_actions_panel.h"
#include "features/dashboard/view/terminal_status_card.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include <functional>

namespace valtora {

namespace {

constexpr int sidePadding = 24;
constexpr int bottomPadding = 32;
constexpr int gap = 20;

QWidget* localModeNotice()
{
    const CompanyThemeTokens& tokens = currentCompanyTheme().tokens;
    auto* notice = new QWidget;
    notice->setObjectName(QStringLiteral("local_mode_notice"));
    auto* row = new QHBoxLayout(notice);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    auto* text =
        new QLabel(DashboardOverview::tr("Data is stored in local SQLite. Synchronisation is handled externally."));
    text->setObjectName(QStringLiteral("local_mode_notice_text"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    applyTextStyle(text, CompanyTextStyle::bodyMedium, tokens.mutedText);
    // Equal stretches on both sides keep the dot and the text together in the middle.
    row->addStretch(1);
    row->addWidget(new DashboardStatusDot(tokens.success, 8), 0, Qt::AlignVCenter);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return notice;
}

} // namespace

// The centred column: asks for the whole maximum width and tells the overview its width, so the
// cards can be arranged for it.
class DashboardOverview::ContentBox final : public QWidget {
public:
    // The callback receives the content width on every resize of the box, with the shadow gutters
    // already taken off.
    explicit ContentBox(std::function<void(int)> resized) : resized_(std::move(resized))
    {
        setMaximumWidth(fullWidth());
    }

    // Maximum box width including the side gutters: with gutters of 20 px each it would be 1180 +
    // 40 = 1220, leaving 1180 px of visible content.
    static int fullWidth()
    {
        const QMargins gutter = CompanyGlassCard::shadowGutter();
        return maxContentWidth + gutter.left() + gutter.right();
    }

    // An aligned widget in a box layout gets no more than its size hint, so the hint has to ask
    // for the full width; the natural width of the children would leave the column too narrow on a
    // wide window.
    QSize sizeHint() const override
    {
        // Wrapped labels make the height depend on the width, so the height is asked for at the
        // same width the hint reports.
        const int height = hasHeightForWidth() ? heightForWidth(fullWidth()) : QWidget::sizeHint().height();
        return {fullWidth(), height};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const QMargins gutter = CompanyGlassCard::shadowGutter();
        resized_(event->size().width() - gutter.left() - gutter.right());
    }

private:
    std::function<void(int)> resized_;
};

// An absent employee, terminal or shift turns into empty text, or 0 for the hero's terminal
// number, instead of being dereferenced.
DashboardOverview::DashboardOverview(const LocalAccessState& state, QWidget* parent)
    : QScrollArea(parent), content_(new ContentBox([this](int width) { arrange(width); })),
      hero_(new DashboardHero(state.employee ? state.employee->loginName : QString(),
                              state.terminal ? state.terminal->branchName : QString(),
                              state.terminal ? state.terminal->terminalNo : 0)),
      statusCard_(new TerminalStatusCard(state.employee ? state.employee->loginName : QString(),
                                         state.terminal ? state.terminal->branchName : QString(),
                                         state.terminal ? QString::number(state.terminal->terminalNo) : QString(),
                                         state.shift ? state.shift->shiftNo : QString())),
      quickActions_(new QuickActionsPanel(state.terminal.value_or(TerminalRegistration{}))),
      cards_(new QBoxLayout(QBoxLayout::LeftToRight))
{
    setObjectName(QStringLiteral("dashboard"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the holder follow the viewport's width. With the horizontal scroll bar off, this is
    // what makes the column narrow along with the window and the cards stack.
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);

    connect(quickActions_, &QuickActionsPanel::sectionChosen, this, &DashboardOverview::sectionChosen);

    // The glass cards carry their shadow in a gutter round them: the column is widened by the side
    // gutters, and the hero and the notice are inset by them, so every visible edge lines up.
    const QMargins gutter = CompanyGlassCard::shadowGutter();
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(0);
    // The stretches 4 and 6 are repeated in arrange, which must restore the same pair when the
    // cards return to one row.
    cards_->addWidget(statusCard_, 4);
    cards_->addWidget(quickActions_, 6);

    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heroRow = new QHBoxLayout;
    heroRow->setContentsMargins(gutter.left(), 0, gutter.right(), 0);
    heroRow->addWidget(hero_);
    column->addLayout(heroRow);
    // The card's top gutter already provides part of the visible distance: with a gutter of 12 px,
    // 8 px are added to reach 20.
    column->addSpacing(gap - gutter.top());
    column->addLayout(cards_);
    // A bottom gutter larger than the gap would give a negative spacing, so it is cut off at 0: a
    // gutter of 28 px gives 20 - 28 = -8, hence 0, and the gutter alone separates card and notice.
    column->addSpacing(qMax(0, gap - gutter.bottom()));
    auto* noticeRow = new QHBoxLayout;
    noticeRow->setContentsMargins(gutter.left(), 0, gutter.right(), 0);
    noticeRow->addWidget(localModeNotice());
    column->addLayout(noticeRow);
    column->addStretch(1);

    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(holder);
    // The box includes the gutters, so they come off the side margins; the visible card edges then
    // stand 24 px from the holder's edge.
    centring->setContentsMargins(sidePadding - gutter.left(), sidePadding, sidePadding - gutter.right(), bottomPadding);
    centring->addStretch(0);
    centring->addWidget(content_, 1);
    centring->addStretch(0);
    centring->setAlignment(content_, Qt::AlignHCenter | Qt::AlignTop);
    setWidget(holder);
    holder->setAutoFillBackground(false); // the page surface shows through
}

bool DashboardOverview::cardsSideBySide() const
{
    return cards_->direction() == QBoxLayout::LeftToRight;
}

// Called with the width inside the gutters: 920 puts the cards side by side, 919 stacks them.
// Nothing is touched while the arrangement stays the same.
void DashboardOverview::arrange(int contentWidth)
{
    const bool sideBySide = contentWidth >= sideBySideWidth;
    if (sideBySide == cardsSideBySide()) return;
    cards_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // In a column the stretches would divide height and not width, so they are cleared while the
    // cards are stacked.
    cards_->setStretch(0, sideBySide ? 4 : 0);
    cards_->setStretch(1, sideBySide ? 6 : 0);
}

} // namespace valtora
