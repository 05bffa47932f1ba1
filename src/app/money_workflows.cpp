#include "app/money_workflows.h"

#include "app/shared_till_ports.h"

namespace valtora {

MoneyWorkflowsHolder::MoneyWorkflowsHolder(const OperationalResources& resources, SyncEngine& engine,
                                           SharedTillPorts& ports)
    : resources_(resources), engine_(engine), ports_(ports),
      customerRefresh_(makeCustomerRefresh(resources.syncStore, engine))
{
}

MoneyWorkflowsHolder::~MoneyWorkflowsHolder() = default;

} // namespace valtora
