/*
 * Builds the fixed skeleton of a search page and leaves two slots in it, one for an error and one
 * for a result. After construction the skeleton stays as it is: showError() refills the first
 * slot, and the screen fills the second through resultArea(). Both slots belong to the page's
 * layout tree, so the frame's pointers are valid only as long as the page's contents live.
 */
#include "features/operations/view/report_page_frame.h"

#include "features/operations/view/report_page_parts.h"
#include "ui/pages/titled_page.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/status_notice.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace valtora {

// `page` must not have a layout yet, because the one created at the end installs itself on it and
// Qt refuses a second.
ReportPageFrame::ReportPageFrame(QWidget* page, const QList<QWidget*>& searchRow, const QString& title,
                                 const QString& description, Glyph glyph, QString errorKey)
    : errorKey_(std::move(errorKey)), errorArea_(new QVBoxLayout), resultArea_(new QVBoxLayout)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* search = new QWidget;
    auto* flow = new ReportFlowLayout(search);
    for (QWidget* widget : searchRow)
        flow->addWidget(widget);
    column->addWidget(new CompanyGlassCard(search, QMargins(20, 20, 20, 20)));

    errorArea_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(errorArea_);
    resultArea_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(resultArea_);
    // Takes the spare height, so that a short page stays at the top.
    column->addStretch(1);

    auto* workspace = new TitledPage(title, description, reportIcon(glyph), body);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(workspace);
}

void ReportPageFrame::showError(const std::optional<QString>& error)
{
    // Clearing comes first, so repeated calls replace the notice instead of stacking them.
    clearReportLayout(errorArea_);
    if (!error) return;
    auto* notice = new StatusNotice(*error, true);
    notice->setObjectName(errorKey_);
    errorArea_->addWidget(notice);
}

QWidget* reportSearchField(QLabel* caption, QLineEdit* field)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption);
    field->setFixedWidth(420);
    layout->addWidget(field);
    return box;
}

// The metrics and the table become children of the view and are deleted with it. The view has no
// parent until the caller places it.
QWidget* reportResultView(const QString& key, const QString& metricsKey, const QList<QWidget*>& metrics, QWidget* table)
{
    auto* view = new QWidget;
    view->setObjectName(key);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* row = new QWidget;
    row->setObjectName(metricsKey);
    auto* flow = new ReportFlowLayout(row);
    for (QWidget* metric : metrics)
        flow->addWidget(metric);
    layout->addWidget(row);
    layout->addWidget(table);
    return view;
}

} // namespace valtora
