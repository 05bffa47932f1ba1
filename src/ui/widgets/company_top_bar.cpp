/*
 * Builds the bar's child widgets once, then derives what they show from two inputs: the stored
 * options and the bar's current width. The setters, a language change and a resize across the
 * compact limit all end in the same refresh, so no caller adjusts a child directly. The painting
 * is separate: it draws only the rounded background, and the children lie over it.
 */
#include "ui/widgets/company_top_bar.h"

#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_elided_label.h"
#include "ui/widgets/company_mark.h"
#include "ui/widgets/top_bar_identity.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace valtora {

namespace {
constexpr int cornerRadius = 20;
}

CompanyTopBar::CompanyTopBar(CompanyTopBarOptions options, QWidget* parent)
    : QWidget(parent),
      menuButton_(new QToolButton(this)),
      mark_(new CompanyMark(true, this)),
      titleLabel_(new CompanyElidedLabel(title(), this)),
      subtitleLabel_(new CompanyElidedLabel(QString(), this)),
      identity_(new TopBarIdentity(QString(), this)),
      signOutButton_(new QPushButton(this)),
      localModeBadge_(new QLabel(this))
{
    // The text and icon colours are taken from the theme here, once; the background looks its
    // colours up at each paint.
    const CompanyTheme& theme = currentCompanyTheme();
    const CompanyThemeTokens& tokens = theme.tokens;
    setObjectName(QStringLiteral("app_top_bar"));
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    menuButton_->setObjectName(QStringLiteral("app_top_bar_menu"));
    menuButton_->setIcon(glyphIcon(Glyph::menu, theme.ink));
    menuButton_->setIconSize(QSize(22, 22));
    setButtonVariant(menuButton_, CompanyButtonVariant::icon);
    // The callback is looked up at the click, not captured, so setOptions can replace it without
    // connecting again.
    connect(menuButton_, &QToolButton::clicked, this, [this] {
        if (options_.onOpenNavigation) options_.onOpenNavigation();
    });

    titleLabel_->setObjectName(QStringLiteral("app_top_bar_title"));
    applyTextStyle(titleLabel_, CompanyTextStyle::titleLarge, tokens.surface);
    subtitleLabel_->setObjectName(QStringLiteral("app_top_bar_subtitle"));
    QColor faded = tokens.surface;
    faded.setAlphaF(0.68);
    applyTextStyle(subtitleLabel_, CompanyTextStyle::bodyMedium, faded);
    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(1);
    // The equal stretches above and below centre the texts; with the subtitle hidden, the title is
    // centred alone.
    titles->addStretch(1);
    titles->addWidget(titleLabel_);
    titles->addWidget(subtitleLabel_);
    titles->addStretch(1);

    identity_->setObjectName(QStringLiteral("app_top_bar_identity"));

    signOutButton_->setObjectName(QStringLiteral("app_top_bar_sign_out"));
    signOutButton_->setIcon(glyphIcon(Glyph::logout, tokens.surface));
    signOutButton_->setIconSize(QSize(20, 20));
    signOutButton_->setCursor(Qt::PointingHandCursor);
    // Reached by Tab, never kept by a click: the Enter of a scan must not find it focused.
    signOutButton_->setFocusPolicy(Qt::TabFocus);
    connect(signOutButton_, &QPushButton::clicked, this, [this] {
        if (options_.onSignOut) options_.onSignOut();
    });

    localModeBadge_->setObjectName(QStringLiteral("app_top_bar_local_mode"));
    applyTextStyle(localModeBadge_, CompanyTextStyle::labelSmall, tokens.gold);
    QColor ground = tokens.gold;
    ground.setAlphaF(0.16);
    // %1 to %3 occur twice, and each arg() fills both places, so the fill and the border share one
    // colour and differ only in opacity.
    localModeBadge_->setStyleSheet(
        QStringLiteral("QLabel { background-color: rgba(%1, %2, %3, %4); border: 1px solid rgba(%1, %2, %3, 0.35);"
                       " border-radius: 12px; padding: 5px 12px; }")
            .arg(ground.red())
            .arg(ground.green())
            .arg(ground.blue())
            .arg(ground.alphaF()));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 16, 0);
    row->setSpacing(14);
    row->addWidget(menuButton_, 0, Qt::AlignVCenter);
    row->addWidget(mark_, 0, Qt::AlignVCenter);
    // The only stretch in the row: the titles take the spare width and push what follows to the
    // right end.
    row->addLayout(titles, 1);
    row->addWidget(identity_, 0, Qt::AlignVCenter);
    row->addWidget(signOutButton_, 0, Qt::AlignVCenter);
    row->addWidget(localModeBadge_, 0, Qt::AlignVCenter);

    // This refreshes with the default options; setOptions then refreshes again with the given
    // ones, so it has to come last.
    retranslate();
    setOptions(std::move(options));
}

QString CompanyTopBar::title()
{
    return QStringLiteral("Valtora Point of Sale");
}

void CompanyTopBar::setOptions(CompanyTopBarOptions options)
{
    options_ = std::move(options);
    refresh();
}

// Changes this one flag and keeps the callbacks, the names and the refusal text as they were.
void CompanyTopBar::setCanSignOut(bool canSignOut)
{
    options_.canSignOut = canSignOut;
    refresh();
}

// The limit itself counts as wide: 719 px is compact, 720 px is not.
bool CompanyTopBar::isCompact() const
{
    return width() < compactBelowWidth;
}

// Sets every part that varies in both directions, shown or hidden, filled or cleared, so it can
// run at any time and in any order of changes.
void CompanyTopBar::refresh()
{
    const bool compact = isCompact();
    const bool hasUser = options_.userName.has_value();

    menuButton_->setVisible(static_cast<bool>(options_.onOpenNavigation));

    subtitleLabel_->setText(options_.subtitle.value_or(QString()));
    subtitleLabel_->setVisible(options_.subtitle.has_value());

    identity_->setName(options_.userName.value_or(QString()));
    identity_->setVisible(!compact && hasUser);

    const bool signOut = static_cast<bool>(options_.onSignOut);
    signOutButton_->setVisible(signOut);
    signOutButton_->setEnabled(signOut && options_.canSignOut);
    const QString label = tr("Sign out");
    // Empty while sign-out is allowed, even if the options carry a refusal text.
    const QString refusal = options_.canSignOut ? QString() : options_.signOutRefusal;
    if (compact) {
        signOutButton_->setText(QString());
        // Without its text the button needs the tooltip to name it, but a refusal takes precedence
        // over the label.
        signOutButton_->setToolTip(refusal.isEmpty() ? label : refusal);
        setButtonVariant(signOutButton_, CompanyButtonVariant::iconOnDark);
    } else {
        signOutButton_->setText(label);
        signOutButton_->setToolTip(refusal);
        setButtonVariant(signOutButton_, CompanyButtonVariant::outlinedOnDark);
    }
    signOutButton_->setAccessibleDescription(refusal);

    // With the user's name it forms an exclusive pair: a wide bar shows one of the two, a compact
    // bar neither.
    localModeBadge_->setVisible(!compact && !hasUser);
}

void CompanyTopBar::retranslate()
{
    //: Tooltip of the button that opens the navigation menu.
    menuButton_->setToolTip(tr("Open navigation menu"));
    localModeBadge_->setText(tr("LOCAL MODE"));
    // The sign-out label is translated in refresh, since it moves between text and tooltip with
    // the width.
    refresh();
}

void CompanyTopBar::paintEvent(QPaintEvent* /*event*/)
{
    const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, tokens.espresso);
    gradient.setColorAt(1, lerpColor(tokens.espresso, tokens.bronze, 0.75));
    QPainterPath bar;
    bar.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(bar, gradient);
}

void CompanyTopBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Refreshes only when the limit is crossed: 800 to 700 does, 700 to 600 does not, which spares
    // restyling the button at each step of a drag. A first resize has an old width of -1, which
    // would pass for compact, so it is let through separately.
    if ((event->oldSize().width() < compactBelowWidth) != (event->size().width() < compactBelowWidth) ||
        event->oldSize().width() < 0)
        refresh();
}

void CompanyTopBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

} // namespace valtora
