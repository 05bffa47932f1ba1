#pragma once

#include "endpoints/ibt_state.h"
#include "endpoints/returns_state.h"
#include "endpoints/sales_state.h"
#include "endpoints/shift_state.h"
#include "endpoints/sync_state.h"
#include "erp_sim_reports.h"
#include "erp_sim_reprints.h"
#include "erp_sim_rfid_rehab.h"

#include <QDateTime>
#include <QtGlobal>

#include <functional>

namespace valtora::erpsim {

class ErpSimulator;

// What the ERP keeps behind its endpoints, one object for each area. They are built in the order in
// which they lean on one another: transfers, sales, shifts and the rehabilitation of tags on the
// synchronised devices, reprints on the shifts; the one supervisor check of every POS function asks
// returns and transfers.
class ErpSimAreas {
public:
    // Builds the areas on the simulator's clock and adds their endpoints to the simulator.
    ErpSimAreas(ErpSimulator& simulator, std::function<QDateTime()> now);
    Q_DISABLE_COPY_MOVE(ErpSimAreas)

    ErpSimSync& sync() { return sync_; }
    ErpSimIbt& ibt() { return ibt_; }
    ErpSimSales& sales() { return sales_; }
    ErpSimShifts& shifts() { return shifts_; }
    ErpSimReturns& returns() { return returns_; }
    ErpSimReprints& reprints() { return reprints_; }
    ErpSimReports& reports() { return reports_; }
    ErpSimRfidRehab& rfidRehab() { return rfidRehab_; }

private:
    void addSupervisorCheck(ErpSimulator& simulator);

    ErpSimSync sync_;
    ErpSimIbt ibt_;
    ErpSimSales sales_;
    ErpSimShifts shifts_;
    ErpSimReturns returns_;
    ErpSimReprints reprints_;
    ErpSimReports reports_;
    ErpSimRfidRehab rfidRehab_;
};

} // namespace valtora::erpsim
