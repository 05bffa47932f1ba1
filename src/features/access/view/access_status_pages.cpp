/*
 * Two full pages for the times when no form can be shown: one while waiting, which can turn into a
 * refusal, and one that offers a retry. Both create their widgets once and put the texts in
 * through retranslate(), which runs at the end of construction and again on a language change. The
 * waiting page also calls it when its session flag changes, since that flag selects the message.
 */
#include "features/access/view/access_status_pages.h"

#include "features/access/view/failure_banner.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_progress_indicator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace valtora {

namespace {

constexpr int iconSize = 48;

} // namespace

AccessLoadingPage::AccessLoadingPage(QWidget* parent)
    : CompanyStatusPage(parent), indicator_(new CompanyProgressIndicator), icon_(new QLabel),
      message_(makeMessage(QStringLiteral("access_loading_message")))
{
    const CompanyTheme& theme = currentCompanyTheme();
    setObjectName(QStringLiteral("access_loading_page"));
    icon_->setObjectName(QStringLiteral("access_loading_icon"));
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setPixmap(glyphIcon(Glyph::cloudOff, theme.scheme.error).pixmap(iconSize, iconSize));
    // Matches sessionInvalid_, which starts as false. The icon and the indicator share the column,
    // and a hidden widget takes no room in it, so the message stays in place below whichever one
    // shows.
    icon_->hide();

    // A centred column at most 520 px wide; the message wraps inside it. (A wrapping label given
    // an alignment in its layout would get no height for its width and be cut.)
    auto* centre = new QWidget;
    centre->setMaximumWidth(maxCardWidth);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(indicator_, 0, Qt::AlignHCenter);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(message_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The large stretch lets the centre take nearly the whole row until it reaches its maximum
    // width. With a 520 px maximum in a 1000 px row, the two sides share the other 480 px.
    row->addWidget(centre, 100);
    row->addStretch(1);
    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    setBody(body);
    retranslate();
}

void AccessLoadingPage::setSessionInvalid(bool invalid)
{
    // Set before retranslate(), which reads it to choose the text.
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
    : CompanyStatusPage(parent), retryAction_(std::move(retry)),
      parts_(showCard(QStringLiteral("access_unavailable"), Glyph::storage))
{
    setObjectName(QStringLiteral("access_unavailable_page"));
    connect(parts_.retry, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so without an action the button does
        // nothing.
        if (retryAction_) retryAction_();
    });
    retranslate();
}

void AccessUnavailablePage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void AccessUnavailablePage::retranslate()
{
    // The card's texts are filled in only here, so a new text on this page belongs here to follow
    // the language.
    parts_.heading->setText(tr("Local database unavailable"));
    parts_.message->setText(FailureBanner::failureMessage(LocalAccessFailure::database));
    parts_.retry->setText(tr("Retry"));
}

} // namespace valtora
