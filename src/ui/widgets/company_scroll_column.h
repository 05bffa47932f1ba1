#pragma once

#include <QPointer>
#include <QScrollArea>

class QVBoxLayout;

namespace valtora {

// A vertically scrolling area whose child is centred both ways and at most `maxWidth` wide (it
// takes the whole width up to that). Pages use it for their main card, so that a small window
// scrolls instead of squeezing the card. For a CompanyGlassCard the width is the visible card's:
// the column adds the card's shadow gutter.
class CompanyScrollColumn : public QScrollArea {
    Q_OBJECT

public:
    explicit CompanyScrollColumn(QWidget* child = nullptr, int maxWidth = 520, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    void setChild(QWidget* child);
    int maxChildWidth() const { return maxWidth_; }
    // The width the child takes when there is room: maxWidth plus a glass card's shadow gutter.
    int fullWidth() const;
    // A page that is longer than a card: its child starts at the top instead of being centred
    // vertically, so that a short section does not drop the page's heading down the window.
    void placeChildAtTop();
    // A working screen: the child takes the whole height of the view when it needs no more (its
    // own parts then share that height), instead of being centred at its natural height. The
    // column still scrolls when the view is lower than the child's minimum.
    void setFillsHeight(bool fill);

private:
    class WidestBox;
    WidestBox* holder_;
    QVBoxLayout* column_ = nullptr;
    bool atTop_ = false;
    QPointer<QWidget> child_;
    int maxWidth_;
};

} // namespace valtora
