/*
 * Shows a name twice in one row: as a single letter in a round avatar and in full in an elided
 * label. Both labels are built empty and styled first, then setName fills them, so the constructor
 * and later changes take the same path.
 */
#include "ui/widgets/top_bar_identity.h"

#include "ui/theme/company_theme.h"
#include "ui/widgets/company_elided_label.h"

#include <QHBoxLayout>
#include <QLabel>

namespace valtora {

namespace {
constexpr int avatarSize = 36;
constexpr int nameMaxWidth = 180;
} // namespace

TopBarIdentity::TopBarIdentity(const QString& name, QWidget* parent)
    : QWidget(parent), avatar_(new QLabel(this)), nameLabel_(new CompanyElidedLabel(QString(), this))
{
    const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);
    avatar_->setObjectName(QStringLiteral("top_bar_identity_avatar"));
    avatar_->setFixedSize(avatarSize, avatarSize);
    avatar_->setAlignment(Qt::AlignCenter);
    applyTextStyle(avatar_, CompanyTextStyle::titleMedium, tokens.espresso);
    // Half the fixed side as corner radius makes the square a circle: 36 / 2 = 18.
    avatar_->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border-radius: %2px; }")
                               .arg(tokens.gold.name())
                               .arg(avatarSize / 2));

    nameLabel_->setObjectName(QStringLiteral("top_bar_identity_name"));
    applyTextStyle(nameLabel_, CompanyTextStyle::titleMedium, tokens.surface);
    nameLabel_->setMaximumWidth(nameMaxWidth);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(avatar_);
    row->addWidget(nameLabel_);
    setName(name);
}

void TopBarIdentity::setName(const QString& name)
{
    name_ = name;
    avatar_->setText(avatarLetterOf(name));
    nameLabel_->setText(name);
}

QString TopBarIdentity::avatarLetter() const
{
    return avatar_->text();
}

// The blanks go first, so "  thandi" gives "T" and a name of blanks only gives "?". The size check
// keeps a lone high surrogate from being counted as a pair.
QString TopBarIdentity::avatarLetterOf(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("?");
    // One user-perceived character: keep a surrogate pair together.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

} // namespace valtora
