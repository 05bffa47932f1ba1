/*
 * A push button that swaps its glyph for a turning indicator without shifting its label. Each
 * change of text or busy flag goes through refresh(), which sets text and icon and then places the
 * indicator by hand, as no layout manages it.
 */
#include "features/access/view/access_submit_button.h"

#include "ui/theme/company_theme.h"
#include "ui/widgets/company_progress_indicator.h"

#include <QPixmap>

namespace valtora {

namespace {
constexpr int glyphSize = 20;
// Fusion puts this much space between a push button's icon and its text.
constexpr int iconTextSpacing = 4;
} // namespace

AccessSubmitButton::AccessSubmitButton(const QIcon& icon, QWidget* parent)
    : QPushButton(parent), icon_(icon), indicator_(new CompanyProgressIndicator(glyphSize - 2, this))
{
    setButtonVariant(this, CompanyButtonVariant::filled);
    // Must precede refresh(), which takes the blank icon's size and the indicator's place from it.
    setIconSize(QSize(glyphSize, glyphSize));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(52);
    indicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
    refresh();
}

void AccessSubmitButton::setTexts(const QString& idle, const QString& busy)
{
    idleText_ = idle;
    busyText_ = busy;
    refresh();
}

// The enabled state is left alone here; the caller sets it separately.
void AccessSubmitButton::setBusy(bool busy)
{
    busy_ = busy;
    refresh();
}

void AccessSubmitButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    placeIndicator();
}

void AccessSubmitButton::refresh()
{
    setText(busy_ ? busyText_ : idleText_);
    if (busy_) {
        // A blank icon keeps the label where it was; the indicator turns in the icon's place.
        QPixmap blank(iconSize());
        blank.fill(Qt::transparent);
        setIcon(QIcon(blank));
    } else {
        setIcon(icon_);
    }
    indicator_->setVisible(busy_);
    placeIndicator();
}

void AccessSubmitButton::placeIndicator()
{
    const int content = iconSize().width() + iconTextSpacing + fontMetrics().horizontalAdvance(text());
    // Finds the left edge of the centred icon and label, then centres the indicator on the icon.
    // With a 200 px button, a 96 px label and an 18 px indicator, content is 120 and x is 40 + 1 =
    // 41.
    const int x = (width() - content) / 2 + (iconSize().width() - indicator_->width()) / 2;
    const int y = (height() - indicator_->height()) / 2;
    indicator_->move(std::max(0, x), std::max(0, y));
}

} // namespace valtora
