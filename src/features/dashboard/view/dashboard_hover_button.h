#pragma once

#include <QAbstractButton>

namespace valtora {

// A button the dashboard paints itself (a navigation entry, a quick action) that is highlighted
// while the pointer is over it, or while it has the focus when that was reached with the keyboard
// (a click's focus does not highlight it).
class DashboardHoverButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit DashboardHoverButton(QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }

protected:
    bool hasKeyboardFocus() const { return keyboardFocus_; }

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool hovered_ = false;
    bool keyboardFocus_ = false;
};

} // namespace valtora
