#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

class QAbstractScrollArea;

namespace valtora {

// The sign, over a scrolling list's top or bottom edge, that more lies that way: a fade into the
// list's background and a chevron. It shows only while the list can scroll that way; pressing it
// scrolls most of a page that way, so that a pointer reaches everything without a wheel. The
// chevron turns to the accent while the marked entry (the selected one) lies beyond the edge. It
// never takes the focus: the keyboard reaches every entry by Tab, and the list follows the focus.
class CompanyScrollCue final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Edge { top, bottom };

    static constexpr int cueHeight = 44;

    // Puts both cues on `area`, named `prefix` + "_more_above" and `prefix` + "_more_below"; `fade`
    // is the colour the list lies on, `glyph` the chevron's and `accent` the marked one's.
    static void attach(QAbstractScrollArea* area, const QString& prefix, const QColor& fade, const QColor& glyph,
                       const QColor& accent);
    static CompanyScrollCue* above(const QAbstractScrollArea* area);
    static CompanyScrollCue* below(const QAbstractScrollArea* area);
    // Scrolls `area` so that `entry`, inside it, lies clear of both cues (as far as the list scrolls).
    // Lists with cues do this themselves for the entry that takes the focus.
    static void keepClear(QAbstractScrollArea* area, QWidget* entry);
    // The entry whose place the cues point to while it is out of sight; nullptr for none.
    static void setMarked(QAbstractScrollArea* area, QWidget* entry);

    Edge edge() const { return edge_; }
    // Whether the marked entry lies beyond this edge.
    bool pointsToMarked() const { return marked_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CompanyScrollCue(QAbstractScrollArea* area, Edge edge, const QColor& fade, const QColor& glyph,
                     const QColor& accent);
    void refresh();

    QAbstractScrollArea* area_;
    // The area's viewport as it was when the cue was made, compared without asking the area.
    QPointer<QWidget> viewport_;
    Edge edge_;
    QColor fade_;
    QColor glyph_;
    QColor accent_;
    QPointer<QWidget> entry_;
    bool marked_ = false;
};

} // namespace valtora
