#include "ui/widgets/status_notice.h"

#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace valtora {

namespace {
constexpr int glyphSize = 24;
constexpr int radius = 12;
constexpr int padding = 12;
} // namespace

// The kit's error or success sign in the notice's colour.
class StatusNotice::Glyph final : public QWidget {
public:
    explicit Glyph(StatusNotice* notice) : QWidget(notice), notice_(notice)
    {
        setObjectName(QStringLiteral("operations_notice_glyph"));
        setFixedSize(glyphSize, glyphSize);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGlyph(painter, QRectF(rect()), notice_->isError() ? valtora::Glyph::error : valtora::Glyph::checkCircle,
                   notice_->tone());
    }

private:
    StatusNotice* notice_;
};

StatusNotice::StatusNotice(const QString& message, bool isError, QWidget* parent)
    : QWidget(parent), glyph_(new Glyph(this)), message_(new QLabel(message, this)), isError_(isError)
{
    setObjectName(QStringLiteral("operations_notice"));
    message_->setObjectName(QStringLiteral("operations_notice_message"));
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(12);
    row->addWidget(glyph_, 0, Qt::AlignVCenter);
    row->addWidget(message_, 1);
}

QString StatusNotice::message() const
{
    return message_->text();
}

void StatusNotice::setMessage(const QString& message)
{
    message_->setText(message);
}

void StatusNotice::setError(bool isError)
{
    if (isError_ == isError) return;
    isError_ = isError;
    update();
    glyph_->update();
}

QColor StatusNotice::tone() const
{
    return isError_ ? currentCompanyTheme().scheme.error : CompanyThemeX::companyTheme(this).success;
}

void StatusNotice::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tone();
    fill.setAlphaF(0.10);
    QColor border = tone();
    border.setAlphaF(0.28);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
}

} // namespace valtora
