#pragma once

// Sale drafts for the draft codec, store and session tests: one that fills every member, and the
// pieces it is made of.

#include "features/sales/domain/local_sales_draft.h"
#include "support/decimal.h"

namespace valtora::test {

LocalSaleProduct sampleProduct(qint64 id = 7);
LocalPayType cashPayType();
LocalPayType cardPayType();
LocalPayType creditNotePayType();
CardPaymentEvidence sampleEvidence();
LocalCustomer sampleCustomer();

// Every member present: a weighted line with a tag and bill of entry, a plain line, a terminal
// card tender with evidence, a credit-note tender with its confirmed note, customer, salesperson,
// duty-free and tax details.
LocalSalesDraft fullDraft();

} // namespace valtora::test
