#include "ui/focus/wheel_scrolling.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace valtora {

namespace {

bool choosesByWheel(const QObject* object)
{
    return qobject_cast<const QComboBox*>(object) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(object) != nullptr;
}

class WheelScrolling final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Polish && type != QEvent::Wheel) return false;
        if (!choosesByWheel(watched)) return false;
        auto* control = static_cast<QWidget*>(watched);
        if (type == QEvent::Polish) {
            // Qt gives these controls the focus on a wheel turn before they see it.
            if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (control->hasFocus()) return false;
        // Filtered and not accepted: Qt hands the turn on to the parents, up to the scroll area.
        event->ignore();
        return true;
    }
};

} // namespace

void installWheelScrolling(QApplication& application)
{
    static const QString name = QStringLiteral("valtora_wheel_scrolling");
    if (application.findChild<QObject*>(name, Qt::FindDirectChildrenOnly) != nullptr) return;
    auto* scrolling = new WheelScrolling(&application);
    scrolling->setObjectName(name);
    application.installEventFilter(scrolling);
}

} // namespace valtora
