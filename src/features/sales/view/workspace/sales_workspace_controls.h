#pragma once

// What the parts of the sale workspace are built from: its labels and buttons at the touch size,
// and the translation context of their texts. Every text of the sale screen is translated under
// the workspace's name, so the translator finds the screen's texts together.

#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QScrollArea>
#include <QString>

class QLabel;
class QObject;
class QPushButton;
class QToolButton;
class QWidget;

namespace valtora {

// The height of every control the cashier presses.
inline constexpr int salesTouchTarget = 48;

// tr() under the workspace's translation context.
struct SalesWorkspaceTexts {
    Q_DECLARE_TR_FUNCTIONS(valtora::SalesWorkspace)
};

// A part of the sale screen that scrolls inside it: no frame, no sideways scrolling, no Tab stop of
// its own, the card showing through. While `yielding`, it asks for no more height than its minimum,
// so that a screen filling the window gives it the room left rather than its content's height.
class SalesInnerScroll final : public QScrollArea {
public:
    explicit SalesInnerScroll(const QString& name, QWidget* parent = nullptr);
    void setYielding(bool yielding);
    // Whether it is at least as wide as its content's minimum (content of a fixed width: buttons),
    // rather than as narrow as a scroll area can be.
    void setKeepsContentWidth(bool keeps);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    bool yielding_ = false;
    bool keepsContentWidth_ = false;
};

// A word-wrapped label in the given style; named when a name is given.
QLabel* salesTextLabel(const QString& text, CompanyTextStyle style, const QString& name = {});
QPushButton* salesActionButton(const QString& text, const QString& name, CompanyButtonVariant variant);
// An icon button whose tooltip is also its accessible name.
QToolButton* salesIconButton(Glyph glyph, const QString& tooltip, const QString& name);
// A layout on the host without margins of its own: the card round the host keeps the distance.
template <typename BoxLayout> BoxLayout* salesFlushLayout(QWidget* host, int spacing)
{
    auto* layout = new BoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}
// A thin line between the parts of one card.
QWidget* salesDivider();
// "3 record(s) found".
QString salesCountText(qsizetype count);

// Starts an action of the sale screen; its task runs on its own, held by the context, and a failure
// it lets through is logged under the sale screen's category (the kit's guard) rather than thrown into
// the event loop.
void runSalesAction(QObject* context, QCoro::Task<> action);

} // namespace valtora
