#pragma once

#include <QList>
#include <QWidget>

namespace valtora {

// Cells in two columns when the grid is at least `twoColumnWidth` wide, in one otherwise (the
// overview's status values and quick action tiles). Every row is as tall as the tallest cell hint;
// the grid answers its height for a width, so the column around it makes room for the rows.
class ResponsiveGrid : public QWidget {
    Q_OBJECT

public:
    ResponsiveGrid(int twoColumnWidth, int spacing, QWidget* parent = nullptr);

    void addCell(QWidget* cell);
    // The columns at the current width.
    int columns() const { return columnsFor(width()); }
    int columnsFor(int width) const { return width >= twoColumnWidth_ ? 2 : 1; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowHeight() const;
    void place();

    int twoColumnWidth_;
    int spacing_;
    QList<QWidget*> cells_;
};

} // namespace valtora
