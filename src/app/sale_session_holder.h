#pragma once

// What the dashboard keeps of the sale screen: the sale controller of the signed-in session.

#include "features/sales/application/local_sales_controller.h"

#include <QObject>

#include <memory>

namespace valtora {

// Makes the controller and starts it at once. The session may end (sign-out) while the start still
// waits for the repository, the ERP's status or the draft store, and the controller must not be
// deleted under a waiting step: when the holder goes, the controller is closed (its queued draft
// saves end first) once its start has finished, and deleted only after that.
class SaleSessionHolder final : public QObject {
public:
    explicit SaleSessionHolder(LocalSalesControllerParts parts);
    ~SaleSessionHolder() override;

    LocalSalesController& controller() const { return *life_->controller; }

    // The controller's life beyond its holder; shared with the task that starts it.
    struct Life {
        std::unique_ptr<LocalSalesController> controller;
        bool starting = true;
        bool released = false;
    };

private:
    std::shared_ptr<Life> life_;
};

} // namespace valtora
