#pragma once

#include <QLayout>
#include <QList>

namespace valtora {

// Lays its widgets out left to right and starts a new row where the next one does not fit, like
// words in a paragraph: a line of small facts (a code, a reference, a price) that takes one row when
// there is room and two or three in a narrow column, never wider than the column: an item wider
// than the column (a word-wrapped label) takes a row of its own and wraps there.
class WrappingRowLayout final : public QLayout {
public:
    explicit WrappingRowLayout(QWidget* parent = nullptr, int horizontalSpacing = 12, int verticalSpacing = 2);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures when `apply` is false); answers the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int horizontalSpacing_;
    int verticalSpacing_;
};

} // namespace valtora
