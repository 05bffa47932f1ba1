// The mouse wheel over a drop-down or a spin box on a scrolling page: without the focus the control
// lets the page scroll and keeps its value (and the wheel does not give it the focus); with the focus
// it changes its value as Qt's controls do.

#include "ui/focus/wheel_scrolling.h"
#include "ui/theme/company_theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <functional>

using namespace valtora;

namespace {

enum class Control { dropDown, editableDropDown, spinBox, amountBox };

// A page taller than its scroll area with the control near its top.
struct ScrollingPage {
    QScrollArea window;
    QWidget* control = nullptr;

    explicit ScrollingPage(Control kind)
    {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addSpacing(40);
        switch (kind) {
        case Control::dropDown:
        case Control::editableDropDown: {
            auto* box = new QComboBox;
            box->addItems({QStringLiteral("Cash"), QStringLiteral("Card"), QStringLiteral("Voucher")});
            box->setEditable(kind == Control::editableDropDown);
            control = box;
            break;
        }
        case Control::spinBox: {
            auto* box = new QSpinBox;
            box->setValue(5); // room to go down
            control = box;
            break;
        }
        case Control::amountBox: {
            auto* box = new QDoubleSpinBox;
            box->setValue(5);
            control = box;
            break;
        }
        }
        control->setObjectName(QStringLiteral("choice"));
        column->addWidget(control);
        column->addSpacing(2000);
        window.setWidget(page);
        window.setWidgetResizable(true);
        window.resize(360, 300);
    }

    QString value() const
    {
        if (const auto* box = qobject_cast<const QComboBox*>(control)) return box->currentText();
        return static_cast<const QAbstractSpinBox*>(control)->text();
    }

    int scrolled() const { return window.verticalScrollBar()->value(); }

    // One notch down over the control's middle, delivered as the window system delivers it: to
    // the innermost widget there, from where Qt passes an unaccepted turn to the parents.
    void turnWheelOverControl()
    {
        const QPoint middle = control->rect().center();
        QWidget* target = control->childAt(middle);
        if (target == nullptr) target = control;
        const QPointF local = target->mapFrom(control, middle);
        QWheelEvent turn(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&turn);
        qApp->notify(target, &turn);
    }
};

} // namespace

Q_DECLARE_METATYPE(Control)

class TestWheelScrolling : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        applyCompanyTheme(*qApp, buildCompanyTheme());
        installWheelScrolling(*qApp);
        installWheelScrolling(*qApp); // a second time changes nothing
    }

    void controls_data()
    {
        QTest::addColumn<Control>("kind");
        QTest::newRow("drop-down") << Control::dropDown;
        QTest::newRow("editable drop-down") << Control::editableDropDown;
        QTest::newRow("spin box") << Control::spinBox;
        QTest::newRow("amount box") << Control::amountBox;
    }

    void wheelOverAnUnfocusedControlScrollsThePage_data() { controls_data(); }
    void wheelOverAnUnfocusedControlScrollsThePage()
    {
        QFETCH(Control, kind);
        ScrollingPage page(kind);
        page.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.window));
        page.window.setFocus();
        QVERIFY(!page.control->hasFocus());
        const QString before = page.value();
        QCOMPARE(page.scrolled(), 0);

        page.turnWheelOverControl();

        QVERIFY2(page.scrolled() > 0, "the page did not scroll under the wheel");
        QCOMPARE(page.value(), before);
        QVERIFY2(!page.control->hasFocus(), "the wheel gave the control the focus");
    }

    void wheelOverAFocusedControlChangesItsValue_data() { controls_data(); }
    void wheelOverAFocusedControlChangesItsValue()
    {
        QFETCH(Control, kind);
        ScrollingPage page(kind);
        page.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.window));
        page.control->setFocus(Qt::TabFocusReason);
        QVERIFY(page.control->hasFocus());
        const QString before = page.value();

        page.turnWheelOverControl();

        QVERIFY2(page.value() != before, "the focused control kept its value under the wheel");
        QCOMPARE(page.scrolled(), 0);
    }
};

QTEST_MAIN(TestWheelScrolling)
#include "tst_wheel_scrolling.moc"
