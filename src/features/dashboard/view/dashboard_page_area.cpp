/*
 * Swaps section pages inside one widget without a layout, placing and stacking its children by
 * hand. A change of page first takes a picture of what is showing, then replaces the ordinary
 * page, shows or hides the kept ones, and lets the picture fade out on top. A kept page has to be
 * added before it is presented, as a section with no page added leaves only the ordinary page
 * showing.
 */
#include "features/dashboard/view/dashboard_page_area.h"

#include "ui/focus/page_focus.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QResizeEvent>

namespace valtora {

namespace {

// Every section page follows the focus rules: when it opens, its first empty field takes the focus.
void giveFocusRules(QWidget* page)
{
    if (page->findChild<PageFocus*>(QString(), Qt::FindDirectChildrenOnly) == nullptr) PageFocus::install(page);
}

// Kept pages lie above the ordinary page in this order.
constexpr DashboardSection keptOrder[] = {DashboardSection::laybyPayments, DashboardSection::debtorPayments,
                                          DashboardSection::debtorReturns, DashboardSection::returns};

} // namespace

DashboardPageArea::DashboardPageArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboard_page_area"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QWidget* DashboardPageArea::visibleContent() const
{
    // Kept pages lie on top, so a visible one is what the cashier sees; current_ counts only when
    // none is.
    for (QWidget* page : kept_)
        if (page->isVisible()) return page;
    return current_;
}

void DashboardPageArea::present(QWidget* page, std::optional<DashboardSection> kept)
{
    // The picture has to be taken before the old page is deleted below. It stays null, and no fade
    // runs, while the area itself is hidden or when the page asked for is already the one showing.
    QPixmap previous;
    if (isVisible()) {
        if (QWidget* shown = visibleContent(); shown && shown != page) previous = shown->grab();
    }

    // Presenting the same page again must not delete it. A null page is allowed and leaves no
    // ordinary page.
    if (current_ != page) {
        delete current_;
        current_ = page;
        if (page) {
            giveFocusRules(page);
            page->setParent(this);
            page->setGeometry(rect());
            // A new child starts on top of its siblings, so it is lowered beneath the kept pages.
            // The show() is needed because setParent() hides a widget.
            page->lower();
            page->show();
        }
    }
    for (auto it = kept_.cbegin(); it != kept_.cend(); ++it) {
        const bool shown = kept && *kept == it.key();
        it.value()->setVisible(shown);
        if (shown) it.value()->setGeometry(rect());
    }
    if (!previous.isNull()) startCrossFade(previous);
}

void DashboardPageArea::addKeptPage(DashboardSection section, QWidget* page)
{
    // A second page for one section would replace the first in the map, which would then no longer
    // resize or hide it.
    Q_ASSERT(isKeptDashboardSection(section) && !kept_.contains(section));
    giveFocusRules(page);
    page->setParent(this);
    page->setGeometry(rect());
    page->hide();
    kept_.insert(section, page);
    // Pages may be added in any order; raising them in turn leaves the last of keptOrder topmost.
    for (const DashboardSection layer : keptOrder)
        if (QWidget* kept = kept_.value(layer)) kept->raise();
    if (fade_) fade_->raise();
}

void DashboardPageArea::clear()
{
    delete fade_;
    delete current_;
    // take() empties the entry before the page goes, so the map holds no dangling pointer and a
    // second call does nothing.
    for (const DashboardSection layer : keptOrder)
        delete kept_.take(layer);
}

void DashboardPageArea::startCrossFade(const QPixmap& previous)
{
    // Deleting the old label also ends its animation, which is its child, so one fade runs at a
    // time.
    delete fade_;
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("dashboard_page_fade"));
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setPixmap(previous);
    picture->setGeometry(rect());
    auto* effect = new QGraphicsOpacityEffect(picture);
    effect->setOpacity(1.0);
    picture->setGraphicsEffect(effect);
    picture->show();
    picture->raise();
    fade_ = picture;
    auto* animation = new QPropertyAnimation(effect, QByteArrayLiteral("opacity"), picture);
    animation->setDuration(crossFadeMs);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    // Opacity falls evenly, so it is 0.5 after 90 of the 180 ms. At the end the label goes with
    // its effect and animation, and fade_ turns null by itself; deleteLater() is used because the
    // signal comes from the label's own child.
    connect(animation, &QPropertyAnimation::finished, picture, &QObject::deleteLater);
    animation->start();
}

void DashboardPageArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (current_) current_->setGeometry(rect());
    // Hidden kept pages are resized too, and as_const keeps the loop from detaching the map.
    for (QWidget* page : std::as_const(kept_))
        page->setGeometry(rect());
    if (fade_) fade_->setGeometry(rect());
}

} // namespace valtora
