#pragma once

// Answers the next modal box with a key, as a person at the keyboard would: the box opens inside a
// call that does not return until it is answered, so the key is pressed from the event loop.

#include <QApplication>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace valtora::test {

inline void pressOnNextModal(const QString& expectedName, Qt::Key key)
{
    QTimer::singleShot(0, [expectedName, key] {
        QWidget* box = nullptr;
        QTRY_VERIFY((box = QApplication::activeModalWidget()));
        QCOMPARE(box->objectName(), expectedName);
        QTest::keyClick(box, key);
    });
}

} // namespace valtora::test
