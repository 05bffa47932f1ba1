#pragma once

// The page every status shown before a user is signed in is built on, whether the start-up gate or
// the access flow shows it, so that the same status looks alike wherever it comes from: the page
// surface with the top bar (no user, no sign-out) and a body under it.

#include "ui/glyphs/glyph.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace valtora {

class CompanyGlassCard;
class CompanyTopBar;

class CompanyStatusPage : public QWidget {
    Q_OBJECT

public:
    // The widest a status card grows.
    static constexpr int maxCardWidth = 520;

    CompanyTopBar* topBar() const { return topBar_; }

protected:
    explicit CompanyStatusPage(QWidget* parent = nullptr);

    // Fills the page: the top bar (page margins on three sides), then `body` taking the rest of the
    // height. Called once, by the page's constructor.
    void setBody(QWidget* body);

    // A status message: centred, wrapping, in body large and the muted text colour.
    static QLabel* makeMessage(const QString& objectName);

    // What could not be opened: on a glass card, `glyph` in the error colour, a heading and a message
    // (both centred and wrapping) and an outlined Retry; the page sets the texts and what Retry does.
    // The object names are `objectNamePrefix` followed by "_card", "_icon", "_heading", "_message"
    // and "_retry". The card sits in a scrolling column at most maxCardWidth wide, made the body.
    struct StatusCard {
        CompanyGlassCard* card;
        QLabel* icon;
        QLabel* heading;
        QLabel* message;
        QPushButton* retry;
    };
    StatusCard showCard(const QString& objectNamePrefix, Glyph glyph);

private:
    CompanyTopBar* topBar_;
};

} // namespace valtora
