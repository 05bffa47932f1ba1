/*
 * Draws a tinted message box whose look hangs on one stored value, the notice's kind. The kind
 * selects both the tone and the glyph, and both are looked up while painting, so no colour is
 * kept. The notice paints the box itself, its child glyph widget reads kind and tone back from the
 * notice, and a label holds the text. A change of kind therefore needs only a repaint, while a new
 * message goes to the label alone.
 */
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

// The kit's sign of the notice's kind in the notice's colour.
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
        paintGlyph(painter, QRectF(rect()), glyphOf(notice_->kind()), notice_->tone());
    }

private:
    static valtora::Glyph glyphOf(StatusNoticeKind kind)
    {
        switch (kind) {
        case StatusNoticeKind::error:
            return valtora::Glyph::error;
        case StatusNoticeKind::warning:
            return valtora::Glyph::warning;
        case StatusNoticeKind::success:
            break;
        }
        return valtora::Glyph::checkCircle;
    }

    StatusNotice* notice_;
};

StatusNotice::StatusNotice(const QString& message, bool isError, QWidget* parent)
    : StatusNotice(message, isError ? StatusNoticeKind::error : StatusNoticeKind::success, parent)
{
}

// The glyph receives `this` while the notice is still under construction and kind_, declared last,
// is not yet set. Its constructor must therefore only store the pointer and leave kind() and
// tone() to painting.
StatusNotice::StatusNotice(const QString& message, StatusNoticeKind kind, QWidget* parent)
    : QWidget(parent), glyph_(new Glyph(this)), message_(new QLabel(message, this)), kind_(kind)
{
    setObjectName(QStringLiteral("operations_notice"));
    message_->setObjectName(QStringLiteral("operations_notice_message"));
    message_->setWordWrap(true);
    // Without this QLabel would guess the format, and a message that looks like markup would be
    // rendered instead of shown as written.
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
    setKind(isError ? StatusNoticeKind::error : StatusNoticeKind::success);
}

void StatusNotice::setKind(StatusNoticeKind kind)
{
    if (kind_ == kind) return;
    kind_ = kind;
    update();
    glyph_->update();
}

QColor StatusNotice::tone() const
{
    switch (kind_) {
    case StatusNoticeKind::error:
        return currentCompanyTheme().scheme.error;
    case StatusNoticeKind::warning:
        return currentCompanyTheme().warning;
    case StatusNoticeKind::success:
        break;
    }
    return CompanyThemeX::companyTheme(this).success;
}

void StatusNotice::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tone();
    fill.setAlphaF(0.10);
    QColor border = tone();
    border.setAlphaF(0.28);
    // A 1 px pen is centred on its path, so the box is inset by half a pixel: at a width of 100
    // the path runs from 0.5 to 99.5 and the border covers 0 to 100, unclipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
}

} // namespace valtora
