#pragma once

// The focus rules every page and dialog of the terminal follows, so that a cashier who starts typing
// never loses keys and never types into the wrong place:
// - when a page opens, its first empty field takes the focus (or what the page names instead; when
//   every field holds text, the first one, with the cursor after its text);
// - while a page works, the focus waits on the page itself, never on the next control that happens
//   to be enabled (a show-password button, where Space would reveal the password);
// - after a failure, the field to fix takes the focus with its text selected, so typing replaces it;
// - Enter and Return press the focused button, as Space does (installKeyboardActivation).
// Escape already cancels a QDialog, and Enter presses its default button.

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QApplication;
class QLineEdit;
class QScrollArea;
class QWidget;

namespace valtora {

class PageFocus final : public QObject {
    Q_OBJECT

public:
    // The widget to focus when the page opens, or nullptr for the rule's choice.
    using Preferred = std::function<QWidget*()>;

    // Gives `page` the opening rule; the rules live as long as the page.
    static PageFocus* install(QWidget* page, Preferred preferred = {});

    // The first field of `page` in Tab order that takes input (a visible, enabled, editable line
    // edit reached by Tab) and is empty; failing that, its first such field; nullptr when it has none.
    static QLineEdit* firstEmptyField(const QWidget* page);

    // Moves the focus to `field` and selects its text (a line edit's); `page` keeps it when the
    // field is nullptr or cannot take it now.
    static void focusToFix(QWidget* page, QWidget* field);

    // Before the page disables its fields while it works: parks the focus on the page when it is
    // inside it, so that Qt does not hand it to the next enabled control.
    static void holdWhileBusy(QWidget* page);

    // Applies the opening rule now (the page calls this itself only through install()).
    void focusOpeningField();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PageFocus(QWidget* page, Preferred preferred);

    QPointer<QWidget> page_;
    Preferred preferred_;
};

// Makes Enter and Return press the focused button everywhere in the application, as Space does
// (Qt's push buttons answer Enter only inside dialogs, and painted buttons not at all). Check boxes
// and radio buttons keep Qt's behaviour. Installing twice changes nothing.
void installKeyboardActivation(QApplication& application);

// Puts the Tab order of `container`'s controls back in the order they stand in their layouts, top
// to bottom as the screen shows them (controls outside any layout follow in the order they were
// made), right after its first control. Qt adds a control made while the
// window is shown (a result row, a line's check box) at the end of the window's Tab order, behind
// every other control of the window, so a page that makes controls as it renders calls this after.
void keepTabOrder(QWidget* container);

// Scrolls every scroll area around `control` so that `part` of it (a rectangle in its coordinates;
// the whole control when empty) comes into sight, with some room above and below.
void bringIntoSight(QWidget* control, const QRect& part = {});

// Makes `area` bring into sight whatever control inside it takes the focus, however it took it (Tab,
// a page that moves the focus after an action, a mouse click), so that a page in a short window
// always shows where the keyboard is.
void followFocus(QScrollArea* area);

} // namespace valtora
