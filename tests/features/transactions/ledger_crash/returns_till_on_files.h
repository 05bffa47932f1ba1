#pragma once

// The returns section of a till over its files, as a start of the till makes it: the operational
// database, the encrypted recovery database with the money journal, the normal return workflow
// against the ERP, the card terminal client and the returns controller over them. The kill test's
// child runs one until it is killed; the parent starts one over the same files after each kill and
// settles what the child left open.

#include "till_files.h"

#include "features/transactions/application/normal_return_workflow.h"
#include "features/transactions/application/returns_controller.h"
#include "features/transactions/data/http_online_return_gateway.h"

namespace valtora::test::ledgercrash {

// The original invoice of the return of `index` ("INVJHB8Z0000007"), of its own.
inline constexpr InvoiceSeries returnOriginals{"INVJHB8Z", 800000, 900000};
// Odd returns are refunded on card; of the even ones, every other is given as a credit note, the
// rest refunded in cash.
inline bool onCard(qint64 index)
{
    return index % 2 == 1;
}
inline bool onCreditNote(qint64 index)
{
    return index % 4 == 2;
}

struct ReturnsTillOnFiles : TillFiles {
    ReturnsTillOnFiles(const QString& operational, const QString& recoveryFile, std::shared_ptr<HttpClient> client,
                       quint16 terminalPort, std::chrono::milliseconds terminalWait)
        : TillFiles(operational, recoveryFile, terminalPort, terminalWait), gateway(std::move(client)),
          workflow(repository, gateway, sync)
    {
    }

    // A controller started over the till, as the returns page makes it.
    ReturnsController& start(ReprintSlipPrinter& slipPrinter)
    {
        const ReturnCommand till = sample();
        controller = std::make_unique<ReturnsController>(
            ReturnsControllerParts{{workflow, journal, *sales, *sales, receiptPrinter, till.terminal, till.employee,
                                    till.shift, newUuid, clock},
                                   creditNotePrinter,
                                   runner,
                                   slipPrinter});
        await(controller->initialize());
        return *controller;
    }

    HttpOnlineReturnGateway gateway;
    NormalReturnWorkflow workflow;
    NoCreditNotePrinter creditNotePrinter;
    std::unique_ptr<ReturnsController> controller;
};

} // namespace valtora::test::ledgercrash
