/*
 * Collects the branch id and terminal number as digits and sends them on as integers, or passes on
 * the wish to repeat the setup download. The constructor builds the card once; afterwards each new
 * state goes through setState() to refresh(), which decides from state_ whether the retry button
 * is shown. A language change runs retranslate() and then refresh(). The page does not refuse a
 * number itself: an empty or unusable text is sent as 0.
 */
#include "features/access/view/terminal_registration_page.h"

#include "features/access/view/access_submit_button.h"
#include "features/access/view/access_text_field.h"
#include "features/access/view/failure_banner.h"
#include "features/access/view/information_note.h"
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

// Reads base 10 after trimming: " 12 " gives 12 and "007" gives 7. Empty text gives 0, and so does
// a number too large for 64 bits, such as twenty nines, which the digits-only validator lets
// through because it sets no length limit.
qint64 integerOrZero(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

TerminalRegistrationPage::TerminalRegistrationPage(const LocalAccessState& state, QWidget* parent)
    : AccessForm({.objectNamePrefix = QStringLiteral("registration"),
                  .cardObjectName = QStringLiteral("terminal_registration_card"),
                  .heroGlyph = Glyph::pointOfSale,
                  .firstFieldKey = QStringLiteral("registration_branch_id"),
                  .firstFieldGlyph = Glyph::accountTree,
                  .secondFieldKey = QStringLiteral("registration_terminal_no"),
                  .secondFieldGlyph = Glyph::pointOfSale,
                  .submitGlyph = Glyph::verifiedUser},
                 parent),
      state_(state), retry_(new QPushButton), note_(new InformationNote)
{
    const CompanyTheme& theme = currentCompanyTheme();
    setObjectName(QStringLiteral("terminal_registration_page"));

    // Digits only: anything else typed is refused as it is typed.
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    // The validator is what refuses other characters; the input hint only suggests a digit
    // keyboard. The pattern also accepts empty text, which matters because QLineEdit sends
    // returnPressed only for acceptable input: with "[0-9]+" Enter would do nothing in an empty
    // field. Each validator is a child of its line edit and is deleted with it.
    for (AccessTextField* field : {firstField_, secondField_}) {
        field->lineEdit()->setValidator(new QRegularExpressionValidator(digits, field->lineEdit()));
        field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    connect(firstField_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { secondField_->lineEdit()->setFocus(Qt::TabFocusReason); });
    // Enter submits whenever the field takes input, also while Register device waits for a retry.
    connect(secondField_->lineEdit(), &QLineEdit::returnPressed, this, &TerminalRegistrationPage::submit);

    submit_->setObjectName(QStringLiteral("register_device"));
    connect(submit_, &QPushButton::clicked, this, &TerminalRegistrationPage::submit);

    retry_->setObjectName(QStringLiteral("retry_terminal_setup"));
    retry_->setIcon(glyphIcon(Glyph::sync, theme.tokens.espresso));
    retry_->setIconSize(QSize(20, 20));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setMinimumHeight(48);
    setButtonVariant(retry_, CompanyButtonVariant::outlined);
    // Signal to signal: the page keeps no record of the click, and the button changes only when a
    // new state comes in.
    connect(retry_, &QPushButton::clicked, this, &TerminalRegistrationPage::retrySetupRequested);

    column()->addWidget(new CompanyMark, 0, Qt::AlignLeft);
    column()->addSpacing(20);
    addForm();
    // The holder carries the 12 pixel gap above the button, so hiding the holder removes the gap
    // too. refresh() reaches it as the button's parent; if the button were put straight into the
    // column, that parent would be a widget holding much more than the button.
    column()->addWidget(collapsingHolder(retry_, QMargins(0, 12, 0, 0)));
    column()->addSpacing(20);
    column()->addWidget(note_);
    placeCard();

    retranslate();
    refresh();
}

QLineEdit* TerminalRegistrationPage::branchIdField() const
{
    return firstField_->lineEdit();
}

QLineEdit* TerminalRegistrationPage::terminalNoField() const
{
    return secondField_->lineEdit();
}

void TerminalRegistrationPage::setState(const LocalAccessState& state)
{
    state_ = state;
    refresh();
}

void TerminalRegistrationPage::submit()
{
    // The check looks at the field and not at the button, because Enter must still work after a
    // failed setup download, when the button is held back.
    if (!secondField_->lineEdit()->isEnabled()) return;
    emit registerRequested(integerOrZero(firstField_->lineEdit()->text()),
                           integerOrZero(secondField_->lineEdit()->text()));
}

void TerminalRegistrationPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        refresh();
    }
    QWidget::changeEvent(event);
}

// Picks the control that belongs to a failure. Only the two cases that differ on this page are
// named here, and the others keep the choice of AccessForm. The retry button is a valid answer
// only because refresh() shows it for exactly the same failure.
QWidget* TerminalRegistrationPage::controlToFix(LocalAccessFailure failure) const
{
    switch (failure) {
    case LocalAccessFailure::terminalSetupUnavailable:
        // Nothing typed can help; the one thing to do is to retry the download.
        return retry_;
    case LocalAccessFailure::branchNotAvailable:
        return firstField_->lineEdit();
    default:
        return AccessForm::controlToFix(failure);
    }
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
    firstField_->setCaption(tr("Branch ID"));
    secondField_->setCaption(tr("Terminal number"));
    submit_->setTexts(tr("Register device"), tr("Registering device…"));
    retry_->setText(tr("Retry setup sync"));
    note_->setText(tr("Branch and terminal records are downloaded securely from your company's ERP before the "
                      "device is registered."));
}

void TerminalRegistrationPage::refresh()
{
    const bool busy = state_.isBusy;
    // An empty optional compares unequal to the value, so a state without a failure hides the
    // retry button.
    const bool setupFailed = state_.failure == LocalAccessFailure::terminalSetupUnavailable;
    // After a failed download the second argument is false, even when nothing runs. If the state
    // turns busy with that failure still set, the retry button stays visible but disabled, so a
    // second click cannot start another retry.
    showBusy(busy, !setupFailed);
    retry_->parentWidget()->setVisible(setupFailed);
    retry_->setEnabled(!busy);
    // Comes last, when the retry button that controlToFix() may name is already visible, since a
    // hidden widget cannot take the focus.
    showFailure(state_.failure, state_.failureDetail);
}

} // namespace valtora
