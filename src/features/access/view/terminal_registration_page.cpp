#include "features/access/view/terminal_registration_page.h"

#include "features/access/view/access_form_layout.h"
#include "features/access/view/access_submit_button.h"
#include "features/access/view/access_text_field.h"
#include "features/access/view/failure_banner.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_auth_frame.h"
#include "ui/widgets/company_mark.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace valtora {

namespace {

qint64 integerOrZero(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

TerminalRegistrationPage::TerminalRegistrationPage(const LocalAccessState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      eyebrow_(new QLabel),
      heading_(new QLabel),
      explanation_(new QLabel),
      branchId_(new AccessTextField(QStringLiteral("registration_branch_id"), Glyph::accountTree)),
      terminalNo_(new AccessTextField(QStringLiteral("registration_terminal_no"), Glyph::pointOfSale)),
      banner_(new FailureBanner),
      register_(new AccessSubmitButton(glyphIcon(Glyph::verifiedUser, currentCompanyTheme().ink))),
      retry_(new QPushButton),
      note_(new InformationNote)
{
    const CompanyTheme& theme = currentCompanyTheme();
    setObjectName(QStringLiteral("terminal_registration_page"));

    // Digits only: anything else typed is refused as it is typed.
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    for (AccessTextField* field : {branchId_, terminalNo_}) {
        field->lineEdit()->setValidator(new QRegularExpressionValidator(digits, field->lineEdit()));
        field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    connect(branchId_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { terminalNo_->lineEdit()->setFocus(Qt::TabFocusReason); });
    // Enter submits whenever the field takes input, also while Register device waits for a retry.
    connect(terminalNo_->lineEdit(), &QLineEdit::returnPressed, this, &TerminalRegistrationPage::submit);

    register_->setObjectName(QStringLiteral("register_device"));
    connect(register_, &QPushButton::clicked, this, &TerminalRegistrationPage::submit);

    retry_->setObjectName(QStringLiteral("retry_terminal_setup"));
    retry_->setIcon(glyphIcon(Glyph::sync, theme.tokens.espresso));
    retry_->setIconSize(QSize(20, 20));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setMinimumHeight(48);
    setButtonVariant(retry_, CompanyButtonVariant::outlined);
    connect(retry_, &QPushButton::clicked, this, &TerminalRegistrationPage::retrySetupRequested);

    auto* mark = new CompanyMark;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(mark, 0, Qt::AlignLeft);
    column->addSpacing(20);
    addAccessForm(column, QStringLiteral("registration"),
                  {.eyebrow = eyebrow_,
                   .heading = heading_,
                   .explanation = explanation_,
                   .firstField = branchId_,
                   .secondField = terminalNo_,
                   .banner = banner_,
                   .submit = register_});
    column->addWidget(collapsingHolder(retry_, QMargins(0, 12, 0, 0)));
    column->addSpacing(20);
    column->addWidget(note_);
    frame_ = placeAccessCard(this, content, QStringLiteral("terminal_registration_card"), Glyph::pointOfSale);

    retranslate();
    refresh();
}

QLineEdit* TerminalRegistrationPage::branchIdField() const
{
    return branchId_->lineEdit();
}

QLineEdit* TerminalRegistrationPage::terminalNoField() const
{
    return terminalNo_->lineEdit();
}

void TerminalRegistrationPage::setState(const LocalAccessState& state)
{
    state_ = state;
    refresh();
}

void TerminalRegistrationPage::submit()
{
    if (!terminalNo_->lineEdit()->isEnabled()) return;
    emit registerRequested(integerOrZero(branchId_->lineEdit()->text()),
                           integerOrZero(terminalNo_->lineEdit()->text()));
}

void TerminalRegistrationPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        refresh();
    }
    QWidget::changeEvent(event);
}

void TerminalRegistrationPage::retranslate()
{
    frame_->setHeadline(tr("Retail operations, beautifully controlled."));
    frame_->setMessage(
        tr("Fast, secure point-of-sale access designed for focused teams and dependable local operation."));
    eyebrow_->setText(tr("LOCAL SQLITE"));
    heading_->setText(tr("Register this device"));
    explanation_->setText(tr("Enter the branch ID and terminal number assigned to this device. Their records "
                             "have already been downloaded from the ERP."));
    branchId_->setCaption(tr("Branch ID"));
    terminalNo_->setCaption(tr("Terminal number"));
    register_->setTexts(tr("Register device"), tr("Registering device…"));
    retry_->setText(tr("Retry setup sync"));
    note_->setText(tr("Branch and terminal records are downloaded securely from your company's ERP before the "
                      "device is registered."));
}

void TerminalRegistrationPage::refresh()
{
    const bool busy = state_.isBusy;
    const bool setupFailed = state_.failure == LocalAccessFailure::terminalSetupUnavailable;
    branchId_->lineEdit()->setEnabled(!busy);
    terminalNo_->lineEdit()->setEnabled(!busy);
    register_->setBusy(busy);
    register_->setEnabled(!busy && !setupFailed);
    retry_->parentWidget()->setVisible(setupFailed);
    retry_->setEnabled(!busy);
    if (state_.failure) {
        banner_->setFailure(FailureBanner::failureMessage(*state_.failure), state_.failureDetail);
    }
    banner_->parentWidget()->setVisible(state_.failure.has_value());
}

} // namespace valtora
