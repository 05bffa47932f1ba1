#pragma once

#include <QColor>
#include <QWidget>

namespace valtora {

// A small round dot in one colour (the success status dot of the local-mode badges).
class DashboardStatusDot : public QWidget {
    Q_OBJECT

public:
    explicit DashboardStatusDot(const QColor& colour, int diameter = 8, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

} // namespace valtora
