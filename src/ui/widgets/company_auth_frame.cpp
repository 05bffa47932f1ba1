/*
 * Stacks a top bar over a body and switches that body between a hero beside a fixed-width column
 * and the column alone. The constructor nests the widgets, and from then on each resize of the
 * body runs layOutForBodyWidth(), which shows or hides the hero and sets the column's width
 * limits. The hero's own hidden flag holds the current mode, and isWide() reads it back.
 */
#include "ui/widgets/company_auth_frame.h"

#include "ui/theme/page_metrics.h"
#include "ui/widgets/auth_hero.h"
#include "ui/widgets/company_page_surface.h"
#include "ui/widgets/company_scroll_column.h"
#include "ui/widgets/company_top_bar.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace valtora {

// The body tells the frame its width whenever it changes.
class AuthFrameBody final : public QWidget {
public:
    AuthFrameBody(CompanyAuthFrame* frame, QWidget* parent) : QWidget(parent), frame_(frame) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        frame_->layOutForBodyWidth(event->size().width());
    }

private:
    CompanyAuthFrame* frame_;
};

CompanyAuthFrame::CompanyAuthFrame(QWidget* child, const QIcon& icon, const QString& headline, const QString& message,
                                   QWidget* parent)
    : QWidget(parent), topBar_(new CompanyTopBar), body_(nullptr), hero_(nullptr), column_(nullptr)
{
    setObjectName(QStringLiteral("company_auth_frame"));
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(page_metrics::margin, page_metrics::margin, page_metrics::margin, 0);
    layout->setSpacing(page_metrics::margin);
    layout->addWidget(topBar_);

    body_ = new AuthFrameBody(this, page);
    body_->setObjectName(QStringLiteral("company_auth_frame_body"));
    hero_ = new AuthHero(icon, headline, message, body_);
    column_ = new CompanyScrollColumn(child, formWidth, body_);
    auto* row = new QHBoxLayout(body_);
    row->setContentsMargins(0, 0, 0, page_metrics::margin);
    row->setSpacing(24);
    // Both stretches are 1, but when wide the column's fixed width caps it, so the hero gets the
    // rest.
    row->addWidget(hero_, 1);
    row->addWidget(column_, 1);
    layout->addWidget(body_, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new CompanyPageSurface(page, this));
    // A child that was not explicitly hidden counts as not hidden, so without this call isWide()
    // would be true before the first resize.
    layOutForBodyWidth(0);
}

bool CompanyAuthFrame::isWide() const
{
    // Not isVisible(), which is also false while the page itself is not shown.
    return !hero_->isHidden();
}

void CompanyAuthFrame::setHeadline(const QString& headline)
{
    hero_->setHeadline(headline);
}

void CompanyAuthFrame::setMessage(const QString& message)
{
    hero_->setMessage(message);
}

void CompanyAuthFrame::layOutForBodyWidth(int width)
{
    const bool wide = width >= wideFromBodyWidth;
    const int columnWidth = column_->fullWidth();
    // The limits are compared as well as the mode, because fullWidth() depends on the column's
    // child and can change while the mode stays the same.
    if (wide == isWide() && (wide ? column_->maximumWidth() == columnWidth : column_->maximumWidth() > columnWidth))
        return;
    hero_->setVisible(wide);
    if (wide) {
        column_->setFixedWidth(columnWidth);
    } else {
        // setFixedWidth() set both limits, so both are released; a minimum left behind would keep
        // a narrow body from shrinking the column.
        column_->setMinimumWidth(0);
        column_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

} // namespace valtora
