/*
 * Paints a tinted message box in one of two looks, error or success. The widget draws the rounded
 * background itself, a child widget draws the symbol, and a label carries the text. Both painters
 * ask tone() and isError() when they paint, so isError_ is the single piece of state behind colour
 * and shape, and changing it takes no more than a repaint.
 */
#include "features/operations/view/operations_notice.h"

#include "ui/theme/company_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace valtora {

namespace {
constexpr int glyphSize = 24;
constexpr int radius = 12;
constexpr int padding = 12;
} // namespace

// An outlined circle holding an exclamation mark (error) or a tick (success), drawn on a 24 x 24
// grid in the notice's colour.
class OperationsNotice::Glyph final : public QWidget {
public:
    explicit Glyph(OperationsNotice* notice) : QWidget(notice), notice_(notice)
    {
        setObjectName(QStringLiteral("operations_notice_glyph"));
        setFixedSize(glyphSize, glyphSize);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The coordinates below are in grid units. At the fixed size of 24 the factor is 1, so the
        // scale matters once glyphSize changes.
        painter.scale(width() / 24.0, height() / 24.0);
        QPen pen(notice_->tone(), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        if (notice_->isError()) {
            painter.drawLine(QPointF(12, 7.5), QPointF(12, 13));
            // The dot is filled without an outline: the 2-unit pen would add 1 to its radius of
            // 1.25.
            painter.setPen(Qt::NoPen);
            painter.setBrush(notice_->tone());
            painter.drawEllipse(QPointF(12, 16.5), 1.25, 1.25);
        } else {
            QPainterPath tick;
            tick.moveTo(8, 12.5);
            tick.lineTo(10.8, 15.2);
            tick.lineTo(16.2, 9.4);
            painter.drawPath(tick);
        }
    }

private:
    OperationsNotice* notice_;
};

OperationsNotice::OperationsNotice(const QString& message, bool isError, QWidget* parent)
    : QWidget(parent), glyph_(new Glyph(this)), message_(new QLabel(message, this)), isError_(isError)
{
    setObjectName(QStringLiteral("operations_notice"));
    message_->setObjectName(QStringLiteral("operations_notice_message"));
    message_->setWordWrap(true);
    // Markup in a message is shown as typed instead of being rendered.
    message_->setTextFormat(Qt::PlainText);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(12);
    row->addWidget(glyph_, 0, Qt::AlignVCenter);
    row->addWidget(message_, 1);
}

QString OperationsNotice::message() const
{
    return message_->text();
}

void OperationsNotice::setMessage(const QString& message)
{
    message_->setText(message);
}

void OperationsNotice::setError(bool isError)
{
    if (isError_ == isError) return;
    isError_ = isError;
    update();
    glyph_->update();
}

// Looked up at each call and not stored, so a theme change shows at the next paint.
QColor OperationsNotice::tone() const
{
    return isError_ ? currentCompanyTheme().scheme.error : CompanyThemeX::companyTheme(this).success;
}

void OperationsNotice::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tone();
    fill.setAlphaF(0.10);
    QColor border = tone();
    border.setAlphaF(0.28);
    // A pen 1 px wide is centred on its path, so the half-pixel inset keeps the border inside the
    // widget: at a width of 200 the path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
}

} // namespace valtora
