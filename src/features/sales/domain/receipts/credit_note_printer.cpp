/*
 * Completes a credit-note print request at once, without printing anything.
 */
#include "features/sales/domain/receipts/credit_note_printer.h"

namespace valtora {

QCoro::Task<void> NoopCreditNotePrinter::printCreditNote(CreditNotePrintDocument /*document*/)
{
    co_return;
}

} // namespace valtora
