/*
 * Lets an employee type a login name and a password and hands both on in signInRequested, without
 * judging them here. The constructor fills the card of the shared form, then calls retranslate()
 * for the fixed texts and refresh() for what depends on state_ or passwordHidden_. Later,
 * setState() and the eye button lead to refresh() alone, while a language change runs both. Enter
 * in the password field and a click on the button meet in submit(), so one check covers both ways
 * in.
 */
#include "features/access/view/local_employee_login_page.h"

#include "features/access/view/access_submit_button.h"
#include "features/access/view/access_text_field.h"
#include "features/access/view/failure_banner.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_auth_frame.h"
#include "ui/widgets/company_mark.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace valtora {

LocalEmployeeLoginPage::LocalEmployeeLoginPage(const LocalAccessState& state, QWidget* parent)
    : AccessForm({.objectNamePrefix = QStringLiteral("local_login"),
                  .cardObjectName = QStringLiteral("local_employee_login_card"),
                  .heroGlyph = Glyph::lockPerson,
                  .firstFieldKey = QStringLiteral("local_login_name"),
                  .firstFieldGlyph = Glyph::person,
                  .secondFieldKey = QStringLiteral("local_login_password"),
                  .secondFieldGlyph = Glyph::lock,
                  .submitGlyph = Glyph::login},
                 parent),
      state_(state), title_(new QLabel), terminal_(new QLabel), visibility_(new QToolButton)
{
    setObjectName(QStringLiteral("local_employee_login_page"));

    title_->setObjectName(QStringLiteral("local_login_title"));
    applyTextStyle(title_, CompanyTextStyle::titleLarge);
    terminal_->setObjectName(QStringLiteral("local_login_terminal"));
    terminal_->setWordWrap(true);
    applyTextStyle(terminal_, CompanyTextStyle::bodyMedium);

    // Hints for the platform's password managers: a user name, then a hidden password.
    firstField_->lineEdit()->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    secondField_->lineEdit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase |
                                                  Qt::ImhNoPredictiveText);
    // The hidden password shows one bullet per character.
    secondField_->lineEdit()->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    // Enter in the login name moves on instead of submitting. With the Tab focus reason QLineEdit
    // selects the text it already holds, so a password left from a refused attempt is replaced by
    // typing.
    connect(firstField_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { secondField_->lineEdit()->setFocus(Qt::TabFocusReason); });
    connect(secondField_->lineEdit(), &QLineEdit::returnPressed, this, &LocalEmployeeLoginPage::submit);

    visibility_->setObjectName(QStringLiteral("local_login_password_visibility"));
    visibility_->setAutoRaise(true);
    visibility_->setCursor(Qt::PointingHandCursor);
    visibility_->setIconSize(QSize(20, 20));
    // Reached by Tab after the password, never given the focus by the page (see AccessForm).
    visibility_->setFocusPolicy(Qt::TabFocus);
    // The icon is only 20 pixels wide, so the minimum size is what gives the button a comfortable
    // area to click or touch.
    visibility_->setMinimumSize(44, 44);
    connect(visibility_, &QToolButton::clicked, this, &LocalEmployeeLoginPage::togglePasswordVisibility);
    secondField_->setTrailingButton(visibility_);

    submit_->setObjectName(QStringLiteral("local_sign_in"));
    connect(submit_, &QPushButton::clicked, this, &LocalEmployeeLoginPage::submit);

    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    titles->addWidget(title_);
    titles->addWidget(terminal_);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(14);
    header->addWidget(new CompanyMark, 0, Qt::AlignVCenter);
    // Stretch 1 against the mark's 0 gives the titles the spare width, and a long terminal caption
    // wraps inside it.
    header->addLayout(titles, 1);

    column()->addLayout(header);
    column()->addSpacing(24);
    addForm();
    placeCard();

    // Both are needed before the page is first shown: retranslate() leaves the terminal line, the
    // eye button's icon and its tooltip to refresh().
    retranslate();
    refresh();
}

QLineEdit* LocalEmployeeLoginPage::loginNameField() const
{
    return firstField_->lineEdit();
}

QLineEdit* LocalEmployeeLoginPage::passwordField() const
{
    return secondField_->lineEdit();
}

// The state is stored before the redraw because refresh() and shownFailure() both read state_.
// passwordHidden_ is not part of that state, so a password made visible stays visible when a new
// state arrives.
void LocalEmployeeLoginPage::setState(const LocalAccessState& state)
{
    state_ = state;
    refresh();
}

void LocalEmployeeLoginPage::submit()
{
    // The field's enabled state is the gate, so a direct call to submit() is also dropped while
    // the field takes no input. Empty texts are not stopped here.
    if (!secondField_->lineEdit()->isEnabled()) return;
    emit signInRequested(firstField_->lineEdit()->text(), secondField_->lineEdit()->text());
}

QString LocalEmployeeLoginPage::terminalCaption(const TerminalRegistration& terminal)
{
    //: The sign-in header under the title: the branch name, a middle dot and the terminal number.
    return terminal.branchName + tr(" · Terminal %1").arg(terminal.terminalNo);
}

void LocalEmployeeLoginPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The terminal caption and the eye button's tooltip are translated in refresh(), so
        // retranslate() alone would leave them in the old language.
        refresh();
    }
    QWidget::changeEvent(event);
}

void LocalEmployeeLoginPage::togglePasswordVisibility()
{
    passwordHidden_ = !passwordHidden_;
    refresh();
}

void LocalEmployeeLoginPage::retranslate()
{
    frame_->setHeadline(tr("Retail operations, beautifully controlled."));
    frame_->setMessage(
        tr("Fast, secure point-of-sale access designed for focused teams and dependable local operation."));
    // Not passed through tr(), so the title reads the same in every language.
    title_->setText(QStringLiteral("Valtora POS"));
    eyebrow_->setText(tr("LOCAL SQLITE"));
    heading_->setText(tr("Employee sign in"));
    explanation_->setText(tr("Use the login name and password already assigned to your employee record."));
    firstField_->setCaption(tr("Login name"));
    secondField_->setCaption(tr("Password"));
    submit_->setTexts(tr("Sign in"), tr("Signing in…"));
}

void LocalEmployeeLoginPage::refresh()
{
    const CompanyTheme& theme = currentCompanyTheme();
    const bool busy = state_.isBusy;
    // Without a registered terminal the line is emptied, so no caption from an earlier state is
    // left behind.
    terminal_->setText(state_.terminal ? terminalCaption(*state_.terminal) : QString());
    showBusy(busy);

    // Icon and tooltip name what a click will do, not how things are: while the password is hidden
    // they offer to show it. All three lines must follow the same flag, or the button would
    // promise the wrong action.
    secondField_->lineEdit()->setEchoMode(passwordHidden_ ? QLineEdit::Password : QLineEdit::Normal);
    visibility_->setIcon(glyphIcon(passwordHidden_ ? Glyph::visibility : Glyph::visibilityOff, theme.tokens.mutedText));
    visibility_->setToolTip(passwordHidden_ ? tr("Show password") : tr("Hide password"));

    // The second argument is the detail text. This page passes none, even if the state carries
    // one, whereas the registration page hands over failureDetail.
    showFailure(state_.failure, std::nullopt);
}

} // namespace valtora
