/*
 * Collects a new cash customer's details and turns them into a draft once they pass the checks.
 * Each input is a Field, an edit paired with a message label that addField() places under it, and
 * buildDraft() switches those messages on and off. The toggle opens the business section, and the
 * company text shows or hides the two numbers inside it. The form sends nothing itself: its owner
 * calls buildDraft() and locks the inputs with setBusy().
 */
#include "features/sales/view/dialogs/customer_create_form.h"

#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

// Starts hidden, so a field without a message leaves no gap in the column.
QLabel* messageLabel()
{
    auto* label = new QLabel;
    label->setWordWrap(true);
    applyTextStyle(label, CompanyTextStyle::bodyMedium, currentCompanyTheme().scheme.error);
    label->hide();
    return label;
}

// Spaces alone count as blank, so a company of "  " asks for no VAT or registration number.
bool blank(const QLineEdit* edit)
{
    return edit->text().trimmed().isEmpty();
}

} // namespace

CustomerCreateForm::CustomerCreateForm(bool vatBranch, QWidget* parent) : QWidget(parent), vatBranch_(vatBranch)
{
    setObjectName(QStringLiteral("customer_create_form"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* heading = new QLabel(tr("Create a cash customer"));
    applyTextStyle(heading, CompanyTextStyle::titleMedium);
    column->addWidget(heading);
    auto* note = new QLabel(tr("An online ERP connection is required. The customer is created in the ERP and synced "
                               "to this terminal before use."));
    note->setWordWrap(true);
    applyTextStyle(note, CompanyTextStyle::bodyMedium);
    column->addWidget(note);

    firstName_ = addField(QStringLiteral("customer_first_name"), tr("First name"), this);
    surname_ = addField(QStringLiteral("customer_surname"), tr("Surname"), this);
    cell_ = addField(QStringLiteral("customer_cell"), tr("Cell"), this);
    cell_.edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    email_ = addField(QStringLiteral("customer_email"), tr("Email"), this);
    email_.edit->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);

    businessToggle_ = new QToolButton;
    businessToggle_->setObjectName(QStringLiteral("customer_business_toggle"));
    // A button reads a single ampersand as a shortcut marker; the text's own is doubled to show.
    businessToggle_->setText(tr("Business details & other options").replace(u'&', QStringLiteral("&&")));
    businessToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    businessToggle_->setCheckable(true);
    businessToggle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(businessToggle_);

    business_ = new QWidget;
    business_->setObjectName(QStringLiteral("customer_business_section"));
    // addField() appends to the host's existing layout, so a host must get its layout before its
    // first field.
    auto* businessColumn = new QVBoxLayout(business_);
    businessColumn->setContentsMargins(12, 0, 0, 0);
    businessColumn->setSpacing(6);
    company_ = addField(QStringLiteral("customer_company"), tr("Company"), business_);
    // The two numbers share a widget of their own so that companyChanged() can hide both at once,
    // captions and messages included.
    companyNumbers_ = new QWidget;
    auto* numbers = new QVBoxLayout(companyNumbers_);
    numbers->setContentsMargins(0, 0, 0, 0);
    numbers->setSpacing(6);
    vatNo_ = addField(QStringLiteral("customer_vat_no"), tr("VAT number"), companyNumbers_);
    crn_ = addField(QStringLiteral("customer_crn"), tr("Company registration number"), companyNumbers_);
    businessColumn->addWidget(companyNumbers_);
    phone_ = addField(QStringLiteral("customer_phone"), tr("Phone"), business_);
    phone_.edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // At a duty-free branch withoutVat_ stays null, which is why setBusy() and buildDraft() test
    // it first.
    if (vatBranch_) {
        withoutVat_ = new QCheckBox(tr("Customer purchases without VAT"));
        withoutVat_->setObjectName(QStringLiteral("customer_without_vat"));
        businessColumn->addWidget(withoutVat_);
    }
    column->addWidget(business_);

    connect(businessToggle_, &QToolButton::toggled, this, &CustomerCreateForm::setBusinessExpanded);
    connect(company_.edit, &QLineEdit::textChanged, this, &CustomerCreateForm::companyChanged);
    // The toggle and the company field start unchanged and so emit no signal; both handlers are
    // called by hand to set the first icon and visibility.
    setBusinessExpanded(false);
    companyChanged();
    // The first name takes the focus when the form is shown.
    QTimer::singleShot(0, firstName_.edit, [edit = firstName_.edit] {
        // The edit is also the timer's context, so a form deleted before the event loop runs drops
        // this call.
        if (edit->isVisible()) edit->setFocus(Qt::OtherFocusReason);
    });
}

CustomerCreateForm::Field CustomerCreateForm::addField(const QString& key, const QString& label, QWidget* host)
{
    auto* caption = new QLabel(label);
    applyTextStyle(caption, CompanyTextStyle::labelLarge);
    auto* edit = new QLineEdit;
    edit->setObjectName(key);
    edit->setAccessibleName(label);
    caption->setBuddy(edit);
    auto* message = messageLabel();
    message->setObjectName(key + QStringLiteral("_error"));
    host->layout()->addWidget(caption);
    host->layout()->addWidget(edit);
    host->layout()->addWidget(message);
    return Field{edit, message};
}

// Serves both a click and a call from code. setChecked() emits toggled, which enters this method
// again, but by then the button matches `expanded` and the recursion stops there.
void CustomerCreateForm::setBusinessExpanded(bool expanded)
{
    businessExpanded_ = expanded;
    if (businessToggle_->isChecked() != expanded) businessToggle_->setChecked(expanded);
    businessToggle_->setIcon(
        glyphIcon(expanded ? Glyph::expandLessRounded : Glyph::expandMoreRounded, currentCompanyTheme().ink));
    business_->setVisible(expanded);
}

void CustomerCreateForm::setBusy(bool busy)
{
    // Found by type, so the edits of a collapsed section are locked too, as is a line edit added
    // later.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setEnabled(!busy);
    businessToggle_->setEnabled(!busy);
    if (withoutVat_ != nullptr) withoutVat_->setEnabled(!busy);
}

void CustomerCreateForm::companyChanged()
{
    // The numbers a company needs are asked for only while a company is typed; what was typed in
    // them stays.
    companyNumbers_->setVisible(!blank(company_.edit));
}

void CustomerCreateForm::showMessage(const Field& field, const QString& text)
{
    field.message->setText(text);
    field.message->setVisible(!text.isEmpty());
}

// Runs all the checks before deciding, so one attempt shows each failing field, and a field that
// now passes loses its old message.
std::optional<LocalCustomerDraft> CustomerCreateForm::buildDraft()
{
    const bool company = !blank(company_.edit);
    // Messages inside a collapsed section would stay unseen, so it is opened before they are set.
    if (company && (blank(vatNo_.edit) || blank(crn_.edit))) setBusinessExpanded(true);

    bool valid = true;
    // One of the three is enough: a company alone passes without a first name or surname.
    const bool nameGiven = !blank(firstName_.edit) || !blank(surname_.edit) || company;
    showMessage(firstName_, nameGiven ? QString() : tr("Enter a name, surname, or company."));
    valid = valid && nameGiven;

    static const QRegularExpression emailPattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString email = email_.edit->text().trimmed();
    const bool emailValid = email.isEmpty() || emailPattern.match(email).hasMatch();
    showMessage(email_, emailValid ? QString() : tr("Enter a valid email address."));
    valid = valid && emailValid;

    const bool vatNoValid = !company || !blank(vatNo_.edit);
    const bool crnValid = !company || !blank(crn_.edit);
    showMessage(vatNo_, vatNoValid ? QString() : tr("This field is required."));
    showMessage(crn_, crnValid ? QString() : tr("This field is required."));
    valid = valid && vatNoValid && crnValid;

    // A form out of sight gives no draft even when valid. With the picker on its VAT refund tab,
    // apply() then gets none and turns back to the customer tab, so the form is seen before a
    // customer is created from it.
    if (!valid || !isVisible()) return std::nullopt;
    LocalCustomerDraft draft;
    draft.firstName = firstName_.edit->text();
    draft.surname = surname_.edit->text();
    draft.company = company_.edit->text();
    draft.email = email_.edit->text();
    draft.cell = cell_.edit->text();
    draft.phone = phone_.edit->text();
    draft.vatNo = vatNo_.edit->text();
    draft.crn = crn_.edit->text();
    draft.withoutVat = withoutVat_ != nullptr && withoutVat_->isChecked();
    return draft;
}

} // namespace valtora
