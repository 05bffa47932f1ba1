/*
 * Gives the sale's dialogs a common frame of a wrapped title above a content column, and runs them
 * as awaitable modal windows. Before each showing the controls are raised to touch size and the
 * dialog is fitted to the screen. Dismissal passes through a guard, while accepting goes straight
 * to the common end. The coroutine at the end opens a dialog without a nested event loop and
 * resumes with its result code, even if the dialog is destroyed meanwhile.
 */
#include "features/sales/view/dialogs/sale_dialog.h"

#include "ui/theme/company_theme.h"
#include "ui/widgets/fit_into_room.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <memory>

namespace valtora {

namespace {
// Dynamic property that keepEnter sets and eventFilter reads, so events of other watched objects
// pass through untouched.
const char* const keepsEnter = "valtora_keeps_enter";
} // namespace

SaleDialog::SaleDialog(const QString& title, QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setWindowTitle(title);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(16);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("sale_dialog_title"));
    title_->setWordWrap(true);
    applyTextStyle(title_, CompanyTextStyle::headlineSmall);
    outer->addWidget(title_);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("sale_dialog_content"));
    content->setMinimumWidth(contentWidth);
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(12);
    outer->addWidget(content, 1);
}

QString SaleDialog::title() const
{
    return title_->text();
}

void SaleDialog::setTitle(const QString& title)
{
    title_->setText(title);
    setWindowTitle(title);
}

void SaleDialog::reject()
{
    // Escape and the window's close button also arrive here, so a refusal by mayDismiss keeps the
    // dialog open for them too.
    if (!mayDismiss()) return;
    QDialog::reject();
}

void SaleDialog::done(int result)
{
    // Set before the base call, which emits finished, so that handlers of that signal already see
    // it.
    finished_ = true;
    QDialog::done(result);
}

void SaleDialog::keepEnter(QLineEdit* field)
{
    field->setProperty(keepsEnter, true);
    field->installEventFilter(this);
}

void SaleDialog::enforceTouchTargets()
{
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        // qMax only raises a minimum: a control that already asks for more than touchTarget keeps
        // its size.
        button->setMinimumHeight(qMax(button->minimumHeight(), touchTarget));
        button->setMinimumWidth(qMax(button->minimumWidth(), touchTarget));
    }
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setMinimumHeight(qMax(edit->minimumHeight(), touchTarget));
    for (QComboBox* box : findChildren<QComboBox*>())
        box->setMinimumHeight(qMax(box->minimumHeight(), touchTarget));
}

bool SaleDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->property(keepsEnter).toBool()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The field's own action only: the event goes no further, so the default button stays put
            // (the action may well have enabled it by the time the event would reach the dialog).
            if (auto* field = qobject_cast<QLineEdit*>(watched); field != nullptr && field->isEnabled())
                emit field->returnPressed();
            // Consumed even when the field is disabled. The line edit's own Enter handling,
            // including its validator check, does not run.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SaleDialog::showEvent(QShowEvent* event)
{
    // Done at show time, when the controls added by a subclass constructor exist, and before the
    // fitting, which needs the final minimum sizes.
    enforceTouchTargets();
    // A dialog taller or wider than a small screen would hide its buttons below the edge.
    if (const QScreen* shown = screen()) fitInto(shown->availableGeometry().size());
    QDialog::showEvent(event);
}

void SaleDialog::fitInto(const QSize& room)
{
    fitIntoRoom(*this, room);
}

namespace {

// Reports the end of a dialog once, whether it finished or was destroyed first.
class DialogEnd final : public QObject {
    Q_OBJECT
public:
    explicit DialogEnd(QDialog* dialog)
    {
        connect(dialog, &QDialog::finished, this, [this](int result) { end(result); });
        connect(dialog, &QObject::destroyed, this, [this] { end(QDialog::Rejected); });
    }
    bool ended = false;
    int result = QDialog::Rejected;
signals:
    void done();

private:
    void end(int code)
    {
        // A finished dialog is usually destroyed later; the first end wins, so that destruction
        // cannot replace an accepted result.
        if (ended) return;
        ended = true;
        result = code;
        emit done();
    }
};

} // namespace

QCoro::Task<int> showSaleDialog(QDialog* dialog)
{
    auto end = std::make_unique<DialogEnd>(dialog);
    dialog->open();
    // A dialog that ended inside open() has already emitted done, and waiting for it now would
    // never return.
    if (!end->ended) co_await qCoro(end.get(), &DialogEnd::done);
    // Read from the watcher, because the dialog may no longer exist.
    co_return end->result;
}

} // namespace valtora

#include "sale_dialog.moc"
