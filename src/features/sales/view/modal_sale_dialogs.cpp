#include "features/sales/view/modal_sale_dialogs.h"

#include "core/support/logging.h"

namespace valtora {

namespace {

// Until a dialog is present in this build, its question ends the action as a cancel does: nothing
// changes and no sale is posted.
class ModalSaleDialogs final : public SaleDialogs {
public:
    QCoro::Task<std::optional<LocalRfidTag>> chooseRfidTag(QWidget*, QList<LocalRfidTag>) override
    {
        notAvailable("RFID selection");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<SaleMeasurementAnswer>> measure(QWidget*, bool, Decimal) override
    {
        notAvailable("measurement");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<Decimal>> enterNumber(QWidget*, QString, QString, QString) override
    {
        notAvailable("number entry");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> authorise(QWidget*, QString) override
    {
        notAvailable("authorisation");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<SaleDiscountAnswer>> discount(QWidget*, QString, Decimal, Decimal) override
    {
        notAvailable("discount");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<SaleCustomerAnswer>> pickCustomer(QWidget*, LocalSalesController&) override
    {
        notAvailable("customer picker");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<ReceiptDutyFreeDetails>> dutyFreeDetails(QWidget*, std::optional<ReceiptDutyFreeDetails>,
                                                                       bool) override
    {
        notAvailable("duty-free details");
        co_return std::nullopt;
    }
    QCoro::Task<bool> salesperson(QWidget*, std::function<QCoro::Task<std::optional<LocalSalesperson>>(QString)>) override
    {
        notAvailable("salesperson");
        co_return false;
    }
    QCoro::Task<bool> collectPayments(QWidget*, SalePaymentSession&) override
    {
        notAvailable("payment collection");
        co_return false;
    }

private:
    static void notAvailable(const char* dialog)
    {
        qCWarning(logging::localSales) << "The" << dialog << "dialog is not available in this build.";
    }
};

} // namespace

std::unique_ptr<SaleDialogs> makeModalSaleDialogs()
{
    return std::make_unique<ModalSaleDialogs>();
}

} // namespace valtora
