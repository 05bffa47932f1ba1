#pragma once

// The print barcodes page: a cashier queues products by scanning or typing their EANs, sets the
// copies of each, chooses the price the labels show and how they lie on the roll, and prints the
// labels once a supervisor has given a code with barcode printing permission. Everything works
// from the operational database, offline. The page keeps its queue and typed settings only as long
// as it is open.

#include "features/barcodes/domain/barcode_printing_ports.h"
#include "till/terminal_registration.h"
#include "ui/widgets/company_glass_card.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class OperationsNotice;

// How a step of the page failed: one of the feature's failures, or a failure the feature does not
// name (a fault, the database gone), which the page words as a plain "try again".
struct PrintBarcodesFailure {
    std::optional<BarcodeFailure> failure;

    // The failure being handled; only inside a catch block.
    static PrintBarcodesFailure current();

    bool operator==(const PrintBarcodesFailure&) const = default;
};

// What the page borrows from the application's services.
struct BarcodePrintingServices {
    BarcodePrintingRepository& repository;
    BarcodeLabelPrinter& printer;
};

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

    const QList<BarcodeQueueEntry>& entries() const { return entries_; }
    // Queues one copy more of the product, or the product with one copy. False, and nothing
    // changes, when the product is new and the queue already holds as many products as a job may.
    bool add(const BarcodeProduct& product);
    void clear();
    void setRowsEnabled(bool enabled);

signals:
    // A row changed the queue: copies typed or a product removed.
    void edited();

private:
    void setCopies(qint64 productId, int copies);
    void remove(qint64 productId);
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
    PrintBarcodesPage(TerminalRegistration terminal, BarcodePrintingServices services, QWidget* parent = nullptr);
    ~PrintBarcodesPage() override;

    bool isBusy() const { return busy_; }
    const QList<BarcodeQueueEntry>& queue() const { return queue_->entries(); }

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
    static QCoro::Task<void> loadSettings(QPointer<PrintBarcodesPage> page, BarcodePrintingRepository* repository,
                                          TerminalRegistration terminal);
    static QCoro::Task<void> addProduct(QPointer<PrintBarcodesPage> page, BarcodePrintingRepository* repository,
                                        QString ean);
    static QCoro::Task<void> printQueue(QPointer<PrintBarcodesPage> page, BarcodePrintingServices services,
                                        QString code, QList<BarcodeQueueEntry> queue, BarcodePriceMode mode,
                                        BarcodeLabelSettings settings, TerminalRegistration terminal, QString jobName);

    void settingsLoaded(const std::optional<BarcodeLabelSettings>& settings,
                        const std::optional<PrintBarcodesFailure>& failure);
    void productFound(const std::optional<BarcodeProduct>& product, const std::optional<PrintBarcodesFailure>& failure);
    void printFinished(const std::optional<PrintBarcodesFailure>& failure);
    // A failure that came out of an action unexpected: the page shows it and is usable again.
    void actionFailed(const QString& text);

    void add();
    void print();
    void clearAll();
    void authorised(const std::optional<QString>& code);

    void setBusy(bool busy);
    void setNotices(const QString& error, const QString& success);
    void renderControls();

    TerminalRegistration terminal_;
    BarcodePrintingServices services_;
    bool busy_ = true;
    bool authorising_ = false;
    bool closing_ = false; // set when the page starts going away
    QString errorText_; // the error notice's text; empty when there is none

    BarcodeLabelSettingsCard* settings_ = nullptr;
    QLineEdit* ean_ = nullptr;
    QComboBox* priceMode_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* clear_ = nullptr;
    QProgressBar* progress_ = nullptr;
    OperationsNotice* error_ = nullptr;
    OperationsNotice* success_ = nullptr;
    BarcodeQueueList* queue_ = nullptr;
};

} // namespace valtora
