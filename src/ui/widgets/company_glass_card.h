#pragma once

#include "ui/widgets/card_shadow.h"

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QPainter;
class QVBoxLayout;

namespace valtora {

// The frosted card that carries every form, list and panel: translucent surface in a rounded
// rectangle with an outline border and a soft espresso shadow; the child is inset by the padding
// (32 on every side for main cards, less for smaller ones).
//
// A widget cannot draw outside itself, so the shadow lies in a gutter round the visible card,
// inside the widget: cardRect() is the card itself. CompanyScrollColumn and CompanyAuthFrame
// widen their column by the gutter, so that a card there is as wide as the column says.
class CompanyGlassCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int radius = card_shadow::radius;

    explicit CompanyGlassCard(QWidget* child = nullptr, const QMargins& padding = QMargins(32, 32, 32, 32),
                              QWidget* parent = nullptr);

    // The space round the card that holds its shadow.
    static QMargins shadowGutter();
    // The visible card.
    QRect cardRect() const;

    QWidget* child() const { return child_; }
    // Takes the child over; a previous child is deleted.
    void setChild(QWidget* child);
    QMargins padding() const { return padding_; }
    void setPadding(const QMargins& padding);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether `area` lies where the card is its plain fill only.
    bool inFlatMiddle(const QRect& area) const;
    void paintShadow(QPainter& painter);

    QVBoxLayout* layout_;
    QPointer<QWidget> child_;
    QMargins padding_;
    // The card takes its shadow from tiles blurred once, so that growing with its content costs it
    // nothing; a bar lower than the tiles blurs them again only when its height changes.
    card_shadow::Tiles shadowTiles_;
};

} // namespace valtora
