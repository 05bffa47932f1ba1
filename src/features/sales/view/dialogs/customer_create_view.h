#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class CustomerCreateForm;

// The customer picker's create view: the way back to the search, and the form of a new customer,
// or, while a created customer waits to reach the terminal, the note that says so in its place.
// Its texts are the picker's, in the picker's translation context.
class CustomerCreateView : public QWidget {
public:
    explicit CustomerCreateView(bool vatBranch, QWidget* parent = nullptr);

    QPushButton* backButton() const { return back_; }
    // The form shown, if any.
    CustomerCreateForm* form() const { return form_; }
    // Drops the form; with `withForm`, an empty one takes its place. Whether a form was made.
    bool renewForm(bool withForm);
    // While a created customer is pending, the note stands in for the form and there is no way back.
    void render(bool busy, bool pending);

private:
    bool vatBranch_;
    QPushButton* back_;
    QLabel* pendingNote_;
    QVBoxLayout* formHost_;
    QPointer<CustomerCreateForm> form_;
};

} // namespace valtora
