#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace valtora {

// A figure tile 190 px wide (fill surface at 62%, 1 px outline border, corner radius 12, padding
// 16): when given, the icon in bronze and an 8 px gap; then the label in label small, 4 px, and the
// value in title large. It is wider only when a word of its label or value would not fit in 190 px:
// an invoice number is one long word, shown whole, never cut. Screens place several in a wrapping
// row.
class MetricTile : public QWidget {
    Q_OBJECT

public:
    static constexpr int tileWidth = 190;

    MetricTile(const QString& label, const QString& value, const std::optional<QIcon>& icon = std::nullopt,
               QWidget* parent = nullptr);

    QString label() const;
    QString value() const;
    void setValue(const QString& value);

    // As tall as its texts at the tile's own width, whatever width a layout offers it: a label that
    // wraps in the tile is never squeezed by a row that measured it wider.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The tile's width: 190, or the longest word of its texts with the padding.
    void fitWidth();

    QLabel* label_;
    QLabel* value_;
};

} // namespace valtora
