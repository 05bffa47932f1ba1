#include "app/sale_session_holder.h"

#include "core/support/logging.h"
#include "ui/tasks/guarded_action.h"

#include <QCoro/QCoroTask>

namespace valtora {

namespace {

// Closes the controller, then deletes it with this frame.
QCoro::Task<> retire(std::unique_ptr<LocalSalesController> controller)
{
    co_await controller->close();
}

// Starts the controller; when the holder went meanwhile, retires it now that nothing waits in it.
QCoro::Task<> start(std::shared_ptr<SaleSessionHolder::Life> life)
{
    co_await life->controller->initialize();
    life->starting = false;
    if (life->released) co_await retire(std::move(life->controller));
}

} // namespace

SaleSessionHolder::SaleSessionHolder(LocalSalesControllerParts parts)
    : life_(std::make_shared<Life>(Life{std::make_unique<LocalSalesController>(std::move(parts))}))
{
    // The tasks run to their end whatever becomes of the holder; a failure the controller did not
    // turn into its state is logged. There is no screen here to show it on.
    runGuardedAction(this, start(life_), logging::localSales);
}

SaleSessionHolder::~SaleSessionHolder()
{
    life_->released = true;
    if (!life_->starting) runGuardedAction(this, retire(std::move(life_->controller)), logging::localSales);
}

} // namespace valtora
