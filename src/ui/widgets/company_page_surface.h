#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace valtora {

// The outermost frame of a full-window page: ivory with a soft radial glow of gold fading through
// ivory to a trace of bronze, centred just above the top-left corner. The child fills it.
class CompanyPageSurface : public QWidget {
    Q_OBJECT

public:
    explicit CompanyPageSurface(QWidget* child = nullptr, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    // Takes the child over; a previous child is deleted.
    void setChild(QWidget* child);

    // The surface's painting, also for views that draw a piece of it (the area is in the
    // surface's coordinates).
    static void paintBackground(QPainter& painter, const QRectF& surface);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
    QPointer<QWidget> child_;
};

} // namespace valtora
