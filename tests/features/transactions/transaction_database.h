#pragma once

// An operational database for the local transaction repository tests: the sales tests' seeded
// terminal (branch 10 coded JHB, terminal 2 with row id 20, currency 7) with an open shift, a
// refund-ready original invoice INVJHB2Z000041 of two lines and the stock of its products, and the
// commands and posted snapshots the tests vary.

#include "features/transactions/domain/return_types.h"

#include <nlohmann/json.hpp>

namespace valtora::test::returns {

inline constexpr qint64 shiftId = 31;
inline constexpr const char* shiftNo = "SHIFT-JHB-2-0007";
inline constexpr const char* originalInvoiceNo = "INVJHB2Z000041";
inline constexpr const char* uuid = "3f2c1a9e-6b0d-4c8e-9a7f-5e4d3c2b1a00";
inline constexpr qint64 firstProductId = 501;
inline constexpr qint64 secondProductId = 502;

// SQL that seeds the shift, the original invoice's two lines (J1: 2 of product 501 at 50.00 each;
// J2: 1 of product 502 at 50.00), the stock of both products at branch 10 and the pay types.
const char* seedSql();

ReturnInvoice originalInvoice();
// A refund of both lines (total 150.00) by cash; not yet numbered.
ReturnCommand refundCommand();
ReturnCommand creditNoteCommand();
// The ERP's posted snapshot of the refund numbered `number`.
nlohmann::ordered_json refundSnapshot(const QString& number);
nlohmann::ordered_json creditNoteSnapshot(const QString& number);
ReturnResult postedResult(const QString& number, nlohmann::ordered_json snapshot);

} // namespace valtora::test::returns
