#pragma once

#include "features/dashboard/view/dashboard_section.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace valtora {

// Where the page of the selected section is shown ("dashboard_page_area"). The page of an ordinary
// section is replaced (and deleted) on every change; the three kept pages, once added, stay alive
// layered above it in the order lay-by payments, debtor payments, debtor returns, returns, shown only while
// their section is selected. A change of page cross-fades from a picture of the old one.
class DashboardPageArea : public QWidget {
    Q_OBJECT

public:
    static constexpr int crossFadeMs = 180;

    explicit DashboardPageArea(QWidget* parent = nullptr);

    // Shows `page` (taken over; the previous ordinary page is deleted) and, above it, the kept page
    // of `kept` when given (every other kept page is hidden).
    void present(QWidget* page, std::optional<DashboardSection> kept);

    void addKeptPage(DashboardSection section, QWidget* page);
    QWidget* keptPage(DashboardSection section) const { return kept_.value(section); }
    QWidget* currentPage() const { return current_; }
    // Deletes every page now (the dashboard does this before the objects the pages borrow go).
    void clear();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* visibleContent() const;
    void startCrossFade(const QPixmap& previous);

    QPointer<QWidget> current_;
    QMap<DashboardSection, QWidget*> kept_;
    QPointer<QLabel> fade_;
};

} // namespace valtora
