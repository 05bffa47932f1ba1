#pragma once

#include "ibt/ibt_state.h"
#include "laybys/laybys_state.h"
#include "operations/erp_sim_reports.h"
#include "operations/erp_sim_rfid_rehab.h"
#include "payments/erp_sim_debtor_payments.h"
#include "reprints/erp_sim_reprints.h"
#include "sales/sales_state.h"
#include "shift/shift_state.h"
#include "store/erp_sim_store.h"
#include "sync/sync_state.h"
#include "transactions/returns_state.h"

#include <QDateTime>
#include <QtGlobal>

#include <functional>

namespace valtora::erpsim {

class ErpSimulator;

// What the ERP keeps behind its endpoints: the one store, and one object for each area, in a
// folder named as the terminal's feature is. Every area reads and writes the store under its one
// lock; the areas are built in the order in which they lean on one another: synchronisation,
// returns and reports on the store, transfers, sales, shifts and the rehabilitation of tags on the
// synchronised devices, reprints on the shifts. The one supervisor check of every POS function
// asks returns and transfers.
class ErpSimAreas {
public:
    // Builds the areas on the simulator's clock and adds their endpoints to the simulator.
    ErpSimAreas(ErpSimulator& simulator, std::function<QDateTime()> now);
    Q_DISABLE_COPY_MOVE(ErpSimAreas)

    ErpSimStore& store() { return store_; }
    ErpSimSync& sync() { return sync_; }
    ErpSimIbt& ibt() { return ibt_; }
    ErpSimSales& sales() { return sales_; }
    ErpSimShifts& shifts() { return shifts_; }
    ErpSimReturns& returns() { return returns_; }
    ErpSimReprints& reprints() { return reprints_; }
    ErpSimReports& reports() { return reports_; }
    ErpSimRfidRehab& rfidRehab() { return rfidRehab_; }
    ErpSimLaybys& laybys() { return laybys_; }
    ErpSimDebtorPayments& debtorPayments() { return debtorPayments_; }

private:
    void addSupervisorCheck(ErpSimulator& simulator);

    ErpSimStore store_;
    ErpSimSync sync_;
    ErpSimIbt ibt_;
    ErpSimSales sales_;
    ErpSimShifts shifts_;
    ErpSimReturns returns_;
    ErpSimReprints reprints_;
    ErpSimReports reports_;
    ErpSimRfidRehab rfidRehab_;
    ErpSimLaybys laybys_;
    ErpSimDebtorPayments debtorPayments_;
};

} // namespace valtora::erpsim
