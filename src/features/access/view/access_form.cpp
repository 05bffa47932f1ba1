/*
 * Builds a card of intro labels, two fields, a banner and a submit button, and moves it between
 * idle, busy and failed. The constructor creates the parts, addForm() names and lays them out, and
 * placeCard() then puts the finished column into the frame. After that showBusy() must come before
 * showFailure() for each state. They share submissionEnded_, which tells a submission that has
 * just ended from a repeat of the same state.
 */
#include "features/access/view/access_form.h"

#include "features/access/view/access_submit_button.h"
#include "features/access/view/access_text_field.h"
#include "features/access/view/failure_banner.h"
#include "ui/focus/page_focus.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_auth_frame.h"
#include "ui/widgets/company_glass_card.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace valtora {

// Members are initialised in the header's order: the fields and the button read `design` before it
// is moved into design_, and content_ exists before its layout.
AccessForm::AccessForm(AccessFormDesign design, QWidget* parent)
    : QWidget(parent),
      eyebrow_(new QLabel),
      heading_(new QLabel),
      explanation_(new QLabel),
      firstField_(new AccessTextField(design.firstFieldKey, design.firstFieldGlyph)),
      secondField_(new AccessTextField(design.secondFieldKey, design.secondFieldGlyph)),
      banner_(new FailureBanner),
      submit_(new AccessSubmitButton(glyphIcon(design.submitGlyph, currentCompanyTheme().ink))),
      design_(std::move(design)),
      content_(new QWidget),
      column_(new QVBoxLayout(content_))
{
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // Typing starts in the first empty field, or, while a failure shows, where it is fixed.
    PageFocus::install(this, [this]() -> QWidget* {
        // shownFailure() is pure virtual in this class, so this lambda may run only once the
        // derived page is constructed.
        const std::optional<LocalAccessFailure> failure = shownFailure();
        return failure ? controlToFix(*failure) : nullptr;
    });
}

QWidget* AccessForm::controlToFix(LocalAccessFailure /*failure*/) const
{
    // A field holding only spaces counts as filled here.
    if (firstField_->lineEdit()->text().isEmpty()) return firstField_->lineEdit();
    return secondField_->lineEdit();
}

QWidget* AccessForm::collapsingHolder(QWidget* control, const QMargins& margins)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(margins);
    layout->addWidget(control);
    return holder;
}

void AccessForm::addForm()
{
    const QString& prefix = design_.objectNamePrefix;
    eyebrow_->setObjectName(prefix + QStringLiteral("_eyebrow"));
    applyTextStyle(eyebrow_, CompanyTextStyle::labelSmall);
    heading_->setObjectName(prefix + QStringLiteral("_heading"));
    heading_->setWordWrap(true);
    applyTextStyle(heading_, CompanyTextStyle::headlineSmall);
    explanation_->setObjectName(prefix + QStringLiteral("_explanation"));
    explanation_->setWordWrap(true);
    applyTextStyle(explanation_, CompanyTextStyle::bodyMedium);

    column_->addWidget(eyebrow_);
    column_->addSpacing(6);
    column_->addWidget(heading_);
    column_->addSpacing(8);
    column_->addWidget(explanation_);
    column_->addSpacing(24);
    column_->addWidget(firstField_);
    column_->addSpacing(16);
    column_->addWidget(secondField_);
    column_->addSpacing(20);
    column_->addWidget(collapsingHolder(banner_, QMargins(0, 0, 0, 16)));
    column_->addWidget(submit_);
}

void AccessForm::placeCard()
{
    auto* card = new CompanyGlassCard(content_);
    card->setObjectName(design_.cardObjectName);
    frame_ = new CompanyAuthFrame(card, glyphIcon(design_.heroGlyph, currentCompanyTheme().tokens.gold), QString(),
                                  QString());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);
}

void AccessForm::showBusy(bool busy, bool submitAllowed)
{
    // Compare with the old flag before overwriting it: true then false marks the end of a
    // submission, while a second false in a row does not.
    submissionEnded_ = busyShown_ && !busy;
    busyShown_ = busy;
    // The fields are disabled below: the focus waits on the form instead of moving on to the next
    // enabled control (the show-password button, where Space would reveal the password).
    if (busy) PageFocus::holdWhileBusy(this);
    firstField_->lineEdit()->setEnabled(!busy);
    secondField_->lineEdit()->setEnabled(!busy);
    submit_->setBusy(busy);
    submit_->setEnabled(!busy && submitAllowed);
}

void AccessForm::showFailure(const std::optional<LocalAccessFailure>& failure, const std::optional<QString>& detail)
{
    if (failure) banner_->setFailure(FailureBanner::failureMessage(*failure), detail);
    // The parent is the holder made in addForm(), so that must have run first. Without a failure
    // the banner keeps its old text, hidden.
    banner_->parentWidget()->setVisible(failure.has_value());
    // A disabled field cannot take the focus, so showBusy(false) must have enabled the fields by
    // now.
    if (failure && submissionEnded_) PageFocus::focusToFix(this, controlToFix(*failure));
    // Used up once, so that showing the same failure again does not pull the focus away from where
    // the user is typing.
    submissionEnded_ = false;
}

} // namespace valtora
