#pragma once

#include "features/sales/domain/local_customer_draft.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace valtora {

// The form of a new cash customer, created in the ERP by the customer picker. Checks run only when
// the draft is built; the texts go into the draft as typed (the repository trims them).
class CustomerCreateForm : public QWidget {
    Q_OBJECT

public:
    // The without-VAT check box is shown at a VAT branch only.
    explicit CustomerCreateForm(bool vatBranch, QWidget* parent = nullptr);

    // Checks the form, showing a message under every field that fails; none when any does. A
    // company without its VAT or registration number opens the business section first.
    std::optional<LocalCustomerDraft> buildDraft();

    bool isBusinessExpanded() const { return businessExpanded_; }
    void setBusinessExpanded(bool expanded);
    void setBusy(bool busy);

private:
    struct Field {
        QLineEdit* edit;
        QLabel* message;
    };
    Field addField(const QString& key, const QString& label, QWidget* host);
    void companyChanged();
    static void showMessage(const Field& field, const QString& text);

    bool vatBranch_;
    bool businessExpanded_ = false;
    Field firstName_;
    Field surname_;
    Field cell_;
    Field email_;
    QToolButton* businessToggle_;
    QWidget* business_;
    Field company_;
    QWidget* companyNumbers_;
    Field vatNo_;
    Field crn_;
    Field phone_;
    QCheckBox* withoutVat_ = nullptr;
};

} // namespace valtora
