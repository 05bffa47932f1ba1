/*
 * Builds the placeholder page of a section: the base class receives the section's label, a fixed
 * subtitle and the section's glyph, and the notice card becomes the page's content through
 * setChild. The section is kept so that callers can ask which one the page stands for.
 */
#include "features/dashboard/view/feature_not_available_page.h"

#include "ui/theme/company_theme.h"
#include "ui/widgets/empty_state_card.h"

namespace valtora {

FeatureNotAvailablePage::FeatureNotAvailablePage(DashboardSection section, QWidget* parent)
    : TitledPage(dashboardSectionLabel(section), tr("This section is not available yet."),
                 glyphIcon(dashboardSectionGlyph(section), currentCompanyTheme().tokens.bronze), nullptr, parent),
      section_(section),
      notice_(new EmptyStateCard(glyphIcon(Glyph::upcomingOutlined, currentCompanyTheme().tokens.bronze),
                                 tr("Not available yet"),
                                 tr("This section is not part of this version of the terminal.")))
{
    notice_->setObjectName(QStringLiteral("not_available_notice"));
    setChild(notice_);
}

} // namespace valtora
