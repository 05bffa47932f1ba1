/*
 * Builds the small widgets that the workspace's parts share, so that names, touch sizes and
 * variants are set in one place, and passes asynchronous actions to the common guard. The buttons
 * and the divider are made without a parent, so the caller has to put them in a layout or give
 * them one. The scroll area reports its size according to two switches, each of which makes the
 * layout around it measure again.
 */
#include "features/sales/view/workspace/sales_workspace_controls.h"

#include "core/support/logging.h"
#include "ui/tasks/guarded_action.h"
#include "ui/widgets/plain_label.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

namespace valtora {

QLabel* salesTextLabel(const QString& text, CompanyTextStyle style, const QString& name)
{
    QLabel* label = plainLabel(text, style, LabelWrap::words);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

SalesInnerScroll::SalesInnerScroll(const QString& name, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
}

void SalesInnerScroll::setKeepsContentWidth(bool keeps)
{
    keepsContentWidth_ = keeps;
    updateGeometry();
}

void SalesInnerScroll::setYielding(bool yielding)
{
    if (yielding == yielding_) return;
    yielding_ = yielding;
    updateGeometry();
}

QSize SalesInnerScroll::minimumSizeHint() const
{
    // As wide as what it holds needs, when asked: it never scrolls sideways, so it must not cut
    // that off.
    QSize hint = QScrollArea::minimumSizeHint();
    // Room for the vertical bar is added whether or not it shows: content that needs 300 beside a
    // bar of 14 asks for at least 314.
    if (const QWidget* content = widget(); content && keepsContentWidth_)
        hint.setWidth(qMax(hint.width(), content->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width()));
    return hint;
}

QSize SalesInnerScroll::sizeHint() const
{
    QSize hint = QScrollArea::sizeHint();
    // When yielding, the preferred height is just the minimum set on the area, so longer content
    // does not push its neighbours; extra height has to come from the layout's stretch.
    if (yielding_) hint.setHeight(minimumHeight());
    return hint;
}

QPushButton* salesActionButton(const QString& text, const QString& name, CompanyButtonVariant variant)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setMinimumHeight(salesTouchTarget);
    setButtonVariant(button, variant);
    return button;
}

QToolButton* salesIconButton(Glyph glyph, const QString& tooltip, const QString& name)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setToolTip(tooltip);
    // The button has no text, so the tooltip also serves as its name for screen readers.
    button->setAccessibleName(tooltip);
    button->setIcon(glyphIcon(glyph, currentCompanyTheme().ink));
    button->setIconSize(QSize(24, 24));
    button->setMinimumSize(salesTouchTarget, salesTouchTarget);
    setButtonVariant(button, CompanyButtonVariant::icon);
    return button;
}

QWidget* salesDivider()
{
    auto* line = new QFrame;
    line->setProperty("companyVariant", QStringLiteral("divider"));
    line->setFixedHeight(1);
    return line;
}

QString salesCountText(qsizetype count)
{
    return QString::number(count) + SalesWorkspaceTexts::tr(" record(s) found");
}

void runSalesAction(QObject* context, QCoro::Task<> action)
{
    // A QCoro task can be moved but not copied.
    runGuardedAction(context, std::move(action), logging::localSales);
}

} // namespace valtora
