#include "ui/widgets/company_scroll_column.h"

#include "ui/widgets/company_glass_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace valtora {

// Asks for the whole maximum width, so that the centring row gives it that much when there is
// room and less (down to its minimum) when there is not.
class CompanyScrollColumn::WidestBox final : public QWidget {
public:
    WidestBox(int maxWidth, QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMaxWidth(maxWidth);
    }

    void setMaxWidth(int maxWidth)
    {
        maxWidth_ = maxWidth;
        setMaximumWidth(maxWidth);
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        const QSize hint = QWidget::sizeHint();
        const int height = hasHeightForWidth() ? heightForWidth(maxWidth_) : hint.height();
        return {maxWidth_, height};
    }

private:
    int maxWidth_ = 0;
};

CompanyScrollColumn::CompanyScrollColumn(QWidget* child, int maxWidth, QWidget* parent)
    : QScrollArea(parent), holder_(new WidestBox(maxWidth, nullptr)), maxWidth_(maxWidth)
{
    setFrameShape(QFrame::NoFrame);
    // Tab goes from control to control; the column itself is no stop of its own.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    // The column and its box draw nothing of their own: when they grow or shrink with the child,
    // only what was uncovered and the widgets that moved or changed size need painting, not the
    // whole page again.
    content->setAttribute(Qt::WA_StaticContents);
    holder_->setAttribute(Qt::WA_StaticContents);
    auto* column = new QVBoxLayout(content);
    column_ = column;
    column->setContentsMargins(0, 16, 0, 24);
    column->setSpacing(0);
    // Centred by stretches rather than alignment: a box layout then lays wrapped text out at the
    // width the child really gets.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(holder_);
    row->addStretch(1);
    column->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    setWidget(content);
    // setWidget turns the background on; the page surface shows through instead.
    content->setAutoFillBackground(false);
    if (child != nullptr) setChild(child);
}

void CompanyScrollColumn::setChild(QWidget* child)
{
    if (child == child_) return;
    if (child_) delete child_;
    child_ = child;
    holder_->setMaxWidth(fullWidth());
    if (child != nullptr) holder_->layout()->addWidget(child);
}

void CompanyScrollColumn::placeChildAtTop()
{
    if (atTop_) return;
    atTop_ = true;
    // The stretch above the child goes; the one below takes all the room left.
    delete column_->takeAt(0);
}

void CompanyScrollColumn::setFillsHeight(bool fill)
{
    // The row holding the child takes the room the stretches round it took, and the margins that
    // centre a card in the view give their height to the child.
    for (int i = 0; i < column_->count(); ++i)
        column_->setStretch(i, (column_->itemAt(i)->layout() != nullptr) == fill ? 1 : 0);
    column_->setContentsMargins(0, fill ? 0 : 16, 0, fill ? 0 : 24);
}

int CompanyScrollColumn::fullWidth() const
{
    if (qobject_cast<const CompanyGlassCard*>(child_.data()) == nullptr) return maxWidth_;
    const QMargins gutter = CompanyGlassCard::shadowGutter();
    return maxWidth_ + gutter.left() + gutter.right();
}

} // namespace valtora
