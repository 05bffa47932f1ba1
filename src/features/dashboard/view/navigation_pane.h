#pragma once

#include "features/dashboard/view/dashboard_hover_button.h"
#include "features/dashboard/view/dashboard_section.h"
#include <QList>
#include <QMap>
#include <QStringList>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace valtora {

// One entry of the navigation ("nav_" + the section's page identifier): the section's glyph and,
// when the pane shows labels, its label on one line with an ellipsis and a chevron while hovered or
// selected. The selected entry is espresso on gold; a hovered one is highlighted. Without labels
// the label is the tooltip.
class NavigationItem : public DashboardHoverButton {
    Q_OBJECT

public:
    static constexpr int itemHeight = 44;
    // The glyph keeps its place while the rail grows, so it does not jump when labels appear.
    static constexpr int glyphInset = 14;
    static constexpr int glyphSize = 24;

    explicit NavigationItem(DashboardSection section, QWidget* parent = nullptr);

    // The lines a label is drawn in within `width` x `height`: one line when it fits; else two,
    // broken between words, the second elided only when even two lines are too short ("Devoluciones
    // de deudores" stays whole in the expanded rail instead of ending in "de de…").
    static QStringList labelLines(const QString& text, const QFont& font, int width, int height);

    DashboardSection section() const { return section_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool showsLabel() const { return showLabel_; }
    void setShowLabel(bool show);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DashboardSection section_;
    bool selected_ = false;
    bool showLabel_ = false;
};

// The navigation: the brand, a divider, one entry per offered section, a divider and the local-mode
// status, on an espresso panel. Labels show only when the pane is expanded and wider than 160 px, so
// that they appear once a growing rail has room for them.
class NavigationPane : public QWidget {
    Q_OBJECT

public:
    static constexpr int labelsMinimumWidth = 160;

    explicit NavigationPane(const QList<DashboardSection>& sections, QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    bool labelsShown() const { return labelsShown_; }

    void setSelected(DashboardSection section);
    NavigationItem* item(DashboardSection section) const { return items_.value(section); }
    QList<DashboardSection> sections() const { return items_.keys(); }

signals:
    void sectionChosen(valtora::DashboardSection section);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshLabels();
    void revealSelected();

    DashboardSection selected_ = DashboardSection::dashboard;
    bool expanded_ = false;
    bool labelsShown_ = false;
    QMap<DashboardSection, NavigationItem*> items_;
    QWidget* brandTexts_;
    QLabel* statusPanel_;
    QWidget* statusDotOnly_;
    QScrollArea* list_;
};

} // namespace valtora
