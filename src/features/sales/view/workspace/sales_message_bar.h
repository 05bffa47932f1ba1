#pragma once

// The sale workspace's message bar: a text in a dark rounded box over the bottom of the workspace,
// for a few seconds.

#include <QLabel>

class QTimer;

namespace valtora {

class SalesMessageBar : public QLabel {
    Q_OBJECT

public:
    // Floats over the parent, hidden until a text is shown.
    explicit SalesMessageBar(QWidget* parent);

    // Shows the text for 4 seconds, in front of the parent's other children.
    void showText(const QString& text);
    // Centres the bar over the bottom of the parent, for the parent's width now.
    void place();

private:
    QTimer* timer_;
};

} // namespace valtora
