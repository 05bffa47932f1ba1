/*
 * Takes one number through a single field and hands it back once it is above 0. Caption, title and
 * starting text come from the caller, so the same dialog serves different questions. Confirm leads
 * to `submit`, which either stores the value and accepts or leaves the dialog as it is; after
 * Cancel `value()` is empty.
 */
#include "features/sales/view/dialogs/number_entry_dialog.h"

#include "money/view/dialogs/decimal_field.h"
#include "ui/focus/page_focus.h"
#include "ui/theme/company_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

NumberEntryDialog::NumberEntryDialog(const QString& title, const QString& label, const QString& initialText,
                                     QWidget* parent)
    : SaleDialog(title, parent)
{
    setObjectName(QStringLiteral("number_entry_dialog"));
    // The content is the one field, not the usual dialog width.
    body()->parentWidget()->setMinimumWidth(280);
    auto* caption = new QLabel(label);
    applyTextStyle(caption, CompanyTextStyle::labelLarge);
    body()->addWidget(caption);
    field_ = new DecimalField(label, true);
    field_->setObjectName(QStringLiteral("number_entry_input"));
    // The starting text is not checked here; it passes through the same test as typed text when
    // `submit` runs.
    field_->setText(initialText);
    caption->setBuddy(field_);
    body()->addWidget(field_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("number_entry_cancel"));
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(tr("Confirm"));
    confirm->setObjectName(QStringLiteral("number_entry_confirm"));
    // Enter confirms, as this is the dialog's default button and Cancel has given up its
    // auto-default role.
    confirm->setDefault(true);
    setButtonVariant(confirm, CompanyButtonVariant::filled);
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    body()->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &NumberEntryDialog::submit);
    PageFocus::install(this, [this] { return field_; });
}

void NumberEntryDialog::submit()
{
    const std::optional<Decimal> parsed = field_->value();
    // Text that does not parse, "0" and "-1" all end here without closing the dialog, while "2.5"
    // goes on. The optional is tested before it is dereferenced.
    if (!parsed || parsed->signum() <= 0) return;
    value_ = parsed;
    accept();
}

} // namespace valtora
