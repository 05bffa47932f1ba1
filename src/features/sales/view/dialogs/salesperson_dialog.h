#pragma once

#include "features/sales/domain/local_salesperson.h"
#include "ui/dialogs/sale_dialog.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace valtora {

class CompanyProgressIndicator;
class MessagePanel;

// Asks for the salesperson of the sale by login name before checkout. The lookup is the sale
// controller's (it also sets or clears the sale's salesperson). Continue, once someone was found,
// closes it accepted ("true to go on"); Cancel closes it rejected.
class SalespersonDialog : public SaleDialog {
    Q_OBJECT

public:
    // Login name in, the salesperson or none out. Kept and called later: a lambda coroutine takes
    // its state as parameters.
    using Lookup = std::function<QCoro::Task<std::optional<LocalSalesperson>>(QString loginName)>;

    explicit SalespersonDialog(Lookup lookup, QWidget* parent = nullptr);
    ~SalespersonDialog() override;

    const std::optional<LocalSalesperson>& found() const { return found_; }
    bool lookupDone() const { return lookupDone_; }
    bool isLookingUp() const { return running_; }

    QCoro::Task<> lookup();

private:
    void render();

    Lookup lookup_;
    std::optional<LocalSalesperson> found_;
    QString lookedUp_; // the trimmed name of the last lookup
    bool lookupDone_ = false;
    bool running_ = false;

    QLineEdit* login_;
    MessagePanel* notice_;
    QPushButton* find_;
    CompanyProgressIndicator* findProgress_;
    QPushButton* continue_;
};

} // namespace valtora
