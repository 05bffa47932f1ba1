#include "ui/dialogs/supervisor_code_dialog.h"

#include "ui/focus/page_focus.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <memory>

namespace valtora {

namespace {

// Wide enough for the longest prompt on two lines; controls as high as a fingertip.
constexpr int contentWidth = 520;
constexpr int touchTarget = 44;

// The answer a test gave for the next dialog: outer empty when none is pending, inner empty for a
// cancelled dialog. The screens run on the GUI thread only.
std::optional<std::optional<QString>>& nextAnswer()
{
    static std::optional<std::optional<QString>> answer;
    return answer;
}

// Reports once that a dialog ended: finished, or destroyed first (with its parent, say), so that the
// wait for it always ends.
class DialogEnd final : public QObject {
    Q_OBJECT

public:
    explicit DialogEnd(QDialog* dialog)
    {
        connect(dialog, &QDialog::finished, this, &DialogEnd::end);
        connect(dialog, &QObject::destroyed, this, &DialogEnd::end);
    }

    bool ended = false;

signals:
    void done();

private:
    void end()
    {
        if (ended) return;
        ended = true;
        emit done();
    }
};

} // namespace

QLineEdit* supervisorCodeField(const QString& objectName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    // The code arrives exactly as typed and stays out of any dictionary.
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                               Qt::ImhNoAutoUppercase);
    return field;
}

SupervisorCodeDialog::SupervisorCodeDialog(SupervisorCodeRequest request, QWidget* parent)
    : QDialog(parent), request_(std::move(request)), field_(supervisorCodeField(request_.keys.field, this)),
      error_(nullptr)
{
    const QString title = request_.title.isEmpty() ? tr("Supervisor authorisation") : request_.title;
    setObjectName(request_.keys.dialog);
    setWindowTitle(title);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto* heading = plainLabel(title, CompanyTextStyle::headlineSmall, LabelWrap::words, this);
    heading->setObjectName(QStringLiteral("supervisor_code_title"));
    layout->addWidget(heading);
    auto* prompt = plainLabel(request_.prompt, CompanyTextStyle::bodyLarge, LabelWrap::words, this);
    prompt->setObjectName(request_.keys.prompt);
    prompt->setMinimumWidth(contentWidth);
    layout->addWidget(prompt);

    auto* caption = plainLabel(tr("Authoriser code"), CompanyTextStyle::labelLarge, LabelWrap::none, this);
    layout->addWidget(caption);
    field_->setMinimumHeight(touchTarget);
    caption->setBuddy(field_);
    layout->addWidget(field_);

    error_ = plainLabel(QString(), CompanyTextStyle::bodyMedium, LabelWrap::words, this);
    applyTextStyle(error_, CompanyTextStyle::bodyMedium, currentCompanyTheme().scheme.error);
    error_->setObjectName(request_.keys.error);
    error_->hide();
    layout->addWidget(error_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(request_.keys.cancel);
    // Enter in the field must never land on Cancel.
    cancel->setAutoDefault(false);
    auto* confirm =
        new QPushButton(request_.confirmText.isEmpty() ? tr("Confirm") : request_.confirmText, this);
    confirm->setObjectName(request_.keys.confirm);
    // Enter in the field presses the confirming button, as in the other dialogs.
    confirm->setDefault(true);
    setButtonVariant(confirm, CompanyButtonVariant::filled);
    for (QPushButton* button : {cancel, confirm}) {
        button->setMinimumHeight(touchTarget);
        actions->addWidget(button);
    }
    layout->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &SupervisorCodeDialog::submit);
    PageFocus::install(this, [this] { return field_; });
}

void SupervisorCodeDialog::submit()
{
    const QString entered = field_->text().trimmed();
    if (entered.isEmpty() && !request_.acceptsEmptyCode) {
        if (!request_.emptyCodeError.isEmpty()) {
            error_->setText(request_.emptyCodeError);
            error_->show();
        }
        PageFocus::focusToFix(this, field_);
        return;
    }
    code_ = entered;
    accept();
}

QCoro::Task<std::optional<QString>> SupervisorCodeDialog::ask(QWidget* parent, SupervisorCodeRequest request)
{
    if (nextAnswer()) {
        const std::optional<QString> answer = *nextAnswer();
        nextAnswer().reset();
        co_return answer;
    }
    QPointer<SupervisorCodeDialog> dialog(new SupervisorCodeDialog(std::move(request), parent));
    auto end = std::make_unique<DialogEnd>(dialog.data());
    dialog->open();
    if (!end->ended) co_await qCoro(end.get(), &DialogEnd::done);
    if (!dialog) co_return std::nullopt;
    const std::optional<QString> code = dialog->result() == QDialog::Accepted ? dialog->code() : std::nullopt;
    dialog->deleteLater();
    co_return code;
}

void SupervisorCodeDialog::setNextAnswer(std::optional<QString> answer)
{
    nextAnswer() = std::move(answer);
}

void SupervisorCodeDialog::clearNextAnswer()
{
    nextAnswer().reset();
}

} // namespace valtora

#include "supervisor_code_dialog.moc"
