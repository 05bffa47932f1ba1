/*
 * Turns what is typed or scanned into two things: a signal asking for the item to be added, and a
 * delayed search for matching barcodes. Each edit cancels the waiting search, raises the
 * generation and starts the timer again; when the timer runs out, a coroutine asks the controller
 * and keeps the answer only if the generation has not moved on. The panel adds nothing to the sale
 * itself. Choosing a suggestion puts its barcode in the scan field and sends the same signal as
 * Return or the button.
 */
#include "features/sales/view/workspace/sales_scan_panel.h"

#include "features/sales/application/local_sales_controller.h"
#include "features/sales/view/workspace/sales_workspace_controls.h"
#include "ui/widgets/company_elided_label.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace valtora {

namespace {

constexpr int quantityWidth = 190;
constexpr int suggestionsHeight = 240;

} // namespace

SalesScanPanel::SalesScanPanel(LocalSalesController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), suggestionTimer_(new QTimer(this))
{
    setObjectName(QStringLiteral("sales_scan_panel"));
    suggestionTimer_->setObjectName(QStringLiteral("sales_suggestion_timer"));
    suggestionTimer_->setSingleShot(true);
    suggestionTimer_->setInterval(suggestionDelayMs);
    connect(suggestionTimer_, &QTimer::timeout, this, &SalesScanPanel::fireSuggestionTimer);

    auto* layout = salesFlushLayout<QVBoxLayout>(this, 8);

    // The field's label with its hint on the same line: the hint gives way sentence by sentence (its
    // whole text in the tooltip) so that the scan row stays one line high at every width.
    scanLabels_ = new QWidget;
    auto* labels = new QHBoxLayout(scanLabels_);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(12);
    auto* scanLabel = salesTextLabel(SalesWorkspaceTexts::tr("Scan barcode or RFID"), CompanyTextStyle::labelSmall);
    scanLabel->setWordWrap(false);
    labels->addWidget(scanLabel);
    const QString hint =
        SalesWorkspaceTexts::tr("24 characters is RFID. For measured items use a code such as W0000151899-12.");
    auto* hintLabel = new CompanyElidedLabel(hint);
    hintLabel->setObjectName(QStringLiteral("sales_scan_hint"));
    hintLabel->setCutAtSentences(true);
    applyTextStyle(hintLabel, CompanyTextStyle::bodyMedium);
    hintLabel->setToolTip(hint);
    labels->addWidget(hintLabel, 1);

    scanInput_ = new QLineEdit;
    scanInput_->setObjectName(QStringLiteral("sales_scan_input"));
    scanInput_->setMinimumHeight(salesTouchTarget);
    scanInput_->setAccessibleName(SalesWorkspaceTexts::tr("Scan barcode or RFID"));
    scanInput_->setAccessibleDescription(hint);
    scanInput_->setToolTip(hint);

    quantityLabel_ = salesTextLabel(SalesWorkspaceTexts::tr("Quantity"), CompanyTextStyle::labelSmall);
    quantityLabel_->setWordWrap(false);
    quantityInput_ = new QLineEdit(QStringLiteral("1"));
    quantityInput_->setObjectName(QStringLiteral("sales_scan_quantity"));
    quantityInput_->setAccessibleName(SalesWorkspaceTexts::tr("Quantity"));
    quantityInput_->setMinimumHeight(salesTouchTarget);
    quantityInput_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    addItem_ = salesActionButton(SalesWorkspaceTexts::tr("Add item"), QStringLiteral("sales_add_item"),
                                 CompanyButtonVariant::filled);

    scanGrid_ = new QGridLayout;
    scanGrid_->setHorizontalSpacing(12);
    scanGrid_->setVerticalSpacing(4);
    layout->addLayout(scanGrid_);
    // The member starts as true, so setWide(true) would return early and leave the grid empty.
    // Setting it to false first makes that call place the widgets.
    wide_ = false;
    setWide(true);

    suggestionsTitle_ = salesTextLabel(SalesWorkspaceTexts::tr("Matching barcodes"), CompanyTextStyle::titleMedium,
                                       QStringLiteral("sales_barcode_suggestions_title"));
    layout->addWidget(suggestionsTitle_);
    suggestionsArea_ = new QScrollArea;
    suggestionsArea_->setObjectName(QStringLiteral("sales_barcode_suggestions"));
    suggestionsArea_->setWidgetResizable(true);
    suggestionsArea_->setMaximumHeight(suggestionsHeight);
    suggestionsArea_->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    suggestionsList_ = new QVBoxLayout(list);
    suggestionsList_->setContentsMargins(0, 0, 0, 0);
    suggestionsList_->setSpacing(4);
    suggestionsArea_->setWidget(list);
    layout->addWidget(suggestionsArea_);
    suggestionsTitle_->hide();
    suggestionsArea_->hide();

    // textEdited, unlike textChanged, stays quiet when setText or clear changes the field, so
    // filling in a chosen barcode does not start another search.
    connect(scanInput_, &QLineEdit::textEdited, this, &SalesScanPanel::scanTextChanged);
    connect(scanInput_, &QLineEdit::returnPressed, this, &SalesScanPanel::scanRequested);
    connect(quantityInput_, &QLineEdit::returnPressed, this, &SalesScanPanel::scanRequested);
    connect(addItem_, &QPushButton::clicked, this, &SalesScanPanel::scanRequested);
    scanInput_->installEventFilter(this);
}

// The timer is a child, which the base class deletes only after this class's own members are gone,
// so it is stopped while they still exist.
SalesScanPanel::~SalesScanPanel()
{
    suggestionTimer_->stop();
}

void SalesScanPanel::setPosting(bool posting)
{
    scanInput_->setEnabled(!posting);
    quantityInput_->setEnabled(!posting);
    addItem_->setEnabled(!posting);
    // A request still waiting is left alone when no list is shown: fireSuggestionTimer drops it if
    // the controller is posting by then, and searchSuggestions does the same with a late answer.
    if (posting && !state_.suggestions.isEmpty()) clearSuggestions();
}

void SalesScanPanel::setWide(bool wide)
{
    if (wide == wide_) return;
    wide_ = wide;
    // removeWidget only takes a widget out of the grid; it keeps its parent and its text. All five
    // are taken out before any is placed, so that none holds a cell of both layouts.
    for (QWidget* part : {scanLabels_, static_cast<QWidget*>(scanInput_), static_cast<QWidget*>(quantityLabel_),
                          static_cast<QWidget*>(quantityInput_), static_cast<QWidget*>(addItem_)})
        scanGrid_->removeWidget(part);
    if (wide) {
        // One row: the labels over the fields, the button beside them.
        scanGrid_->addWidget(scanLabels_, 0, 0);
        scanGrid_->addWidget(quantityLabel_, 0, 1);
        scanGrid_->addWidget(scanInput_, 1, 0);
        scanGrid_->addWidget(quantityInput_, 1, 1);
        scanGrid_->addWidget(addItem_, 1, 2);
        quantityInput_->setFixedWidth(quantityWidth);
        scanInput_->setPlaceholderText(QString());
    } else {
        // Narrow: the scan field, its label inside it, over the quantity with its label beside it
        // and the button.
        scanGrid_->addWidget(scanInput_, 0, 0, 1, 3);
        scanGrid_->addWidget(quantityLabel_, 1, 0);
        scanGrid_->addWidget(quantityInput_, 1, 1);
        scanGrid_->addWidget(addItem_, 1, 2);
        // setFixedWidth set both the minimum and the maximum to 190, so both have to be released
        // before the field can stretch with its column.
        quantityInput_->setMinimumWidth(0);
        quantityInput_->setMaximumWidth(QWIDGETSIZE_MAX);
        scanInput_->setPlaceholderText(SalesWorkspaceTexts::tr("Scan barcode or RFID"));
    }
    scanLabels_->setVisible(wide);
    // The spare width goes to the column of the field that should grow: the scan field when wide,
    // the quantity when narrow.
    scanGrid_->setColumnStretch(0, wide ? 1 : 0);
    scanGrid_->setColumnStretch(1, wide ? 0 : 1);
}

void SalesScanPanel::focusScan()
{
    if (scanInput_->isEnabled()) scanInput_->setFocus(Qt::OtherFocusReason);
}

void SalesScanPanel::typeIntoScan(const QString& text)
{
    focusScan();
    // Moves the cursor to the end without selecting, which also drops any selection; insert would
    // otherwise replace the selected text instead of adding to it.
    scanInput_->end(false);
    scanInput_->insert(text);
    scanTextChanged(scanInput_->text());
}

bool SalesScanPanel::eventFilter(QObject* watched, QEvent* event)
{
    // With the field already empty, Escape is not consumed here and goes on its usual way.
    if (watched == scanInput_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !scanInput_->text().isEmpty()) {
        // Escape in the scan field takes back what was typed there.
        scanInput_->clear();
        // clear() does not emit textEdited, so the waiting search and the list are dropped by
        // hand.
        clearSuggestions();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Suggestions ----------------------------------------------------------------------------------

bool SalesScanPanel::suggestionPending() const
{
    return suggestionTimer_->isActive();
}

void SalesScanPanel::clearSuggestions()
{
    suggestionTimer_->stop();
    state_.requestedGeneration.reset();
    // Raised even when no list is shown, since a search may still be under way. If that search
    // started at generation 4, this makes it 5 and its answer no longer matches.
    ++state_.suggestionGeneration;
    if (!state_.suggestions.isEmpty()) {
        state_.suggestions.clear();
        renderSuggestions();
    }
}

void SalesScanPanel::scanTextChanged(const QString& text)
{
    clearSuggestions();
    const QString query = text.trimmed();
    if (query.isEmpty()) return;
    // Read after clearSuggestions has raised the generation, so the request carries the new
    // number. Text of spaces alone has already returned above, with the old search cancelled and
    // no new one waiting.
    state_.requestedGeneration = state_.suggestionGeneration;
    requestedQuery_ = query;
    suggestionTimer_->start();
}

void SalesScanPanel::fireSuggestionTimer()
{
    // Callers may run this without waiting for the timer, so it does nothing when no request is
    // pending.
    if (!state_.requestedGeneration) return;
    // On a direct call the timer is still running; stopping it keeps suggestionPending from
    // reporting a request that has already been taken.
    suggestionTimer_->stop();
    const int generation = *state_.requestedGeneration;
    state_.requestedGeneration.reset();
    if (controller_.state().isPosting) return;
    runSalesAction(this, searchSuggestions(requestedQuery_, generation));
}

// Takes the query by value because the coroutine outlasts the call: further typing may change
// requestedQuery_ while the search is under way.
QCoro::Task<> SalesScanPanel::searchSuggestions(QString query, int generation)
{
    QPointer<SalesScanPanel> self(this);
    QList<LocalSaleProduct> found;
    try {
        found = co_await controller_.searchBarcodes(std::move(query));
    } catch (...) {
        co_return; // suggestions are a convenience: a failed search shows none
    }
    // The panel may have been destroyed during the wait, so self is tested first; the other two
    // tests read members of the panel.
    if (!self || generation != state_.suggestionGeneration || controller_.state().isPosting) co_return;
    state_.suggestions = std::move(found);
    renderSuggestions();
}

void SalesScanPanel::renderSuggestions()
{
    // takeAt hands over the layout item but not the widget in it, so each is disposed of
    // separately. The widget is hidden at once and deleted later because this can run inside the
    // click of one of these very entries, when its button must still exist.
    while (QLayoutItem* item = suggestionsList_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const bool visible = !state_.suggestions.isEmpty();
    suggestionsTitle_->setVisible(visible);
    suggestionsArea_->setVisible(visible);
    for (const LocalSaleProduct& product : state_.suggestions) {
        auto* entry = new QPushButton;
        entry->setObjectName(QStringLiteral("sales_barcode_suggestion_") + QString::number(product.id));
        entry->setMinimumHeight(salesTouchTarget);
        entry->setFlat(true);
        entry->setText(product.description + QLatin1Char('\n') + product.ean + QStringLiteral("    ") +
                       QString::fromStdString(product.price.toFixed(2)));
        entry->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 12px;"));
        // The button keeps its own copy of the barcode, as the product it came from goes when the
        // list is cleared.
        const QString ean = product.ean;
        connect(entry, &QPushButton::clicked, this, [this, ean] {
            scanInput_->setText(ean);
            emit scanRequested();
        });
        suggestionsList_->addWidget(entry);
    }
    // The box opens as tall as its suggestions, up to its height; the page's column would otherwise
    // give it a single row. The entries are not shown yet, so the layout does not count them: they
    // are measured one by one.
    int listHeight = 0;
    // Spacing counts only between entries. Three entries 50 high need 3 * 50 + 2 * 4 = 158 plus
    // the margins; ten need 536 and are held at 240, where the area scrolls.
    for (int i = 0; i < suggestionsList_->count(); ++i) {
        if (const QWidget* entry = suggestionsList_->itemAt(i)->widget()) {
            if (i > 0) listHeight += suggestionsList_->spacing();
            // A button's size hint does not take in the minimum height set on it, so the larger of
            // the two is counted.
            listHeight += entry->sizeHint().expandedTo(entry->minimumSize()).height();
        }
    }
    const QMargins margins = suggestionsArea_->contentsMargins();
    suggestionsArea_->setMinimumHeight(qMin(suggestionsHeight, listHeight + margins.top() + margins.bottom()));
}

} // namespace valtora
