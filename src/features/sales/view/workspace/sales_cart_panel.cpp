#include "features/sales/view/workspace/sales_cart_panel.h"

#include "features/sales/view/sale_screen_values.h"
#include "features/sales/view/workspace/sales_workspace_controls.h"
#include "ui/widgets/width_cached_box_layout.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace valtora {

namespace {

constexpr int lineRowWidth = 560;

} // namespace

SalesCartPanel::SalesCartPanel(QWidget* parent) : CompanyGlassCard(nullptr, QMargins(24, 24, 24, 24), parent)
{
    setObjectName(QStringLiteral("sales_cart_panel"));
    auto* panel = new QWidget;
    auto* layout = salesFlushLayout<QVBoxLayout>(panel, 12);
    auto* heading = new QHBoxLayout;
    heading->addWidget(salesTextLabel(SalesWorkspaceTexts::tr("Current sale"), CompanyTextStyle::titleLarge), 1);
    count_ = salesTextLabel(QString(), CompanyTextStyle::bodyMedium, QStringLiteral("sales_cart_count"));
    count_->setWordWrap(false);
    heading->addWidget(count_);
    layout->addLayout(heading);

    empty_ = new QWidget;
    empty_->setObjectName(QStringLiteral("sales_cart_empty"));
    auto* empty = new QVBoxLayout(empty_);
    empty->setContentsMargins(0, 16, 0, 16);
    empty->addWidget(salesTextLabel(SalesWorkspaceTexts::tr("Ready to scan"), CompanyTextStyle::titleMedium));
    empty->addWidget(salesTextLabel(SalesWorkspaceTexts::tr("Scan a product or enter its barcode to start this sale."),
                                    CompanyTextStyle::bodyMedium));
    layout->addWidget(empty_);

    linesHost_ = new QWidget;
    linesHost_->setObjectName(QStringLiteral("sales_cart_lines"));
    rows_ = new QVBoxLayout(linesHost_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(8);
    layout->addWidget(linesHost_);

    linesScroll_ = new SalesInnerScroll(QStringLiteral("sales_cart_scroll"));
    // Shown only while the cart takes the height it is given; then it asks for no more than about
    // one line, so that a short window still shows the one just scanned.
    linesScroll_->setYielding(true);
    linesScroll_->setMinimumHeight(140);
    linesScroll_->hide();
    layout->addWidget(linesScroll_);
    layout->addStretch(1);
    layout_ = layout;
    connect(linesScroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (followLast_) linesScroll_->verticalScrollBar()->setValue(maximum);
    });
    setChild(panel);
}

void SalesCartPanel::setScrollsInside(bool inside)
{
    if (inside == scrollsInside_) return;
    scrollsInside_ = inside;
    const bool shown = !linesHost_->isHidden();
    if (inside) {
        layout_->removeWidget(linesHost_);
        linesScroll_->setWidget(linesHost_);
        linesHost_->setAutoFillBackground(false); // the card shows through
        linesScroll_->show();
    } else {
        linesScroll_->takeWidget();
        linesScroll_->hide();
        layout_->insertWidget(layout_->indexOf(linesScroll_), linesHost_);
    }
    linesHost_->setVisible(shown);
    layout_->setStretch(layout_->indexOf(linesScroll_), inside ? 1 : 0);
    layout_->setStretch(layout_->count() - 1, inside ? 0 : 1);
    followLast_ = true;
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
    lines_ = lines;
    customer_ = customer;
    renderRows(unchanged);
}

void SalesCartPanel::rebuildRows()
{
    if (lines_) renderRows(0);
}

bool SalesCartPanel::linesAreWide() const
{
    return linesHost_->width() <= 0 || linesHost_->width() >= lineRowWidth;
}

void SalesCartPanel::renderRows(qsizetype unchanged)
{
    const QList<LocalSaleLine>& lines = *lines_;
    // A line added (a scan) brings the last line into view; a change to a line the cashier scrolled
    // to leaves the view where it is.
    followLast_ = lines.size() > rows_->count();
    count_->setText(salesCountText(lines.size()));
    empty_->setVisible(lines.isEmpty());
    linesHost_->setVisible(!lines.isEmpty());
    const bool wide = linesAreWide();
    const int kept = wide == rowsWide_ ? static_cast<int>(qMin<qsizetype>(unchanged, rows_->count())) : 0;
    rowsWide_ = wide;
    while (QLayoutItem* item = rows_->takeAt(kept)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (int i = kept; i < lines.size(); ++i)
        rows_->addWidget(buildLine(i, lines[i]));
}

QWidget* SalesCartPanel::buildLine(int index, const LocalSaleLine& line)
{
    const QString suffix = QString::number(index);
    auto* widget = new QFrame;
    widget->setObjectName(QStringLiteral("sales_cart_line_") + suffix);
    widget->setFrameShape(QFrame::StyledPanel);
    // A row answers the cart's many questions about its height from memory while it stays the same.
    auto* row = new WidthCachedBoxLayout(linesAreWide() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, widget);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* description = salesTextLabel(line.product.description, CompanyTextStyle::titleMedium);
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 4);
    texts->addWidget(description);
    texts->addWidget(salesTextLabel(line.product.ean, CompanyTextStyle::bodyMedium));
    if (line.boeRef && !line.boeRef->trimmed().isEmpty() && line.boeLine) {
        texts->addWidget(salesTextLabel(SalesWorkspaceTexts::tr("Bill of entry: ") + *line.boeRef +
                                            SalesWorkspaceTexts::tr(" · Line ") + QString::number(*line.boeLine),
                                        CompanyTextStyle::bodyMedium));
    }
    if (line.rfidTag) {
        texts->addWidget(salesTextLabel(SalesWorkspaceTexts::tr("RFID tag") + QStringLiteral(": ") + line.rfidTag->tagId,
                                        CompanyTextStyle::bodyMedium, QStringLiteral("sales_line_rfid_tag_") + suffix));
    }
    // A weighed quantity is a weight in kilograms, and says so.
    texts->addWidget(salesTextLabel(SalesWorkspaceTexts::tr("Quantity") + QStringLiteral(": ") +
                                        QString::fromStdString(line.quantity.toString()) +
                                        (line.product.weighted ? QStringLiteral(" kg") : QString()),
                                    CompanyTextStyle::bodyMedium, QStringLiteral("sales_line_quantity_") + suffix));
    const bool discounted = line.discountPercentage.signum() > 0;
    // A product on promotion sells below its regular price before any discount of the line.
    const bool onPromotion = !line.product.weighted && !line.product.manualPricing &&
                             line.product.price < line.product.basePrice;
    if (onPromotion && !discounted) {
        auto* regular = salesTextLabel(SalesWorkspaceTexts::tr("Regular price") + QStringLiteral(": ") +
                                           salesMoneyText(line.product.basePrice),
                                       CompanyTextStyle::bodyMedium, QStringLiteral("sales_line_regular_price_") + suffix);
        QFont struck = regular->font();
        struck.setStrikeOut(true);
        regular->setFont(struck);
        texts->addWidget(regular);
        texts->addWidget(salesTextLabel(SalesWorkspaceTexts::tr("Promotion"), CompanyTextStyle::labelSmall,
                                        QStringLiteral("sales_line_promotion_") + suffix));
    }
    if (discounted) {
        auto* old = salesTextLabel(SalesWorkspaceTexts::tr("Old price") + QStringLiteral(": ") +
                                       salesMoneyText(eligibleLineUnitPrice(line, customer_)),
                                   CompanyTextStyle::bodyMedium, QStringLiteral("sales_line_old_price_") + suffix);
        QFont struck = old->font();
        struck.setStrikeOut(true);
        old->setFont(struck);
        texts->addWidget(old);
        texts->addWidget(
            salesTextLabel(SalesWorkspaceTexts::tr("New price") + QStringLiteral(": ") + salesMoneyText(line.unitPrice),
                           CompanyTextStyle::bodyMedium, QStringLiteral("sales_line_new_price_") + suffix));
        texts->addWidget(salesTextLabel(shortPercentageText(line.discountPercentage) + SalesWorkspaceTexts::tr("% off"),
                                        CompanyTextStyle::labelSmall,
                                        QStringLiteral("sales_line_discount_chip_") + suffix));
    } else {
        texts->addWidget(salesTextLabel(
            SalesWorkspaceTexts::tr("Unit price") + QStringLiteral(": ") + salesMoneyText(line.unitPrice),
            CompanyTextStyle::bodyMedium, QStringLiteral("sales_line_unit_price_") + suffix));
    }
    row->addLayout(texts, 1);

    auto* end = new QHBoxLayout;
    end->setSpacing(6);
    auto* total = salesTextLabel(salesMoneyText(line.totalAt()), CompanyTextStyle::titleMedium,
                                 QStringLiteral("sales_line_total_") + suffix);
    total->setWordWrap(false);
    end->addWidget(total);
    // Each of the row's buttons asks for its action on this line.
    const auto addButton = [&](Glyph glyph, const QString& tooltip, const QString& name,
                               void (SalesCartPanel::*request)(int)) {
        auto* button = salesIconButton(glyph, tooltip, name + suffix);
        connect(button, &QToolButton::clicked, this, [this, request, index] { emit(this->*request)(index); });
        end->addWidget(button);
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
    row->addLayout(end);
    return widget;
}

} // namespace valtora
