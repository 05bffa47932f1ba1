#pragma once

// The scan panel of the sale workspace: the scan field, the quantity, the add button and the
// barcode suggestions that open 2 seconds after the cashier stops typing a code.

#include "features/sales/domain/local_sale_product.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace valtora {

class LocalSalesController;

// What the scan panel remembers besides its two text fields: the barcode suggestions and the
// generation of the scan text they answer. The workspace shows it as its own state.
struct SalesWorkspaceState {
    // Raised by every change of the scan text and every scan; an answer to an older generation is
    // dropped.
    int suggestionGeneration = 0;
    // The generation the pending suggestion request belongs to.
    std::optional<int> requestedGeneration;
    QList<LocalSaleProduct> suggestions;
};

class SalesScanPanel : public QWidget {
    Q_OBJECT

public:
    // The suggestion debounce.
    static constexpr int suggestionDelayMs = 2000;

    // Borrows the controller, which searches the barcodes and outlives the panel.
    explicit SalesScanPanel(LocalSalesController& controller, QWidget* parent = nullptr);
    ~SalesScanPanel() override;

    const SalesWorkspaceState& state() const { return state_; }
    QLineEdit* scanInput() const { return scanInput_; }
    QLineEdit* quantityInput() const { return quantityInput_; }

    // Whether a suggestion request waits for its 2 seconds.
    bool suggestionPending() const;
    // Runs the pending suggestion request now, as its timer would.
    void fireSuggestionTimer();
    // Cancels the pending request, raises the generation and empties the list.
    void clearSuggestions();

    // While a sale posts nothing can be scanned, and no suggestion is shown.
    void setPosting(bool posting);
    // The fields side by side when there is room; narrow, the scan field over the quantity and the
    // button.
    void setWide(bool wide);
    // Focuses the scan field unless it is disabled.
    void focusScan();
    // Adds text typed elsewhere to the end of the scan field, as if typed there.
    void typeIntoScan(const QString& text);

signals:
    // The cashier asked to add what the scan field holds (Return, the add button, a suggestion).
    void scanRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scanTextChanged(const QString& text);
    void renderSuggestions();
    QCoro::Task<> searchSuggestions(QString query, int generation);

    LocalSalesController& controller_;
    SalesWorkspaceState state_;
    QString requestedQuery_;

    QGridLayout* scanGrid_ = nullptr;
    QWidget* scanLabels_ = nullptr;
    QLabel* quantityLabel_ = nullptr;
    bool wide_ = true;
    QLineEdit* scanInput_ = nullptr;
    QLineEdit* quantityInput_ = nullptr;
    QPushButton* addItem_ = nullptr;
    QLabel* suggestionsTitle_ = nullptr;
    QScrollArea* suggestionsArea_ = nullptr;
    QVBoxLayout* suggestionsList_ = nullptr;
    QTimer* suggestionTimer_ = nullptr;
};

} // namespace valtora
