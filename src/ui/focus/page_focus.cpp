#include "ui/focus/page_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace valtora {

namespace {

bool takesInput(const QLineEdit* field, const QWidget* page)
{
    return field->isVisibleTo(page) && field->isEnabled() && !field->isReadOnly() &&
           (field->focusPolicy() & Qt::TabFocus) != 0;
}

bool focusIsInside(const QWidget* page)
{
    const QWidget* focus = page->window()->focusWidget();
    return focus != nullptr && (focus == page || page->isAncestorOf(focus));
}

// Presses the focused button on Enter or Return.
class KeyboardActivation final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Only the focused button itself, not one an unhandled key climbs to from a child.
        if (button == nullptr || button != QApplication::focusWidget()) return false;
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) return false;
        if (!button->isEnabled() || !button->isVisible()) return false;
        button->animateClick();
        return true;
    }
};

} // namespace

PageFocus::PageFocus(QWidget* page, Preferred preferred) : QObject(page), page_(page), preferred_(std::move(preferred))
{
    page->installEventFilter(this);
}

PageFocus* PageFocus::install(QWidget* page, Preferred preferred)
{
    return new PageFocus(page, std::move(preferred));
}

QLineEdit* PageFocus::firstEmptyField(const QWidget* page)
{
    QLineEdit* first = nullptr;
    // The focus chain is the window's Tab order; it comes back round to the page.
    for (QWidget* widget = page->nextInFocusChain(); widget != nullptr && widget != page;
         widget = widget->nextInFocusChain()) {
        if (!page->isAncestorOf(widget)) continue;
        auto* field = qobject_cast<QLineEdit*>(widget);
        if (field == nullptr || !takesInput(field, page)) continue;
        if (field->text().isEmpty()) return field;
        if (first == nullptr) first = field;
    }
    return first;
}

namespace {

// Focuses `control` (selecting a line edit's text when asked) and brings it into sight when it lies
// below the fold of a short window; false when it cannot take the focus now.
bool giveFocus(QWidget* page, QWidget* control, bool selectText)
{
    if (control == nullptr || !control->isEnabled() || !control->isVisibleTo(page->window())) return false;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (selectText) {
            edit->selectAll();
        } else {
            edit->end(false);
        }
    }
    bringIntoSight(control);
    return true;
}

} // namespace

void PageFocus::focusToFix(QWidget* page, QWidget* field)
{
    if (!giveFocus(page, field, true)) page->setFocus(Qt::OtherFocusReason);
}

void PageFocus::holdWhileBusy(QWidget* page)
{
    if (focusIsInside(page)) page->setFocus(Qt::OtherFocusReason);
}

void PageFocus::focusOpeningField()
{
    if (!page_ || !page_->isVisible()) return;
    // A field the person already typed into or clicked keeps the focus.
    if (auto* current = qobject_cast<QLineEdit*>(page_->window()->focusWidget());
        current != nullptr && page_->isAncestorOf(current))
        return;
    if (QWidget* preferred = preferred_ ? preferred_() : nullptr) {
        focusToFix(page_, preferred);
        return;
    }
    // A page opened again keeps what was typed into it: the cursor goes after it, nothing is selected.
    giveFocus(page_, firstEmptyField(page_), false);
}

bool PageFocus::eventFilter(QObject* watched, QEvent* event)
{
    // Once the page and its children are laid out and shown, so that what is hidden is known.
    if (watched == page_ && event->type() == QEvent::Show)
        QTimer::singleShot(0, this, &PageFocus::focusOpeningField);
    return QObject::eventFilter(watched, event);
}

namespace {

void chainChildren(QWidget* widget, QWidget*& previous);

void chainControl(QWidget* control, QWidget*& previous)
{
    if ((control->focusPolicy() & Qt::TabFocus) != 0 && control->focusProxy() == nullptr) {
        if (previous != nullptr) QWidget::setTabOrder(previous, control);
        previous = control;
    }
    chainChildren(control, previous);
}

// The controls `owner`'s layout holds, in the order they stand in it, nested layouts included.
void chainLayout(QLayout* layout, QWidget* owner, QWidget*& previous, QSet<QWidget*>& placed)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* control = item->widget()) {
            if (control->parentWidget() != owner || control->isWindow() || placed.contains(control)) continue;
            placed.insert(control);
            chainControl(control, previous);
        } else if (QLayout* inner = item->layout()) {
            chainLayout(inner, owner, previous, placed);
        }
    }
}

// A widget's controls as they stand in its layout (a row made later, such as a line's check box,
// stands where the layout put it), then those outside any layout in the order they were made.
void chainChildren(QWidget* widget, QWidget*& previous)
{
    QSet<QWidget*> placed;
    if (QLayout* layout = widget->layout()) chainLayout(layout, widget, previous, placed);
    for (QObject* child : widget->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control == nullptr || control->isWindow() || placed.contains(control)) continue;
        chainControl(control, previous);
    }
}

} // namespace

void keepTabOrder(QWidget* container)
{
    QWidget* previous = nullptr;
    chainChildren(container, previous);
}

void bringIntoSight(QWidget* control, const QRect& part)
{
    constexpr int room = 24;
    if (control == nullptr) return;
    const QRect wanted = part.isEmpty() ? control->rect() : part;
    for (QWidget* parent = control->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(parent);
        if (area == nullptr || area->widget() == nullptr) continue;
        QWidget* inside = area->widget();
        if (inside != control && !inside->isAncestorOf(control)) continue;
        const QRect place(control->mapTo(inside, wanted.topLeft()), wanted.size());
        const QSize view = area->viewport()->size();
        // The whole rectangle with the room round it; one taller (or wider) than the view shows its
        // top (or start).
        const int x = place.width() + 2 * room > view.width() ? place.left() : place.center().x();
        const int xMargin = place.width() + 2 * room > view.width() ? room : place.width() / 2 + room;
        const int y = place.height() + 2 * room > view.height() ? place.top() : place.center().y();
        const int yMargin = place.height() + 2 * room > view.height() ? room : place.height() / 2 + room;
        area->ensureVisible(x, y, xMargin, yMargin);
    }
}

namespace {

// Keeps the control that took the focus in sight while the page settles around it: a control that
// takes the focus as its part of the page appears (a card shown after a search) has its place only
// once the layouts have run, and the content may grow more than once. The wheel or the scroll bar
// hands the view back to the person.
class FocusFollower final : public QObject {
public:
    explicit FocusFollower(QScrollArea* area) : QObject(area), area_(area), viewport_(area->viewport())
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) {
            // While the area is being destroyed it is a scroll area no more (its children, this
            // follower among them, go last), and the focus moves as its widgets go: nothing to
            // follow then.
            auto* scrollArea = qobject_cast<QScrollArea*>(area_);
            if (scrollArea == nullptr) return;
            QWidget* inside = scrollArea->widget();
            followed_ = now != nullptr && inside != nullptr && inside->isAncestorOf(now) ? now : nullptr;
            if (followed_) bringIntoSight(followed_);
            watch(inside);
        });
        area->viewport()->installEventFilter(this);
        connect(area->verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { followed_ = nullptr; });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == viewport_ && event->type() == QEvent::Wheel) followed_ = nullptr;
        const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest;
        if (watched == watched_ && followed_ && moved) {
            QTimer::singleShot(0, this, [this] {
                if (followed_ && followed_->hasFocus()) bringIntoSight(followed_);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watch(QWidget* inside)
    {
        if (inside == watched_) return;
        if (watched_) watched_->removeEventFilter(this);
        watched_ = inside;
        if (inside != nullptr) inside->installEventFilter(this);
    }

    // Kept as objects: only a cast that asks the object what it is now may make a scroll area of it.
    QObject* area_;
    const QObject* viewport_;
    QPointer<QWidget> watched_;
    QPointer<QWidget> followed_;
};

} // namespace

void followFocus(QScrollArea* area)
{
    new FocusFollower(area);
}

void installKeyboardActivation(QApplication& application)
{
    static const QString name = QStringLiteral("valtora_keyboard_activation");
    if (application.findChild<QObject*>(name, Qt::FindDirectChildrenOnly) != nullptr) return;
    auto* activation = new KeyboardActivation(&application);
    activation->setObjectName(name);
    application.installEventFilter(activation);
}

} // namespace valtora
