#pragma once

// A dialog as a person sees it: shown, wherever it was parented.

#include <QApplication>
#include <QString>
#include <QWidget>

namespace valtora::test {

// The shown dialog of that name, wherever it was parented.
inline QWidget* visibleDialog(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name && top->isVisible()) return top;
        for (QWidget* child : top->findChildren<QWidget*>(name))
            if (child->isVisible() && child->isWindow()) return child;
    }
    return nullptr;
}

} // namespace valtora::test
