/*
 * Looks up a login name through the injected function and lets the cashier continue once a
 * salesperson was found. The button and the Enter key both start the same coroutine, which marks
 * the dialog busy, waits, stores the answer and the name it belongs to, and redraws. All visible
 * state follows from those few members in one render step, so a change to them has to be followed
 * by a render. The caller reads the found salesperson after the dialog closes.
 */
#include "features/sales/view/dialogs/salesperson_dialog.h"

#include "ui/focus/page_focus.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_progress_indicator.h"
#include "ui/widgets/message_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

SalespersonDialog::SalespersonDialog(Lookup lookup, QWidget* parent)
    : SaleDialog(tr("Select salesperson"), parent), lookup_(std::move(lookup))
{
    setObjectName(QStringLiteral("salesperson_dialog"));
    auto* text = new QLabel(tr("Enter the salesperson's login name before completing this transaction."));
    text->setWordWrap(true);
    applyTextStyle(text, CompanyTextStyle::bodyLarge);
    body()->addWidget(text);

    auto* label = new QLabel(tr("Salesperson login name"));
    applyTextStyle(label, CompanyTextStyle::labelLarge);
    body()->addWidget(label);
    login_ = new QLineEdit;
    login_->setObjectName(QStringLiteral("salesperson_login_input"));
    login_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    label->setBuddy(login_);
    // Enter reaches only the returnPressed handler below, never the dialog's default button.
    keepEnter(login_);
    body()->addWidget(login_);

    notice_ = new MessagePanel(QString(), false);
    notice_->setObjectName(QStringLiteral("salesperson_notice"));
    notice_->hide();
    body()->addWidget(notice_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("salesperson_cancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one. Only render() names a default, and only once someone was found.
    cancel->setAutoDefault(false);
    findProgress_ = new CompanyProgressIndicator(20);
    findProgress_->setObjectName(QStringLiteral("salesperson_lookup_progress"));
    find_ = new QPushButton(tr("Find salesperson"));
    find_->setObjectName(QStringLiteral("salesperson_lookup"));
    find_->setAutoDefault(false);
    setButtonVariant(find_, CompanyButtonVariant::filled);
    continue_ = new QPushButton(tr("Continue"));
    continue_->setObjectName(QStringLiteral("salesperson_continue"));
    continue_->setAutoDefault(false);
    setButtonVariant(continue_, CompanyButtonVariant::filled);
    actions->addWidget(cancel);
    actions->addWidget(findProgress_);
    actions->addWidget(find_);
    actions->addWidget(continue_);
    body()->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The explicit this is needed: the constructor's parameter has the same name and hides the
    // method.
    connect(find_, &QPushButton::clicked, this, [this] { QCoro::connect(this->lookup(), this, [] {}); });
    connect(login_, &QLineEdit::returnPressed, this, [this] {
        // After a lookup of "anna", Enter on " anna " accepts, while "annab" or "Anna" starts a
        // new lookup.
        if (found_ && login_->text().trimmed() == lookedUp_) {
            // Enter on the salesperson just found goes on; a changed name is looked up again.
            accept();
            return;
        }
        QCoro::connect(this->lookup(), this, [] {});
    });
    connect(continue_, &QPushButton::clicked, this, &QDialog::accept);
    PageFocus::install(this, [this] { return login_; });
    // Comes last because render() uses all the widgets above, and showing one that has no parent
    // yet would open it as a separate window.
    render();
}

SalespersonDialog::~SalespersonDialog() = default;

QCoro::Task<> SalespersonDialog::lookup()
{
    const QString name = login_->text().trimmed();
    // The busy flag is set before the first wait, so a second press during a lookup does nothing.
    if (name.isEmpty() || running_) co_return;
    running_ = true;
    render();
    QPointer<SalespersonDialog> self(this);
    // The copy lives in the coroutine's frame, so the function and its captures survive if the
    // dialog is destroyed during the wait.
    Lookup lookup = lookup_;
    const std::optional<LocalSalesperson> answer = co_await lookup(name);
    // The pointer is tested before any member is touched. A dialog closed meanwhile drops the
    // answer, but its busy flag is cleared so that it can be used again.
    if (!self || !isVisible()) {
        if (self) {
            running_ = false;
            render();
        }
        co_return;
    }
    found_ = answer;
    lookedUp_ = name;
    lookupDone_ = true;
    running_ = false;
    render();
    // Only after render() has enabled the field again, since a disabled widget cannot take the
    // focus. A second Enter then continues.
    login_->setFocus(Qt::OtherFocusReason);
}

void SalespersonDialog::render()
{
    // Has to precede the disabling below, because Qt moves the focus away from a widget that is
    // disabled.
    if (running_) PageFocus::holdWhileBusy(this);
    login_->setEnabled(!running_);
    find_->setEnabled(!running_);
    find_->setVisible(!found_);
    findProgress_->setVisible(running_ && !found_);
    continue_->setVisible(found_.has_value());
    continue_->setDefault(found_.has_value());
    // Stays hidden until the first answer; during a later lookup the previous answer remains on
    // show.
    notice_->setVisible(lookupDone_);
    if (lookupDone_) {
        if (found_) {
            notice_->setError(false);
            notice_->setText(tr("Salesperson: ") + found_->displayName);
        } else {
            notice_->setError(true);
            notice_->setText(
                tr("No enabled salesperson with that login name exists at this branch."));
        }
    }
}

} // namespace valtora
