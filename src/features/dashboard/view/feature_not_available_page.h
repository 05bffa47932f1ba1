#pragma once

#include "features/dashboard/view/dashboard_section.h"

#include "ui/pages/titled_page.h"

namespace valtora {

class EmptyStateCard;

// What a section shows while its feature has not arrived on this terminal: the back-office frame
// with the section's title and glyph, and a plain "Not available yet" notice ("not_available_notice").
class FeatureNotAvailablePage : public TitledPage {
    Q_OBJECT

public:
    explicit FeatureNotAvailablePage(DashboardSection section, QWidget* parent = nullptr);

    DashboardSection section() const { return section_; }
    EmptyStateCard* notice() const { return notice_; }

private:
    DashboardSection section_;
    EmptyStateCard* notice_;
};

} // namespace valtora
