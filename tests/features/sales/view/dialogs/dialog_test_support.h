/*
 * Finds widgets under a parent by object name and drives them with simulated input, so the tests
 * use the dialogs as a user would. Each keyed helper goes through control(), so a wrong key or
 * type ends the run at once.
 */
#pragma once

// Small helpers of the sale dialog tests: controls found by their keys, typing and clicking.

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace valtora::test {

template <typename T>
T* control(const QWidget* parent, const QString& key)
{
    auto* found = parent->findChild<T*>(key);
    if (found == nullptr) qFatal("no control %s", qPrintable(key));
    return found;
}

inline void typeInto(const QWidget* parent, const QString& key, const QString& text)
{
    auto* edit = control<QLineEdit>(parent, key);
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

inline void click(const QWidget* parent, const QString& key)
{
    QTest::mouseClick(control<QAbstractButton>(parent, key), Qt::LeftButton);
}

inline void pressEnter(QWidget* widget)
{
    QTest::keyClick(widget, Qt::Key_Return);
}

// setCurrentIndex() does not emit activated(), the signal of a user's choice, so it is emitted by
// hand.
inline void choose(const QWidget* parent, const QString& key, int index)
{
    auto* box = control<QComboBox>(parent, key);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace valtora::test
