/*
 * Swaps between an entry form and a waiting note under one back button. The picker decides when:
 * renewForm() replaces or drops the form, and render() applies the busy and pending state to
 * whatever is there.
 */
#include "features/sales/view/dialogs/customer_create_view.h"

#include "features/sales/application/local_sales_failure.h"
#include "features/sales/view/dialogs/customer_create_form.h"
#include "features/sales/view/dialogs/customer_picker_dialog.h"
#include "ui/widgets/plain_label.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

CustomerCreateView::CustomerCreateView(bool vatBranch, QWidget* parent) : QWidget(parent), vatBranch_(vatBranch)
{
    auto* createColumn = new QVBoxLayout(this);
    createColumn->setContentsMargins(0, 0, 8, 0);
    back_ = new QPushButton(CustomerPickerDialog::tr("Back to customer search"));
    back_->setObjectName(QStringLiteral("customer_back_to_search"));
    back_->setAutoDefault(false);
    setButtonVariant(back_, CompanyButtonVariant::outlined);
    createColumn->addWidget(back_, 0, Qt::AlignLeft);
    pendingNote_ = plainLabel(localSalesFailureMessage(LocalSalesFailure::customerSyncPending),
                              CompanyTextStyle::bodyLarge, LabelWrap::words);
    pendingNote_->setObjectName(QStringLiteral("customer_sync_pending"));
    createColumn->addWidget(pendingNote_);
    formHost_ = new QVBoxLayout;
    createColumn->addLayout(formHost_);
    createColumn->addStretch(1);
}

bool CustomerCreateView::renewForm(bool withForm)
{
    // Deleting the form also takes it out of the layout and clears the QPointer, so form() answers
    // null when no new one follows.
    delete form_;
    if (!withForm) return false;
    form_ = new CustomerCreateForm(vatBranch_);
    formHost_->addWidget(form_);
    return true;
}

void CustomerCreateView::render(bool busy, bool pending)
{
    // Deleted, not hidden: the customer has already been created, so its draft is no longer
    // needed.
    if (pending && form_) delete form_;
    back_->setEnabled(!busy && !pending);
    pendingNote_->setVisible(pending);
    if (form_) form_->setBusy(busy);
}

} // namespace valtora
