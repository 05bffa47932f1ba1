#include "ui/dialogs/sale_dialog.h"

#include "ui/focus/page_focus.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/fit_into_room.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <memory>

namespace valtora {

namespace {

const char* const keepsEnter = "valtora_keeps_enter";

// Asks for its content's whole size, so that a dialog with room shows everything, and for little
// at least, so that a small screen's room is enough; the content then scrolls.
class ContentScroll final : public QScrollArea {
public:
    ContentScroll()
    {
        setObjectName(QStringLiteral("sale_dialog_scroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
    }

    QSize sizeHint() const override
    {
        if (widget() == nullptr) return QScrollArea::sizeHint();
        const QSize content =
            widget()->sizeHint().expandedTo(widget()->minimumSizeHint()).expandedTo(widget()->minimumSize());
        return content + QSize(2 * frameWidth(), 2 * frameWidth());
    }

    QSize minimumSizeHint() const override
    {
        if (widget() == nullptr) return QScrollArea::minimumSizeHint();
        // As wide as the content needs (nothing scrolls sideways), as low as a few rows.
        const int width = qMax(widget()->minimumSizeHint().width(), widget()->minimumWidth());
        return {width + verticalScrollBar()->sizeHint().width(), 120};
    }
};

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
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("sale_dialog_content"));
    content->setMinimumWidth(contentWidth);
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(12);
    // On a screen lower than the content, the content scrolls instead of its rows being squeezed
    // to nothing; elsewhere the dialog is as large as its content and nothing scrolls.
    auto* scroll = new ContentScroll;
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    // On a small screen the field the keyboard reaches scrolls into sight.
    followFocus(scroll);
    outer->addWidget(scroll, 1);
    outer_ = outer;
}

void SaleDialog::keepInSight(QWidget* part)
{
    // The buttons, lifted once the dialog is shown, come after it.
    outer_->addWidget(part);
}

void SaleDialog::liftActions()
{
    // The row of buttons each dialog ends its column with stays below the scrolling content, within
    // reach on a small screen.
    for (int i = body_->count() - 1; i >= 0; --i) {
        QLayoutItem* item = body_->itemAt(i);
        if (item->spacerItem() != nullptr) continue;
        QLayout* row = item->layout();
        if (row == nullptr || row->parentWidget() == nullptr) return;
        bool buttons = false;
        for (int j = 0; j < row->count(); ++j)
            buttons = buttons || qobject_cast<QAbstractButton*>(row->itemAt(j)->widget()) != nullptr;
        if (!buttons) return;
        QList<QWidget*> shown;
        for (int j = 0; j < row->count(); ++j) {
            QWidget* widget = row->itemAt(j)->widget();
            if (widget && !(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                shown.append(widget);
        }
        body_->takeAt(i);
        row->setParent(nullptr);
        outer_->addLayout(row);
        // Moving to the dialog hides them until the event loop would show them again: at once
        // instead, so that Enter finds the default button.
        for (QWidget* widget : shown)
            widget->show();
        return;
    }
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
    if (!mayDismiss()) return;
    QDialog::reject();
}

void SaleDialog::done(int result)
{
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
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SaleDialog::showEvent(QShowEvent* event)
{
    if (!actionsLifted_) {
        actionsLifted_ = true;
        liftActions();
    }
    enforceTouchTargets();
    // A dialog taller or wider than a small screen would hide its buttons below the edge.
    if (const QScreen* shown = screen()) fitInto(shown->availableGeometry().size());
    QDialog::showEvent(event);
}

void SaleDialog::growToContent()
{
    if (!isVisible()) return;
    // The scroll area's wish follows its content only when asked again: the layouts first, so that
    // the size asked for counts what was just shown.
    if (QWidget* content = findChild<QWidget*>(QStringLiteral("sale_dialog_content")); content && content->layout())
        content->layout()->activate();
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("sale_dialog_scroll"))) scroll->updateGeometry();
    layout()->activate();
    QSize wanted = size().expandedTo(sizeHint());
    if (const QScreen* shown = screen()) wanted = wanted.boundedTo(shown->availableGeometry().size());
    if (wanted != size()) resize(wanted);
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
    if (!end->ended) co_await qCoro(end.get(), &DialogEnd::done);
    co_return end->result;
}

} // namespace valtora

#include "sale_dialog.moc"
