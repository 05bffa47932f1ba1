#pragma once

// A question before a step that cannot be taken back (signing out, refunding a card). Its safe
// answer is the default: the Enter a scanner types, and Escape, keep things as they are.

#include <QString>

class QWidget;

namespace valtora {

struct ConfirmationQuestion {
    QString objectName; // the box's; its buttons are named "<objectName>_accept" and "_cancel"
    QString title;
    QString text;
    QString acceptText; // the button that takes the step
};

// Asks modally; true only when the accept button was pressed.
bool askForConfirmation(QWidget* parent, const ConfirmationQuestion& question);

} // namespace valtora
