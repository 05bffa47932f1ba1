// The widget kit's focus rules and scroll cues, on small stand-in pages driven through the window:
// where typing lands when a page opens, that the focus never wanders to the next control while a
// page works, the field to fix after a failure, Enter on a focused button, the cues of a list taller
// than its window, and Qt's own texts in Spanish.

#include "support/keyboard.h"

#include "l10n/app_translations.h"
#include "ui/focus/page_focus.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_scroll_cue.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace valtora;

namespace {

// A scrolling list of sixteen entries 44 px tall, with the kit's cues attached.
struct CuedList {
    QScrollArea area;
    QList<QPushButton*> entries;

    explicit CuedList(int height)
    {
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setSpacing(4);
        for (int i = 0; i < 16; ++i) {
            auto* entry = new QPushButton(QStringLiteral("Entry %1").arg(i));
            entry->setFixedHeight(44);
            column->addWidget(entry);
            entries.append(entry);
        }
        area.setWidget(list);
        area.setWidgetResizable(true);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        CompanyScrollCue::attach(&area, QStringLiteral("list"), Qt::black, Qt::white, Qt::yellow);
        area.resize(200, height);
        area.show();
    }
};

// A page with three fields and, between the second and the third, a button reached by Tab.
struct FieldsPage {
    QWidget window;
    QWidget* page = new QWidget;
    QLineEdit* first = new QLineEdit;
    QLineEdit* second = new QLineEdit;
    QToolButton* toggle = new QToolButton;
    QLineEdit* third = new QLineEdit;

    FieldsPage()
    {
        first->setObjectName(QStringLiteral("first"));
        second->setObjectName(QStringLiteral("second"));
        toggle->setObjectName(QStringLiteral("toggle"));
        toggle->setFocusPolicy(Qt::TabFocus);
        third->setObjectName(QStringLiteral("third"));
        auto* column = new QVBoxLayout(page);
        for (QWidget* control : std::initializer_list<QWidget*>{first, second, toggle, third})
            column->addWidget(control);
        auto* outer = new QVBoxLayout(&window);
        outer->addWidget(page);
        window.resize(400, 300);
    }

    QLineEdit* field(const QString& name) const { return page->findChild<QLineEdit*>(name); }

    bool open()
    {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }
};

} // namespace

class TestPageFocus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        applyCompanyTheme(*qApp, buildCompanyTheme());
        QVERIFY(registerGlyphFonts());
        installKeyboardActivation(*qApp);
        installKeyboardActivation(*qApp); // a second time changes nothing
    }

    void cleanup() { installAppLocalization(QLocale(QLocale::English)); }

    void typingStartsInTheFirstEmptyField_data()
    {
        QTest::addColumn<QStringList>("filled");
        QTest::addColumn<QStringList>("unavailable"); // hidden or disabled
        QTest::addColumn<QString>("focused");
        QTest::newRow("nothing typed yet") << QStringList{} << QStringList{} << "first";
        QTest::newRow("the first field filled") << QStringList{"first"} << QStringList{} << "second";
        QTest::newRow("a filled field is skipped, not the button")
            << QStringList{"first", "second"} << QStringList{} << "third";
        QTest::newRow("every field filled: the first one") << QStringList{"first", "second", "third"} << QStringList{}
                                                           << "first";
        QTest::newRow("hidden and disabled fields take nothing")
            << QStringList{} << QStringList{"first", "second"} << "third";
    }

    void typingStartsInTheFirstEmptyField()
    {
        QFETCH(QStringList, filled);
        QFETCH(QStringList, unavailable);
        QFETCH(QString, focused);
        FieldsPage fixture;
        for (const QString& name : filled)
            fixture.field(name)->setText(QStringLiteral("x"));
        if (unavailable.size() > 0) fixture.field(unavailable.at(0))->hide();
        if (unavailable.size() > 1) fixture.field(unavailable.at(1))->setEnabled(false);
        PageFocus::install(fixture.page);
        QVERIFY(fixture.open());

        QTRY_COMPARE(QApplication::focusWidget(), fixture.field(focused));
        // Keys typed now land there, after what it held: nothing typed before is lost.
        const QString before = fixture.field(focused)->text();
        test::type(fixture.window, QStringLiteral("42"));
        QCOMPARE(fixture.field(focused)->text(), before + QStringLiteral("42"));
    }

    void thePagesChoiceComesFirst()
    {
        FieldsPage fixture;
        PageFocus::install(fixture.page, [&fixture] { return fixture.third; });
        QVERIFY(fixture.open());
        QTRY_COMPARE(QApplication::focusWidget(), fixture.third);
    }

    void aFieldTheUserAlreadyFocusedKeepsTheFocus()
    {
        FieldsPage fixture;
        PageFocus* rules = PageFocus::install(fixture.page);
        QVERIFY(fixture.open());
        QTRY_COMPARE(QApplication::focusWidget(), fixture.first);
        fixture.second->setFocus();
        rules->focusOpeningField();
        QCOMPARE(QApplication::focusWidget(), fixture.second);
    }

    void whileBusyTheFocusWaitsOnThePage()
    {
        FieldsPage fixture;
        QVERIFY(fixture.open());
        fixture.second->setFocus();
        QCOMPARE(QApplication::focusWidget(), fixture.second);

        // Without the rule, disabling the focused field hands the focus to the next control.
        fixture.second->setEnabled(false);
        QCOMPARE(QApplication::focusWidget(), fixture.toggle);

        fixture.second->setEnabled(true);
        fixture.second->setFocus();
        PageFocus::holdWhileBusy(fixture.page);
        fixture.first->setEnabled(false);
        fixture.second->setEnabled(false);
        QCOMPARE(QApplication::focusWidget(), fixture.page);
        // Space there presses nothing.
        QSignalSpy pressed(fixture.toggle, &QToolButton::clicked);
        test::press(fixture.window, Qt::Key_Space);
        QCOMPARE(pressed.size(), 0);
    }

    void theFieldToFixIsFocusedWithItsTextSelected()
    {
        FieldsPage fixture;
        QVERIFY(fixture.open());
        fixture.first->setFocus();
        fixture.second->setText(QStringLiteral("wrong"));
        PageFocus::focusToFix(fixture.page, fixture.second);
        QCOMPARE(QApplication::focusWidget(), fixture.second);
        test::type(fixture.window, QStringLiteral("right"));
        QCOMPARE(fixture.second->text(), QStringLiteral("right"));

        // A field that cannot take the focus leaves it on the page, not on the next control.
        fixture.third->setEnabled(false);
        PageFocus::focusToFix(fixture.page, fixture.third);
        QCOMPARE(QApplication::focusWidget(), fixture.page);
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter (keypad)") << int(Qt::Key_Enter);
        QTest::newRow("Space, as before") << int(Qt::Key_Space);
    }

    void enterPressesTheFocusedButton()
    {
        QFETCH(int, key);
        QWidget window;
        auto* push = new QPushButton(QStringLiteral("Push"), &window);
        auto* tool = new QToolButton(&window);
        tool->move(0, 60);
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{push, tool}) {
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            button->setFocus();
            test::press(window, Qt::Key(key));
            QTRY_COMPARE(clicked.size(), 1);
        }
    }

    void enterLeavesCheckBoxesAndUnfocusedButtonsAlone()
    {
        QWidget window;
        auto* check = new QCheckBox(QStringLiteral("Check"), &window);
        auto* field = new QLineEdit(&window);
        field->move(0, 40);
        auto* button = new QPushButton(QStringLiteral("Push"), &window);
        button->move(0, 80);
        window.resize(200, 140);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        check->setFocus();
        test::press(window, Qt::Key_Return);
        QVERIFY(!check->isChecked());
        QSignalSpy returned(field, &QLineEdit::returnPressed);
        field->setFocus();
        test::press(window, Qt::Key_Return);
        QCOMPARE(returned.size(), 1);
        // Only a focused button is pressed: the key the field left unhandled climbs to the window,
        // never to the button beside it.
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY(!button->isDown());
        QCOMPARE(clicked.size(), 0);
    }

    // In a dialog, Enter in a field presses the default button and Escape cancels; Enter on a
    // focused button presses that one, once.
    void dialogsAnswerEnterAndEscape_data()
    {
        QTest::addColumn<QString>("focus"); // "field" or "cancel"
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter in the field") << "field" << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Escape in the field") << "field" << int(Qt::Key_Escape) << int(QDialog::Rejected);
        QTest::newRow("Enter on Cancel") << "cancel" << int(Qt::Key_Return) << int(QDialog::Rejected);
    }

    void dialogsAnswerEnterAndEscape()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, result);
        QDialog dialog;
        auto* field = new QLineEdit;
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        auto* column = new QVBoxLayout(&dialog);
        column->addWidget(field);
        column->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        if (focus == QLatin1String("field")) {
            field->setFocus();
        } else {
            buttons->button(QDialogButtonBox::Cancel)->setFocus();
        }
        test::press(dialog, Qt::Key(key));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QVERIFY(!dialog.isVisible());
    }

    void cuesShowWhereMoreOfTheListLies()
    {
        CuedList cued(300);
        QScrollArea& area = cued.area;
        const QList<QPushButton*>& entries = cued.entries;
        QVERIFY(QTest::qWaitForWindowExposed(&area));

        CompanyScrollCue* above = area.findChild<CompanyScrollCue*>(QStringLiteral("list_more_above"));
        CompanyScrollCue* below = area.findChild<CompanyScrollCue*>(QStringLiteral("list_more_below"));
        QVERIFY(above && below);
        QCOMPARE(above, CompanyScrollCue::above(&area));
        QCOMPARE(below, CompanyScrollCue::below(&area));
        QVERIFY(!above->isVisible());
        QVERIFY(below->isVisible());
        QVERIFY(below->height() >= 44);
        QCOMPARE(below->focusPolicy(), Qt::NoFocus);

        // The last entry is the marked one, out of sight below.
        CompanyScrollCue::setMarked(&area, entries.last());
        QVERIFY(below->pointsToMarked());
        QVERIFY(!above->pointsToMarked());

        // Pressing the cue scrolls down most of a page; the cue above appears.
        const int before = area.verticalScrollBar()->value();
        QTest::mouseClick(below, Qt::LeftButton);
        QVERIFY(area.verticalScrollBar()->value() > before);
        QVERIFY(above->isVisible());
        // At the end, nothing lies below.
        while (below->isVisible())
            QTest::mouseClick(below, Qt::LeftButton);
        QCOMPARE(area.verticalScrollBar()->value(), area.verticalScrollBar()->maximum());
        QVERIFY(!below->pointsToMarked());

        // A window tall enough for the whole list shows no cue.
        area.resize(200, 1200);
        QTRY_VERIFY(!above->isVisible() && !below->isVisible());
    }

    // The rail's list grows shorter as its headings appear while the focused entry sits just above
    // the cue below: the entry must not end up under the cue.
    void theFocusedEntryStaysClearWhenTheListGrowsShorter()
    {
        CuedList cued(310);
        QScrollArea& area = cued.area;
        QVERIFY(QTest::qWaitForWindowActive(&area));
        CompanyScrollCue* below = CompanyScrollCue::below(&area);

        const auto clearOfTheCue = [&](QWidget* entry) {
            const int bottom = entry->mapTo(area.viewport(), QPoint(0, entry->height())).y();
            return bottom <= area.viewport()->height() - below->height();
        };
        // Tab down to the last entry that fits above the cue.
        QPushButton* focused = nullptr;
        for (QPushButton* entry : cued.entries) {
            entry->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            if (!clearOfTheCue(entry)) break;
            focused = entry;
        }
        QVERIFY(focused != nullptr);
        focused->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(clearOfTheCue(focused));
        // Shorter by a little, then by a lot: each time the focused entry comes back clear.
        for (const int height : {308, 200}) {
            area.resize(200, height);
            QTRY_VERIFY2(clearOfTheCue(focused), qPrintable(QStringLiteral("under the cue at %1 px").arg(height)));
            QVERIFY(below->isVisible());
        }
    }

    void qtsOwnTextsAreSpanish()
    {
        installAppLocalization(QLocale(QLocale::Spanish));
        QVERIFY2(qtCatalogueInstalled(), "qtbase_es.qm missing: install qt6-translations-l10n");
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
        QCOMPARE(buttons.button(QDialogButtonBox::Close)->text(), QStringLiteral("Cerrar"));

        // A network failure's own detail, as it follows "The ERP could not be reached:".
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        QTcpSocket socket;
        QSignalSpy failed(&socket, &QTcpSocket::errorOccurred);
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(failed.wait(5000));
        QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
        QCOMPARE(socket.errorString(), QStringLiteral("Conexión rechazada"));
    }
};

QTEST_MAIN(TestPageFocus)
#include "tst_page_focus.moc"
