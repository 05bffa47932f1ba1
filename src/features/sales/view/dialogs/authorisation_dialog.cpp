/*
 * Asks for an authoriser code and hands it back through code(). Confirm runs submit(), which
 * stores the text and then accepts the dialog; Cancel rejects it and leaves code_ unset. A caller
 * can therefore tell a cancelled prompt (no value) from a confirmed empty one (an empty string).
 */
#include "features/sales/view/dialogs/authorisation_dialog.h"

#include "ui/focus/page_focus.h"
#include "ui/theme/company_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

AuthorisationDialog::AuthorisationDialog(const QString& prompt, QWidget* parent)
    : SaleDialog(tr("Supervisor authorisation"), parent)
{
    setObjectName(QStringLiteral("authorisation_dialog"));
    auto* text = new QLabel(prompt);
    text->setObjectName(QStringLiteral("authorisation_prompt"));
    text->setWordWrap(true);
    applyTextStyle(text, CompanyTextStyle::bodyLarge);
    body()->addWidget(text);

    auto* label = new QLabel(tr("Authoriser code"));
    applyTextStyle(label, CompanyTextStyle::labelLarge);
    body()->addWidget(label);
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("authorisation_code_input"));
    field_->setEchoMode(QLineEdit::Password);
    // No predictive text, no substitutions: the code arrives exactly as typed.
    field_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData |
                                Qt::ImhNoAutoUppercase);
    label->setBuddy(field_);
    body()->addWidget(field_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("authorisation_cancel"));
    // With auto-default left on, Enter on a focused Cancel would press it; off, Enter stays with
    // Confirm, the default button.
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(tr("Confirm"));
    confirm->setObjectName(QStringLiteral("authorisation_confirm"));
    confirm->setDefault(true);
    setButtonVariant(confirm, CompanyButtonVariant::filled);
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    body()->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &AuthorisationDialog::submit);
    PageFocus::install(this, [this] { return field_; });
}

void AuthorisationDialog::submit()
{
    // Stored before accept(), because accept() emits the dialog's closing signals and their
    // handlers may already read code(). Typed " 42 " becomes "42".
    code_ = field_->text().trimmed();
    accept();
}

} // namespace valtora
