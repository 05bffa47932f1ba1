/*
 * Shows an error message with an optional detail on a tinted box, and holds the wording for each
 * failure kind. The constructors lead to one body that builds the labels and ends in setFailure(),
 * the same call that later changes the content. Callers usually get the message from
 * failureMessage() first; the banner stores only the finished text, so after a language change it
 * must be set again.
 */
#include "features/access/view/failure_banner.h"

#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace valtora {

namespace {
constexpr int glyphSize = 22;
constexpr qreal radius = 14;
} // namespace

FailureBanner::FailureBanner(QWidget* parent) : FailureBanner(QString(), std::nullopt, parent) {}

FailureBanner::FailureBanner(const QString& message, const std::optional<QString>& detail, QWidget* parent)
    : QWidget(parent), message_(new QLabel), detail_(new QLabel)
{
    const CompanyTheme& theme = currentCompanyTheme();
    setObjectName(QStringLiteral("local_access_failure_banner"));

    auto* glyph = new QLabel;
    glyph->setObjectName(QStringLiteral("local_access_failure_glyph"));
    glyph->setPixmap(glyphIcon(Glyph::error, theme.scheme.error).pixmap(glyphSize, glyphSize));
    glyph->setFixedSize(glyphSize, glyphSize);

    message_->setObjectName(QStringLiteral("local_access_failure_message"));
    message_->setWordWrap(true);
    // A factor of 125 divides the colour's brightness by 1.25, so a value of 200 becomes 160 and
    // the text stands out from the pale fill.
    applyTextStyle(message_, CompanyTextStyle::bodyLarge, theme.scheme.error.darker(125));

    detail_->setObjectName(QStringLiteral("local_access_failure_detail"));
    detail_->setWordWrap(true);
    // Plain text shows the detail as it came; otherwise Qt could take angle brackets in it for
    // markup.
    detail_->setTextFormat(Qt::PlainText);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    detail_->setCursor(Qt::IBeamCursor);
    QFont small = theme.defaultFont();
    small.setPixelSize(12);
    detail_->setFont(small);
    QPalette palette = detail_->palette();
    palette.setColor(QPalette::WindowText, theme.tokens.mutedText);
    palette.setColor(QPalette::Text, theme.tokens.mutedText);
    detail_->setPalette(palette);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(6);
    texts->addWidget(message_);
    texts->addWidget(detail_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(glyph, 0, Qt::AlignTop);
    row->addLayout(texts, 1);

    // Comes last because it may show detail_: by now the layout has made the label a child of the
    // banner, whereas a label without a parent would open as its own window.
    setFailure(message, detail);
}

void FailureBanner::setFailure(const QString& message, const std::optional<QString>& detail)
{
    message_->setText(message);
    detail_->setText(detail.value_or(QString()));
    // An empty detail counts as none, so that no blank line and spacing remain under the message.
    detail_->setVisible(detail.has_value() && !detail->isEmpty());
}

QString FailureBanner::message() const
{
    return message_->text();
}

QString FailureBanner::failureMessage(LocalAccessFailure failure)
{
    switch (failure) {
    case LocalAccessFailure::sessionInvalid:
        return tr("This device's online session is no longer valid. Ask an administrator to provision the "
                  "device again, then restart the app.");
    case LocalAccessFailure::invalidTerminal:
        return tr("Enter a valid branch ID and terminal number.");
    case LocalAccessFailure::branchNotAvailable:
        return tr("That branch is not available in the local database yet.");
    case LocalAccessFailure::terminalSetupUnavailable:
        return tr("Initial setup data could not be synchronized with the ERP. Check the connection and retry.");
    case LocalAccessFailure::invalidCredentials:
        return tr("The login name or password is incorrect.");
    case LocalAccessFailure::database:
        // Leaves the switch for the general text below, which also serves a value that no case
        // names. With no default here, compilers can warn when a new failure has no case.
        break;
    }
    return tr("The local database operation could not be completed.");
}

void FailureBanner::paintEvent(QPaintEvent*)
{
    const QColor error = currentCompanyTheme().scheme.error;
    QColor fill = error;
    fill.setAlphaF(0.08);
    QColor border = error;
    border.setAlphaF(0.35);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // A 1 px pen is centred on its path, so the box is drawn half a pixel inside. For a 200 px
    // width the path runs from 0.5 to 199.5 and the border covers 0 to 200, with nothing cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace valtora
