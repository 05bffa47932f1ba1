#pragma once

// The parts the start-up pages and the access status pages are built from, so that a page the gate
// shows and the same page shown by the access flow look alike.

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace valtora {

class CompanyGlassCard;
class CompanyTopBar;

// Fills `page` with the page surface: the top bar (page margins on three sides), then `body`
// taking the rest of the height.
void layOutTopBarPage(QWidget* page, CompanyTopBar* topBar, QWidget* body);

// The card of a local database that could not be opened: on a glass card, the storage glyph in the
// error colour, a heading and a message (both centred and wrapping) and an outlined Retry. The
// caller sets the texts and what Retry does. The object names are `objectNamePrefix` followed by
// "_card", "_icon", "_heading", "_message" and "_retry".
struct DatabaseUnavailableCard {
    CompanyGlassCard* card;
    QLabel* icon;
    QLabel* heading;
    QLabel* message;
    QPushButton* retry;
};

DatabaseUnavailableCard makeDatabaseUnavailableCard(const QString& objectNamePrefix);

} // namespace valtora
