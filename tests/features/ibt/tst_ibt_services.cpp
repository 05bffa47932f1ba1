// The wiring's transfer holder: the dashboard's transfer section opens the transfer screen over the
// online repository, the transfer copies and the send workflow the holder makes once.

#include "ibt_wire.h"

#include "app/ibt_services.h"
#include "erp-sim/erp_sim_routes.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/dashboard/view/dashboard_page_area.h"
#include "features/ibt/application/local_ibt_workflow.h"
#include "features/ibt/data/http_online_ibt_repository.h"
#include "features/ibt/data/native_pdf_ibt_slip_printer.h"
#include "features/ibt/view/local_ibt_page.h"

#include <QtTest>

// Waits on the ERP stand-in over TLS keep a generous bound: they run under sanitizers on a loaded machine.
#define QTRY_LONG(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 30000)

using namespace valtora;
using namespace valtora::test;

class TestIbtServices : public QObject {
    Q_OBJECT

private slots:
    void theTransferSectionOpensTheTransferScreen()
    {
        IbtWire wire;
        OperationalResources resources;
        // Borrowed: the fixture keeps the database for the whole test.
        resources.operationalDatabase =
            std::shared_ptr<OperationalDatabase>(&wire.db.database(), [](OperationalDatabase*) {});
        resources.erpApiClient = std::make_shared<ErpApiClient>(wire.erpClient());
        IbtServicesHolder holder(resources);

        QVERIFY(dynamic_cast<HttpOnlineIbtRepository*>(&holder.repository()));
        QVERIFY(dynamic_cast<NativePdfIbtSlipPrinter*>(&holder.slipPrinter()));
        QCOMPARE(&holder.workflow(), &holder.workflow());

        LocalAccessState access;
        access.stage = LocalAccessStage::dashboard;
        access.terminal = TerminalDatabase::registration();
        access.employee = ibtEmployee();
        access.shift = ibtShift();
        DashboardServices services;
        services.pages[DashboardSection::ibt] = holder.pageFactory();
        DashboardPage dashboard(access, std::move(services));
        dashboard.resize(1280, 900);
        dashboard.show();
        dashboard.select(DashboardSection::ibt);

        QTRY_LONG(qobject_cast<LocalIbtPage*>(dashboard.pageArea()->currentPage()));
        QCOMPARE(dashboard.pageArea()->currentPage()->objectName(), QStringLiteral("local_ibt"));
        // The screen asks the ERP stand-in for the branch's history through the holder's repository.
        QTRY_LONG(wire.count(erpsim::Method::Get, erpsim::routes::ibtHistory) >= 1);
    }
};

QTEST_MAIN(TestIbtServices)
#include "tst_ibt_services.moc"
