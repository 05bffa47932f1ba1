#pragma once

// The print barcodes page: a cashier queues products by scanning or typing their EANs, sets the
// copies of each, chooses the price the labels show and how they lie on the roll, and prints the
// labels once a supervisor has given a code with barcode printing permission. Everything works
// from the operational database, offline. The page renders the state of its controller, which it
// owns, and sends it what the cashier does; the queue lasts only as long as the page is open.

#include "features/barcodes/application/print_barcodes_controller.h"
#include "ui/widgets/company_glass_card.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class StatusNotice;

// One queued product: its line, its copies field and its remove button.
class BarcodeQueueRow : public QFrame {
    Q_OBJECT

public:
    BarcodeQueueRow(const BarcodeQueueEntry& entry, bool enabled, std::function<void(int)> copiesChanged,
                    std::function<void()> removed, QWidget* parent = nullptr);

    // Shows the entry; the copies field is rewritten only when it does not already read the number.
    void setEntry(const BarcodeQueueEntry& entry);
    void setRowEnabled(bool enabled);

private:
    QLabel* line_;
    QLineEdit* copies_;
    QPushButton* remove_;
};

// The print queue: its heading, a hint while it is empty and a row for each queued product. A row
// stays while its product is queued, so a copies field keeps what is typed in it and the focus.
class BarcodeQueueList : public QWidget {
    Q_OBJECT

public:
    explicit BarcodeQueueList(QWidget* parent = nullptr);

    // Shows the queue as it now stands.
    void showEntries(const QList<BarcodeQueueEntry>& entries);
    void setRowsEnabled(bool enabled);

signals:
    // A row asks to change the queue: copies typed (0 for an empty field) or a product removed.
    void copiesChanged(qint64 productId, int copies);
    void removeRequested(qint64 productId);

private:
    void render();

    QList<BarcodeQueueEntry> entries_;
    bool rowsEnabled_ = true;
    QLabel* emptyHint_;
    QVBoxLayout* rowsLayout_;
    std::map<qint64, QPointer<BarcodeQueueRow>> rows_;
};

// The label printer settings: the printer's name and how the labels lie on the roll (width, height,
// columns, gap). The four geometry fields share a row, or two rows of two when the page is narrow.
class BarcodeLabelSettingsCard : public CompanyGlassCard {
    Q_OBJECT

public:
    explicit BarcodeLabelSettingsCard(QWidget* parent = nullptr);

    // The settings as typed: the printer's name trimmed, a size that is no number NaN.
    BarcodeLabelSettings settings() const;
    void showSettings(const BarcodeLabelSettings& settings);
    void setFieldsEnabled(bool enabled);
    // Lays the geometry fields out for a page `pageWidth` wide.
    void placeFields(int pageWidth);

private:
    QLineEdit* printer_;
    QLineEdit* width_;
    QLineEdit* height_;
    QComboBox* columns_;
    QLineEdit* gap_;
    QGridLayout* geometry_;
    QList<QWidget*> geometryBoxes_;
    int geometryPerRow_ = 0;
};

class PrintBarcodesPage : public QWidget {
    Q_OBJECT

public:
    // Starts loading the terminal's settings; the controller is closed when the page goes.
    explicit PrintBarcodesPage(std::unique_ptr<PrintBarcodesController> controller, QWidget* parent = nullptr);
    ~PrintBarcodesPage() override;

    bool isBusy() const { return controller_->state().busy; }
    const QList<BarcodeQueueEntry>& queue() const { return controller_->state().queue; }

    // The text of a failure as the page shows it, in the application's language.
    static QString failureText(const PrintBarcodesFailure& failure);
    static QString priceModeText(BarcodePriceMode mode);
    // A number as the settings fields show it: at least one decimal ("55.0", "2.5").
    static QString millimetreText(double value);
    // A field's number: white space around it allowed; anything that is no number gives NaN.
    static double parseMillimetres(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Runs a step of the controller unawaited; a failure it did not expect is shown and the page is
    // usable again.
    void run(QCoro::Task<> step);

    void add();
    void print();
    void clearAll();

    void render(const PrintBarcodesState& state);

    std::unique_ptr<PrintBarcodesController> controller_;
    PrintBarcodesState shown_; // the state last rendered
    bool closing_ = false;     // set when the page starts going away

    BarcodeLabelSettingsCard* settings_ = nullptr;
    QLineEdit* ean_ = nullptr;
    QComboBox* priceMode_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* clear_ = nullptr;
    QProgressBar* progress_ = nullptr;
    StatusNotice* error_ = nullptr;
    StatusNotice* success_ = nullptr;
    BarcodeQueueList* queue_ = nullptr;
};

} // namespace valtora
