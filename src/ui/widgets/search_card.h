#pragma once

// The card a back-office page starts from: a search field and its Search button in one row, with
// a heading over them when the page gives one and whatever the page shows beside the button (a
// status chip). The page gives every text in its own words and language, and the control keys; it
// connects the field and the button itself.

#include "ui/widgets/company_glass_card.h"

#include <QString>

class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace valtora {

struct SearchCardContent {
    QString title; // none: the row stands alone in the card
    QString placeholder;
    QString buttonText;
    bool searchGlyph = false; // a magnifier at the start of the field
    struct {
        QString field;
        QString button;
    } keys;
};

class SearchCard : public CompanyGlassCard {
    Q_OBJECT

public:
    explicit SearchCard(const SearchCardContent& content, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QPushButton* button() const { return button_; }
    // Shows `widget` at the end of the row, after the button.
    void addBeside(QWidget* widget);

private:
    QHBoxLayout* row_;
    QLineEdit* field_;
    QPushButton* button_;
};

} // namespace valtora
