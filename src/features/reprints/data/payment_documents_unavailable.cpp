// The payment documents are not rendered yet: every call fails as a print failure, never as success.

#include "features/reprints/data/debtor_payment_receipt_pdf_builder.h"
#include "features/reprints/data/payment_reprint_pdf_builder.h"

namespace valtora {

DebtorPaymentReceiptDocument DebtorPaymentReceiptPdfBuilder::buildDocument(const ReprintJob&, const ReprintLabels&)
{
    failReprint(ReprintFailure::printing);
}

QCoro::Task<ReprintPdf> DebtorPaymentReceiptPdfBuilder::build(ReprintJob, ReprintLabels)
{
    failReprint(ReprintFailure::printing);
    co_return ReprintPdf{};
}

QCoro::Task<ReprintPdf> PaymentReprintPdfBuilder::build(ReprintJob, ReprintLabels)
{
    failReprint(ReprintFailure::printing);
    co_return ReprintPdf{};
}

} // namespace valtora
