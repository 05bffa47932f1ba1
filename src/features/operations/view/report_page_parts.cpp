/*
 * Implements the wrapping layout, the two-way selector, the run button and the helpers that report
 * screens are assembled from. The layout does its measuring and its placing in one routine,
 * arrange(), so the height it promises matches the lines it later sets. The selector leaves its
 * state to a QButtonGroup, whose ids 0 and 1 are the indexes callers see.
 */
#include "features/operations/view/report_page_parts.h"

#include "ui/widgets/company_progress_indicator.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace valtora {

ReportFlowLayout::ReportFlowLayout(QWidget* parent, int spacing) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

// A QLayout subclass has to delete its own items. takeAt() returns null once the list is empty,
// which ends the loop.
ReportFlowLayout::~ReportFlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ReportFlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

// Qt walks a layout by raising the index until it gets null, so an index out of range must not
// reach the list.
QLayoutItem* ReportFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* ReportFlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int ReportFlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

// Items can wrap, so the width need only hold the widest one: items of 100 x 30 and 240 x 20 give
// 240 x 30 plus margins.
QSize ReportFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items_)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void ReportFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Returns the height used and moves the items only when `apply` is set. With a width of 300,
// spacing 12, no margins and items 140, 140 and 100 wide, all 30 high, the second ends at 292 and
// fits. The third would start at 304, so it goes to y = 42 and the height is 72.
int ReportFlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        // A hidden widget takes no place and leaves no gap.
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // The first item of a line never wraps, which would leave a blank line. QRect::right() is
        // one less than x + width, hence the + 1.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + spacing();
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing();
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

ReportSegments::ReportSegments(const QString& first, const QString& firstKey, const QString& second,
                               const QString& secondKey, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    int index = 0;
    for (const auto& [text, key] : {std::pair{first, firstKey}, std::pair{second, secondKey}}) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(key);
        button->setCheckable(true);
        setButtonVariant(button, CompanyButtonVariant::outlined);
        showCheckedAsChosen(button);
        group_->addButton(button, index++);
        layout->addWidget(button);
    }
    group_->setExclusive(true);
    group_->button(0)->setChecked(true);
    // idClicked comes from clicks and not from setChecked(), so setCurrent() moves the selection
    // without emitting `chosen`.
    connect(group_, &QButtonGroup::idClicked, this, &ReportSegments::chosen);
}

int ReportSegments::current() const
{
    return group_->checkedId();
}

void ReportSegments::setCurrent(int index)
{
    if (QAbstractButton* button = group_->button(index)) button->setChecked(true);
}

QPushButton* ReportSegments::segment(int index) const
{
    // The cast holds because the constructor puts nothing but QPushButtons in the group; another
    // index gives null.
    return static_cast<QPushButton*>(group_->button(index));
}

ReportRunButton::ReportRunButton(const QString& text, Glyph glyph, const QString& key, QWidget* parent)
    : QPushButton(text, parent), icon_(glyphIcon(glyph, currentCompanyTheme().ink)),
      spinner_(new CompanyProgressIndicator(16, this))
{
    setObjectName(key);
    setButtonVariant(this, CompanyButtonVariant::filled);
    setIcon(icon_);
    spinner_->hide();
}

// Changes the look and the flag but leaves the button enabled, so a click handler has to check for
// itself whether a run is under way.
void ReportRunButton::setBusy(bool busy)
{
    busy_ = busy;
    setIcon(busy ? QIcon() : icon_);
    spinner_->setVisible(busy);
}

void ReportRunButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // The spinner is in no layout and is placed by hand: 16 px high in a button of 40, it sits at
    // y = 12.
    spinner_->move(12, (height() - spinner_->height()) / 2);
}

void showCheckedAsChosen(QPushButton* button)
{
    const CompanyThemeTokens& tokens = currentCompanyTheme().tokens;
    QColor fill = tokens.gold;
    fill.setAlphaF(0.28);
    // HexArgb keeps the opacity, which the plain name() would drop: 0.28 becomes the leading pair
    // 47.
    button->setStyleSheet(QStringLiteral("QPushButton:checked { background-color: %1; border: 2px solid %2; }")
                              .arg(fill.name(QColor::HexArgb), tokens.gold.name()));
}

DataTableRow reportTableRow(QList<DataTableCell> cells, std::function<void()> onSelect)
{
    DataTableRow row;
    row.cells = std::move(cells);
    row.onSelect = std::move(onSelect);
    return row;
}

QIcon reportIcon(Glyph glyph)
{
    return glyphIcon(glyph, Qt::black);
}

void clearReportLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Later: the widget may be the sender of the signal that led here (a retry button, a row).
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // Deleting a nested layout would leave its widgets on the page, so it is emptied first.
        if (QLayout* inner = item->layout()) clearReportLayout(inner);
        delete item;
    }
}

} // namespace valtora
