#include "features/sales/view/workspace/sales_cart_panel.h"

#include "features/sales/application/local_sales_state.h"
#include "features/sales/view/sale_screen_values.h"
#include "features/sales/view/workspace/sales_workspace_controls.h"
#include "ui/widgets/company_elided_label.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/status_notice.h"
#include "ui/widgets/width_cached_box_layout.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace valtora {

namespace {

// Below this width a row puts its details and buttons on a line under its description and amount.
constexpr int lineRowWidth = 520;
// The line buttons: smaller than the screen's other buttons, so that many lines show at once, and
// smaller still in a narrow cart, where they share the details' line.
constexpr int lineButtonSize = 40;
constexpr int narrowLineButtonSize = 36;

// One sale line: an outlined row that the cart tints while it is the selected line. In a narrow
// cart the row shows its details and buttons only while it is selected; a tap on it, or the Tab key,
// selects it.
class CartLineRow final : public QFrame {
public:
    CartLineRow(std::function<void()> chosen) : chosen_(std::move(chosen)) {}

    // The part shown only while the row is selected; none: the row shows everything always.
    void setOnDemand(QWidget* part)
    {
        onDemand_ = part;
        onDemand_->setVisible(selected_);
        setFocusPolicy(Qt::TabFocus);
    }

    void setSelected(bool selected)
    {
        if (selected == selected_) return;
        selected_ = selected;
        if (onDemand_ != nullptr) onDemand_->setVisible(selected);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const CompanyThemeTokens& tokens = currentCompanyTheme().tokens;
        QColor fill = tokens.gold;
        fill.setAlpha(selected_ ? 48 : 0);
        const bool focused = hasFocus();
        painter.setPen(QPen(selected_ || focused ? tokens.gold : tokens.outline, selected_ || focused ? 2 : 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        QFrame::mousePressEvent(event);
        chosen_();
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QFrame::focusInEvent(event);
        chosen_();
        update();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QFrame::focusOutEvent(event);
        update();
    }

private:
    std::function<void()> chosen_;
    QWidget* onDemand_ = nullptr;
    bool selected_ = false;
};

// A word-wrapped label that asks for its text on one line: it wraps only when its row is too narrow
// for that (a word-wrapped QLabel otherwise asks for two shorter lines).
class OneLineFirstLabel final : public QLabel {
public:
    QSize sizeHint() const override
    {
        // Measured once: a cart of a hundred lines asks its rows for their hints again and again.
        if (!hint_.isValid()) {
            const QMargins margins = contentsMargins();
            const QFontMetrics metrics = fontMetrics();
            hint_ = {metrics.horizontalAdvance(text()) + margins.left() + margins.right() + 1,
                     metrics.height() + margins.top() + margins.bottom()};
        }
        return hint_;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange) hint_ = QSize();
        QLabel::changeEvent(event);
    }

private:
    mutable QSize hint_;
};

// The small print of a line's details; one that is wider than a narrow cart wraps.
QLabel* detailLabel(const QString& text, const QString& name = {})
{
    auto* label = new OneLineFirstLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    applyTextStyle(label, CompanyTextStyle::bodyMedium);
    label->setWordWrap(true);
    if (!name.isEmpty()) label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    return label;
}

QLabel* struck(QLabel* label)
{
    QFont font = label->font();
    font.setStrikeOut(true);
    label->setFont(font);
    return label;
}

} // namespace

SalesCartPanel::SalesCartPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sales_cart_panel"));
    auto* layout = salesFlushLayout<QVBoxLayout>(this, 6);
    auto* heading = new QHBoxLayout;
    heading->addWidget(salesTextLabel(SalesWorkspaceTexts::tr("Current sale"), CompanyTextStyle::titleMedium), 1);
    count_ = salesTextLabel(QString(), CompanyTextStyle::bodyMedium, QStringLiteral("sales_cart_count"));
    count_->setWordWrap(false);
    heading->addWidget(count_);
    layout->addLayout(heading);

    heldCard_ = new StatusNotice(QString(), StatusNoticeKind::warning);
    heldCard_->setObjectName(QStringLiteral("sales_held_card_payment"));
    heldCard_->hide();
    layout->addWidget(heldCard_);

    empty_ = new QWidget;
    empty_->setObjectName(QStringLiteral("sales_cart_empty"));
    auto* empty = new QVBoxLayout(empty_);
    empty->setContentsMargins(0, 12, 0, 12);
    empty->addWidget(salesTextLabel(SalesWorkspaceTexts::tr("Ready to scan"), CompanyTextStyle::titleMedium));
    empty->addWidget(salesTextLabel(SalesWorkspaceTexts::tr("Scan a product or enter its barcode to start this sale."),
                                    CompanyTextStyle::bodyMedium));
    layout->addWidget(empty_);

    linesHost_ = new QWidget;
    linesHost_->setObjectName(QStringLiteral("sales_cart_lines"));
    rows_ = new QVBoxLayout(linesHost_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(4);
    rows_->addStretch(1);

    // The lines scroll inside the cart, which takes the height the screen leaves it: it asks for
    // about one line, so that a short window still shows the one just scanned whole.
    linesScroll_ = new SalesInnerScroll(QStringLiteral("sales_cart_scroll"));
    linesScroll_->setYielding(true);
    linesScroll_->setMinimumHeight(2 * lineButtonSize);
    linesScroll_->setWidget(linesHost_);
    linesHost_->setAutoFillBackground(false); // the card shows through
    linesScroll_->hide();
    layout->addWidget(linesScroll_, 1);
    layout->addStretch(0);
    layout_ = layout;
    connect(linesScroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (followLast_) linesScroll_->verticalScrollBar()->setValue(maximum);
    });
}

void SalesCartPanel::renderHeldCard(const LocalSalesState& state)
{
    const bool holdsCard = !state.posted && state.holdsApprovedTerminalCard() && !state.holdsWithdrawnCard();
    heldCard_->setVisible(holdsCard);
    if (!holdsCard) return;
    Decimal onCard;
    for (const LocalSalePayment& payment : state.payments)
        if (payment.isApprovedTerminalCard()) onCard = onCard + payment.amount;
    // Short enough for the lowest screens, where the lines below it keep their room; an amount never
    // breaks after its "R".
    const auto whole = [](const Decimal& amount) { return salesMoneyText(amount).replace(u' ', QChar(0x00A0)); };
    heldCard_->setMessage(state.due().signum() > 0
                              ? SalesWorkspaceTexts::tr("Paid by card on the terminal: %1. Still due: %2.")
                                    .arg(whole(onCard), whole(state.due()))
                              : SalesWorkspaceTexts::tr("Paid by card on the terminal: %1.").arg(whole(onCard)));
}

void SalesCartPanel::render(const QList<LocalSaleLine>& lines, const std::optional<LocalCustomer>& customer)
{
    if (lines_ && *lines_ == lines && customer_ == customer) return;
    qsizetype unchanged = 0;
    if (lines_ && customer_ == customer) {
        const qsizetype common = qMin(lines_->size(), lines.size());
        while (unchanged < common && (*lines_)[unchanged] == lines[unchanged])
            ++unchanged;
    }
    const qsizetype before = lines_ ? lines_->size() : 0;
    const std::optional<int> previous = selected_;
    lines_ = lines;
    customer_ = customer;
    renderRows(unchanged);
    // The line just added is the selected one; otherwise the selection stays on its line while
    // that line is there.
    std::optional<int> next;
    const int last = static_cast<int>(lines.size()) - 1;
    if (!lines.isEmpty()) next = lines.size() > before || !previous ? last : qMin(*previous, last);
    select(next);
}

void SalesCartPanel::rebuildRows()
{
    if (lines_) {
        const std::optional<int> selected = selected_;
        renderRows(0);
        select(selected);
        // Rows of another height: the view keeps following the last line when it showed it.
        if (selected && *selected == lines_->size() - 1) followLast_ = true;
    }
}

void SalesCartPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (lines_ && !lines_->isEmpty() && linesAreWide() != rowsWide_) rebuildRows();
}

bool SalesCartPanel::linesAreWide() const
{
    return width() <= 0 || width() >= lineRowWidth;
}

void SalesCartPanel::select(std::optional<int> index)
{
    if (selected_ && *selected_ < rows_->count() - 1 && selected_ != index) {
        if (auto* row = dynamic_cast<CartLineRow*>(rows_->itemAt(*selected_)->widget())) row->setSelected(false);
    }
    selected_ = index;
    if (selected_ && *selected_ < rows_->count() - 1) {
        if (auto* row = dynamic_cast<CartLineRow*>(rows_->itemAt(*selected_)->widget())) row->setSelected(true);
    }
}

void SalesCartPanel::choose(int index)
{
    if (index == selected_) return;
    select(index);
    // The chosen row may have grown by its details: it is brought whole into view once laid out.
    followLast_ = false;
    QTimer::singleShot(0, this, [this, index] {
        if (selected_ != index || index >= rows_->count() - 1) return;
        linesHost_->layout()->activate();
        linesScroll_->ensureWidgetVisible(rows_->itemAt(index)->widget(), 0, 0);
    });
}

void SalesCartPanel::renderRows(qsizetype unchanged)
{
    const QList<LocalSaleLine>& lines = *lines_;
    // A line added (a scan) brings the last line into view; a change to a line the cashier scrolled
    // to leaves the view where it is.
    const int shownRows = rows_->count() - 1; // the stretch under the rows stays last
    followLast_ = lines.size() > shownRows;
    count_->setText(salesCountText(lines.size()));
    empty_->setVisible(lines.isEmpty());
    linesScroll_->setVisible(!lines.isEmpty());
    const bool wide = linesAreWide();
    const int kept = wide == rowsWide_ ? static_cast<int>(qMin<qsizetype>(unchanged, shownRows)) : 0;
    rowsWide_ = wide;
    if (selected_ && *selected_ >= kept) selected_.reset(); // its row goes
    while (rows_->count() - 1 > kept) {
        QLayoutItem* item = rows_->takeAt(kept);
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (int i = kept; i < lines.size(); ++i)
        rows_->insertWidget(i, buildLine(i, lines[i]));
    // The next sale's lines start at the top.
    if (lines.isEmpty()) linesScroll_->verticalScrollBar()->setValue(0);
}

QWidget* SalesCartPanel::buildLine(int index, const LocalSaleLine& line)
{
    const QString suffix = QString::number(index);
    const bool wide = rowsWide_;
    auto* widget = new CartLineRow([this, index] { choose(index); });
    widget->setObjectName(QStringLiteral("sales_cart_line_") + suffix);
    // A row answers the cart's many questions about its height from memory while it stays the same.
    auto* row = new WidthCachedBoxLayout(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, widget);
    row->setContentsMargins(12, 4, 6, 4);
    row->setSpacing(wide ? 10 : 2);

    auto* description = new CompanyElidedLabel(line.product.description);
    description->setObjectName(QStringLiteral("sales_line_description_") + suffix);
    applyTextStyle(description, CompanyTextStyle::titleMedium);
    description->setToolTip(line.product.description);
    // A weighed quantity is a weight in kilograms, and says so.
    QLabel* quantity = detailLabel(SalesWorkspaceTexts::tr("Quantity") + QStringLiteral(": ") +
                                       QString::fromStdString(line.quantity.toString()) +
                                       (line.product.weighted ? QStringLiteral(" kg") : QString()),
                                   QStringLiteral("sales_line_quantity_") + suffix);
    quantity->setWordWrap(false);
    auto* total = salesTextLabel(salesMoneyText(line.totalAt()), CompanyTextStyle::titleMedium,
                                 QStringLiteral("sales_line_total_") + suffix);
    total->setWordWrap(false);
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The amounts of the lines line up, and so do the quantities beside them.
    total->setMinimumWidth(total->fontMetrics().horizontalAdvance(QStringLiteral("R 00000.00")));

    // The details in small print: what identifies the item sold, then how it is priced.
    auto* details = new FlowLayout(nullptr, 10, 0);
    details->addWidget(detailLabel(line.product.ean));
    if (line.boeRef && !line.boeRef->trimmed().isEmpty() && line.boeLine) {
        details->addWidget(detailLabel(SalesWorkspaceTexts::tr("Bill of entry: ") + *line.boeRef +
                                       SalesWorkspaceTexts::tr(" · Line ") + QString::number(*line.boeLine)));
    }
    if (line.rfidTag) {
        details->addWidget(detailLabel(SalesWorkspaceTexts::tr("RFID tag") + QStringLiteral(": ") + line.rfidTag->tagId,
                                       QStringLiteral("sales_line_rfid_tag_") + suffix));
    }
    const bool discounted = line.discountPercentage.signum() > 0;
    // A product on promotion sells below its regular price before any discount of the line.
    const bool onPromotion = !line.product.weighted && !line.product.manualPricing &&
                             line.product.price < line.product.basePrice;
    if (onPromotion && !discounted) {
        details->addWidget(struck(detailLabel(SalesWorkspaceTexts::tr("Regular price") + QStringLiteral(": ") +
                                                  salesMoneyText(line.product.basePrice),
                                              QStringLiteral("sales_line_regular_price_") + suffix)));
        details->addWidget(salesTextLabel(SalesWorkspaceTexts::tr("Promotion"), CompanyTextStyle::labelSmall,
                                          QStringLiteral("sales_line_promotion_") + suffix));
    }
    if (discounted) {
        details->addWidget(struck(detailLabel(SalesWorkspaceTexts::tr("Old price") + QStringLiteral(": ") +
                                                  salesMoneyText(eligibleLineUnitPrice(line, customer_)),
                                              QStringLiteral("sales_line_old_price_") + suffix)));
        details->addWidget(
            detailLabel(SalesWorkspaceTexts::tr("New price") + QStringLiteral(": ") + salesMoneyText(line.unitPrice),
                        QStringLiteral("sales_line_new_price_") + suffix));
        details->addWidget(salesTextLabel(shortPercentageText(line.discountPercentage) + SalesWorkspaceTexts::tr("% off"),
                                          CompanyTextStyle::labelSmall,
                                          QStringLiteral("sales_line_discount_chip_") + suffix));
    } else {
        details->addWidget(
            detailLabel(SalesWorkspaceTexts::tr("Unit price") + QStringLiteral(": ") + salesMoneyText(line.unitPrice),
                        QStringLiteral("sales_line_unit_price_") + suffix));
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    // Each of the row's buttons asks for its action on this line.
    const auto addButton = [&](Glyph glyph, const QString& tooltip, const QString& name,
                               void (SalesCartPanel::*request)(int)) {
        auto* button = salesIconButton(glyph, tooltip, name + suffix);
        const int size = wide ? lineButtonSize : narrowLineButtonSize;
        button->setIconSize(QSize(size - 18, size - 18));
        button->setMinimumSize(size, size);
        connect(button, &QToolButton::clicked, this, [this, request, index] { emit(this->*request)(index); });
        buttons->addWidget(button);
        return button;
    };
    addButton(Glyph::quantity, SalesWorkspaceTexts::tr("Edit quantity"), QStringLiteral("sales_line_edit_quantity_"),
              &SalesCartPanel::editQuantityRequested)
        ->setEnabled(!line.rfidTag && !line.product.weighted);
    addButton(Glyph::discount, SalesWorkspaceTexts::tr("Apply authorised discount"),
              QStringLiteral("sales_line_discount_"), &SalesCartPanel::discountRequested);
    if (discounted) {
        addButton(Glyph::undo, SalesWorkspaceTexts::tr("Restore authorised price"),
                  QStringLiteral("sales_line_restore_price_"), &SalesCartPanel::restorePriceRequested);
    }
    addButton(Glyph::deleteOutlined, SalesWorkspaceTexts::tr("Remove line"), QStringLiteral("sales_line_remove_"),
              &SalesCartPanel::removeRequested);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(description, 1);
    top->addWidget(quantity);
    if (wide) {
        // One line: the description with its quantity and details, the amount, the buttons.
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addLayout(top);
        texts->addLayout(details);
        row->addLayout(texts, 1);
        row->addWidget(total, 0, Qt::AlignVCenter);
        row->addLayout(buttons);
    } else {
        // Narrow: the description, quantity and amount on one line; the details and the buttons
        // under them while the line is selected.
        top->addWidget(total);
        row->addLayout(top);
        auto* onDemand = new QWidget;
        auto* more = salesFlushLayout<QVBoxLayout>(onDemand, 2);
        more->addLayout(details);
        buttons->insertStretch(0, 1);
        more->addLayout(buttons);
        row->addWidget(onDemand);
        widget->setOnDemand(onDemand);
    }
    return widget;
}

} // namespace valtora
