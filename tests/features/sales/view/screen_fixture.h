#pragma once

// The sale screen over a real sale controller: a sales repository in memory whose scans, barcode
// search and posting the test scripts (the search and the posting can be held until the test lets
// them go), the session fixture's draft store, printers and card-terminal-sim, and dialogs whose
// answers the test queues.

#include "features/sales/session/session_fixture.h"
#include "features/sales/view/sale_dialogs.h"
#include "features/sales/view/sales_workspace.h"

#include <QHash>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <variant>

namespace valtora::test {

class ScreenRepository final : public LocalSalesRepository {
public:
    std::optional<TerminalSalesConfiguration> configuration;
    QList<LocalPayType> payTypes;
    QHash<QString, LocalScanResult> scans; // by trimmed code
    QString supervisorCode = QStringLiteral("4826");
    std::optional<Decimal> discountLimit; // the supervisor's; none: any discount passes
    QStringList searches;
    QList<LocalSaleProduct> searchAnswer;
    Gate searchGate; // when closed, the search waits for it to open
    Gate postGate;
    QList<LocalCheckoutCommand> posted;
    std::function<LocalPostedTransaction(const LocalCheckoutCommand&)> postAnswer;
    QHash<QString, LocalPostedTransaction> recorded; // what post() stored, by transaction UUID

    QCoro::Task<TerminalSalesConfiguration> loadConfiguration(TerminalRegistration) override;
    QCoro::Task<QList<LocalPayType>> loadPaymentTypes(TerminalRegistration) override;
    QCoro::Task<QList<LocalPayType>> loadDebtorPaymentTypes(TerminalRegistration) override;
    QCoro::Task<LocalScanResult> resolveScan(QString code, TerminalRegistration) override;
    QCoro::Task<QList<LocalSaleProduct>> searchBarcodes(QString query, TerminalRegistration) override;
    QCoro::Task<QString> authorise(int, QString code) override;
    QCoro::Task<LocalSalesAuthoriser> authoriseDiscount(Decimal, QString code) override;
    QCoro::Task<LocalSalesperson> findSalesperson(QString loginName, TerminalRegistration) override;
    QCoro::Task<QList<LocalCustomer>> searchCustomers(QString) override;
    QCoro::Task<LocalCustomer> prepareCustomerForSale(LocalCustomer customer, TerminalRegistration) override;
    QCoro::Task<LocalCustomer> createCustomer(LocalCustomerDraft, TerminalRegistration) override;
    QCoro::Task<LocalPostedTransaction> post(LocalCheckoutCommand command) override;
    QCoro::Task<std::optional<LocalPostedTransaction>> findRecorded(QString transactionUuid) override;
};

// One recorded question and its parameters, as text the test compares.
struct AskedDialog {
    QString dialog;
    QStringList details;
};

// Answers each question with the next queued answer of its dialog; a dialog without one is
// cancelled. The payment dialog runs the queued script against the live session instead.
class ScriptedDialogs final : public SaleDialogs {
public:
    using PaymentScript = std::function<QCoro::Task<bool>(SalePaymentSession&)>;

    QList<AskedDialog> asked;
    std::deque<std::optional<LocalRfidTag>> rfidAnswers;
    std::deque<std::optional<SaleMeasurementAnswer>> measureAnswers;
    std::deque<std::optional<Decimal>> numberAnswers;
    std::deque<std::optional<QString>> authoriseAnswers;
    std::deque<std::optional<SaleDiscountAnswer>> discountAnswers;
    QStringList discountRefusals;
    std::deque<std::optional<SaleCustomerAnswer>> customerAnswers;
    std::deque<std::optional<ReceiptDutyFreeDetails>> dutyFreeAnswers;
    std::deque<QString> salespersonLogins; // each is looked up; the answer says whether one was found
    std::deque<PaymentScript> paymentScripts;

    QStringList names() const;

    QCoro::Task<std::optional<LocalRfidTag>> chooseRfidTag(QWidget*, QList<LocalRfidTag> tags) override;
    QCoro::Task<std::optional<SaleMeasurementAnswer>> measure(QWidget*, bool manualPricing, Decimal price) override;
    QCoro::Task<std::optional<Decimal>> enterNumber(QWidget*, QString title, QString label,
                                                    QString initialText) override;
    QCoro::Task<std::optional<QString>> authorise(QWidget*, QString prompt) override;
    // Each queued answer goes through the check until one applies; the refusals are kept.
    QCoro::Task<std::optional<SaleDiscountAnswer>> discount(QWidget*, QString title, Decimal oldPrice,
                                                            Decimal currentPercentage, SaleDiscountCheck check) override;
    QCoro::Task<std::optional<SaleCustomerAnswer>> pickCustomer(QWidget*, LocalSalesController&) override;
    QCoro::Task<std::optional<ReceiptDutyFreeDetails>>
    dutyFreeDetails(QWidget*, std::optional<ReceiptDutyFreeDetails> current, bool fromCheckout) override;
    QCoro::Task<bool> salesperson(QWidget*,
                                  std::function<QCoro::Task<std::optional<LocalSalesperson>>(QString)> lookup) override;
    QCoro::Task<bool> collectPayments(QWidget*, SalePaymentSession& session) override;
};

struct ScreenFixture {
    ScreenFixture();
    ~ScreenFixture();

    SessionFixture session;
    ScreenRepository repository;
    ScriptedDialogs dialogs;
    std::unique_ptr<LocalSalesController> controller;
    std::unique_ptr<QWidget> window;
    SalesWorkspace* workspace = nullptr;

    // Starts the controller and shows the workspace in a window of that size.
    void start(QSize size = QSize(1280, 800));
    // Starts the controller alone.
    void startController();

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return window->findChild<T*>(name);
    }
    // Clicks the control and lets its action run to its end.
    void click(const QString& name);
    // Adds a line through the scan field as a scanner would: the code's keys, then Enter.
    void scanByKeys(const QString& code);
};

LocalSaleProduct weighedProduct(qint64 id, const char* basePrice);
ReceiptDutyFreeDetails completeDutyFree();

} // namespace valtora::test
