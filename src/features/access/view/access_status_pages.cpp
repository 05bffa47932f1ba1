#include "features/access/view/access_status_pages.h"

#include "features/access/view/failure_banner.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/company_progress_indicator.h"
#include "ui/widgets/company_scroll_column.h"
#include "ui/widgets/company_top_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

constexpr int iconSize = 48;

} // namespace

AccessLoadingPage::AccessLoadingPage(QWidget* parent)
    : QWidget(parent), topBar_(new CompanyTopBar), indicator_(new CompanyProgressIndicator), icon_(new QLabel),
      message_(new QLabel)
{
    const CompanyTheme& theme = currentCompanyTheme();
    setObjectName(QStringLiteral("access_loading_page"));
    message_->setObjectName(QStringLiteral("access_loading_message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    applyTextStyle(message_, CompanyTextStyle::bodyLarge, theme.tokens.mutedText);
    icon_->setObjectName(QStringLiteral("access_loading_icon"));
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setPixmap(glyphIcon(Glyph::cloudOff, theme.scheme.error).pixmap(iconSize, iconSize));
    icon_->hide();

    // A centred column at most 520 px wide; the message wraps inside it. (A wrapping label given
    // an alignment in its layout would get no height for its width and be cut.)
    auto* centre = new QWidget;
    centre->setMaximumWidth(520);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(indicator_, 0, Qt::AlignHCenter);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(message_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(centre, 100);
    row->addStretch(1);
    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    layOutTopBarPage(this, topBar_, body);
    retranslate();
}

void AccessLoadingPage::setSessionInvalid(bool invalid)
{
    sessionInvalid_ = invalid;
    indicator_->setVisible(!invalid);
    icon_->setVisible(invalid);
    retranslate();
}

void AccessLoadingPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void AccessLoadingPage::retranslate()
{
    message_->setText(sessionInvalid_ ? FailureBanner::failureMessage(LocalAccessFailure::sessionInvalid)
                                      : tr("Opening local database…"));
}

AccessUnavailablePage::AccessUnavailablePage(std::function<void()> retry, QWidget* parent)
    : QWidget(parent), retryAction_(std::move(retry)),
      parts_(makeDatabaseUnavailableCard(QStringLiteral("access_unavailable")))
{
    setObjectName(QStringLiteral("access_unavailable_page"));
    connect(parts_.retry, &QPushButton::clicked, this, [this] {
        if (retryAction_) retryAction_();
    });
    layOutTopBarPage(this, new CompanyTopBar, new CompanyScrollColumn(parts_.card, maxCardWidth));
    retranslate();
}

void AccessUnavailablePage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void AccessUnavailablePage::retranslate()
{
    parts_.heading->setText(tr("Local database unavailable"));
    parts_.message->setText(FailureBanner::failureMessage(LocalAccessFailure::database));
    parts_.retry->setText(tr("Retry"));
}

} // namespace valtora
