#pragma once

// What the lay-by page's scripts share: Khumalo's lay-by found and chosen through its widgets, and
// the page's word and state for a failed check.

#include "till_after_kill.h"

#include "app/gate/provisioned_terminal.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/transactions/application/layby_payments_controller.h"
#include "features/transactions/view/layby_payments_page.h"
#include "ui/widgets/data_table.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

namespace valtora::test::afterkill {

inline const QString khumaloLayby = QStringLiteral("LBRB000301");

// What the page says and holds.
inline QString laybyPageWord(const LaybyPaymentsPageState& state)
{
    const QString word = state.failure  ? LaybyPaymentsPage::messageText(*state.failure)
                         : state.notice ? LaybyPaymentsPage::messageText(*state.notice)
                                        : QStringLiteral("no word on the page");
    return word + QStringLiteral(" busy %1 pending payment %2 pending refund %3 unsettled %4 held %5")
                      .arg(state.busy)
                      .arg(state.pendingPaymentCommand != nullptr)
                      .arg(state.pendingRefundCommand != nullptr)
                      .arg(state.unsettled.size())
                      .arg(state.heldEvidence.size());
}

// Once the page is online with its pay types: "Khumalo" searched, and the one lay-by found chosen
// from the keyboard, as the results list takes the focus.
inline void selectKhumalo(LaybyPaymentsPage& page)
{
    const LaybyPaymentsPageState& state = page.controller().state();
    QTRY_VERIFY_WITH_TIMEOUT(state.onlineState == ExternalSyncState::online && !state.busy && !state.payTypes.isEmpty(),
                             erpTimeoutMs);
    QVERIFY(typeInto(page, QStringLiteral("layby_search_field"), QStringLiteral("Khumalo")));
    QTest::keyClick(page.findChild<QLineEdit*>(QStringLiteral("layby_search_field")), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(state.results.size() == 1 && !state.busy, erpTimeoutMs);
    QCOMPARE(state.results.first().invoiceNo, khumaloLayby);
    auto* results = page.findChild<DataTable*>(QStringLiteral("layby_results"));
    QVERIFY(results);
    QTRY_COMPARE(QApplication::focusWidget(), results->table());
    QTest::keyClick(results->table(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(state.selected && !state.busy, erpTimeoutMs);
    QCOMPARE(state.selected->invoiceNo, khumaloLayby);
}

} // namespace valtora::test::afterkill
