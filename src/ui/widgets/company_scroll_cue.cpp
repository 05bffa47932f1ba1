#include "ui/widgets/company_scroll_cue.h"

#include "ui/glyphs/glyph.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace valtora {

namespace {

constexpr int glyphSize = 22;

QString cueName(const QString& prefix, CompanyScrollCue::Edge edge)
{
    return prefix + (edge == CompanyScrollCue::Edge::top ? QStringLiteral("_more_above") : QStringLiteral("_more_below"));
}

CompanyScrollCue* findCue(const QAbstractScrollArea* area, CompanyScrollCue::Edge edge)
{
    for (auto* cue : area->findChildren<CompanyScrollCue*>(Qt::FindDirectChildrenOnly))
        if (cue->edge() == edge) return cue;
    return nullptr;
}

} // namespace

CompanyScrollCue::CompanyScrollCue(QAbstractScrollArea* area, Edge edge, const QColor& fade, const QColor& glyph,
                                   const QColor& accent)
    : QAbstractButton(area), area_(area), edge_(edge), fade_(fade), glyph_(glyph), accent_(accent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    area->installEventFilter(this);
    viewport_ = area->viewport();
    viewport_->installEventFilter(this);
    QScrollBar* bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &CompanyScrollCue::refresh);
    connect(bar, &QScrollBar::rangeChanged, this, &CompanyScrollCue::refresh);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Most of a page, so that the entry cut by the edge stays in sight as a landmark.
        QScrollBar* scroll = area_->verticalScrollBar();
        const int step = qMax(scroll->singleStep(), area_->viewport()->height() * 3 / 4);
        scroll->setValue(scroll->value() + (edge_ == Edge::top ? -step : step));
    });
}

void CompanyScrollCue::attach(QAbstractScrollArea* area, const QString& prefix, const QColor& fade,
                              const QColor& glyph, const QColor& accent)
{
    // The entry the keyboard reaches is scrolled clear of the cues, however it got the focus.
    if (auto* scroll = qobject_cast<QScrollArea*>(area)) {
        QObject::connect(qApp, &QApplication::focusChanged, scroll, [scroll](QWidget* /*old*/, QWidget* now) {
            if (now != nullptr && scroll->widget() != nullptr && scroll->widget()->isAncestorOf(now))
                keepClear(scroll, now);
        });
    }
    for (const Edge edge : {Edge::top, Edge::bottom}) {
        auto* cue = new CompanyScrollCue(area, edge, fade, glyph, accent);
        cue->setObjectName(cueName(prefix, edge));
        cue->setAccessibleName(edge == Edge::top ? tr("More above") : tr("More below"));
        cue->refresh();
    }
}

void CompanyScrollCue::keepClear(QAbstractScrollArea* area, QWidget* entry)
{
    QWidget* viewport = area->viewport();
    if (!viewport->isAncestorOf(entry)) return;
    QScrollBar* scroll = area->verticalScrollBar();
    const int top = entry->mapTo(viewport, QPoint(0, 0)).y();
    const int bottom = top + entry->height();
    // Where the list cannot scroll further, no cue covers that edge and the clamp stops the scroll.
    if (top < cueHeight) {
        scroll->setValue(scroll->value() - (cueHeight - top));
    } else if (bottom > viewport->height() - cueHeight) {
        scroll->setValue(scroll->value() + (bottom - (viewport->height() - cueHeight)));
    }
}

CompanyScrollCue* CompanyScrollCue::above(const QAbstractScrollArea* area)
{
    return findCue(area, Edge::top);
}

CompanyScrollCue* CompanyScrollCue::below(const QAbstractScrollArea* area)
{
    return findCue(area, Edge::bottom);
}

void CompanyScrollCue::setMarked(QAbstractScrollArea* area, QWidget* entry)
{
    for (const Edge edge : {Edge::top, Edge::bottom}) {
        if (CompanyScrollCue* cue = findCue(area, edge)) {
            cue->entry_ = entry;
            cue->refresh();
        }
    }
}

void CompanyScrollCue::refresh()
{
    const QScrollBar* bar = area_->verticalScrollBar();
    const bool more = edge_ == Edge::top ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
    const QRect viewport = area_->viewport()->geometry();
    setGeometry(viewport.left(), edge_ == Edge::top ? viewport.top() : viewport.bottom() + 1 - cueHeight,
                viewport.width(), cueHeight);
    bool marked = false;
    if (more && entry_ && area_->viewport()->isAncestorOf(entry_)) {
        const QRect place(entry_->mapTo(area_->viewport(), QPoint(0, 0)), entry_->size());
        // Beyond the edge: more than half of it hidden under the cue or past it.
        marked = edge_ == Edge::top ? place.center().y() < cueHeight
                                    : place.center().y() > area_->viewport()->height() - cueHeight;
    }
    if (marked != marked_) {
        marked_ = marked;
        update();
    }
    setVisible(more);
    if (more) raise();
}

bool CompanyScrollCue::eventFilter(QObject* watched, QEvent* event)
{
    // While the area is being destroyed it is a plain QWidget already (its scroll-area part is gone):
    // nothing of it may be asked then, and there is nothing left to show.
    const bool areaAlive = qobject_cast<QAbstractScrollArea*>(area_) != nullptr;
    if (areaAlive && (watched == area_ || watched == viewport_) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        refresh();
    // A list that grows shorter around the focused entry (a heading appearing above it as a rail
    // opens) would leave that entry under the cue below; once the area has placed its widget
    // again, the entry is scrolled clear once more. One of the two cues is enough for that.
    if (areaAlive && watched == viewport_ && event->type() == QEvent::Resize && edge_ == Edge::bottom) {
        QTimer::singleShot(0, this, [this] {
            auto* scroll = qobject_cast<QScrollArea*>(area_);
            QWidget* focused = QApplication::focusWidget();
            if (scroll != nullptr && scroll->widget() != nullptr && focused != nullptr &&
                scroll->widget()->isAncestorOf(focused))
                keepClear(scroll, focused);
        });
    }
    return QAbstractButton::eventFilter(watched, event);
}

void CompanyScrollCue::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor clear = fade_;
    clear.setAlpha(0);
    const bool top = edge_ == Edge::top;
    QLinearGradient gradient(0, top ? height() : 0, 0, top ? 0 : height());
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.6, fade_);
    gradient.setColorAt(1, fade_);
    painter.fillRect(rect(), gradient);
    const QRectF glyph((width() - glyphSize) / 2.0, top ? 2.0 : height() - glyphSize - 2.0, glyphSize, glyphSize);
    paintGlyph(painter, glyph, top ? Glyph::expandLessRounded : Glyph::expandMoreRounded,
               marked_ ? accent_ : glyph_);
}

} // namespace valtora
