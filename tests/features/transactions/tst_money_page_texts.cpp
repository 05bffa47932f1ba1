// Every text of the lay-by and debtor payments screens, failures and notices, in English and in
// Spanish, from the values their controllers publish: the ERP's own words stay as the ERP sent
// them, and a refusal of the terminal's own checks is worded in the screen's language.

#include "features/transactions/view/debtor_payments_page.h"
#include "features/transactions/view/layby_payments_page.h"
#include "l10n/app_localizations.h"

#include <QtTest>

using namespace valtora;

// The test tables hold whole message objects: addColumn files a column under the type's QMetaType
// entry, and QFETCH takes the value out again under the same type. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace below, and it takes
// the qualified type name. A type registered this way must stay default constructible, copyable
// and destructible, or the tables no longer compile.
Q_DECLARE_METATYPE(valtora::LaybyPageMessage)
Q_DECLARE_METATYPE(valtora::DebtorPaymentsMessage)

namespace {

// Gives the tests one shared set of English texts. Callers inside the test functions have to write
// ::english(), because QFETCH declares a local QString of the same name there.
const AppLocalizations& english()
{
    // The function-local static runs the lookup once, on the first call from a test function, and
    // keeps its result until the program ends, so the returned reference stays valid from one
    // table row to the next.
    static const auto localizations = lookupAppLocalizations(QLocale(QLocale::English));
    return *localizations;
}

// Spanish counterpart of english(), with the same lifetime and the same need for the leading :: at
// the call.
const AppLocalizations& spanish()
{
    // The locale is built from the language alone. The system locale plays no part, so the
    // expected Spanish is the same on a machine set to another language.
    static const auto localizations = lookupAppLocalizations(QLocale(QLocale::Spanish));
    return *localizations;
}

} // namespace

// Checks the wording of two payment screens by table. For each screen a _data slot fills rows of a
// message, its English text and its Spanish text, and the slot of the same name without the suffix
// then runs once per row and compares what the page's messageText returns for both languages. The
// messages are built by hand, so no controller, ERP or card terminal takes part. Nothing here
// walks through the enums: a new kind or refusal is checked after someone adds a row for it. Qt
// finds the slots through moc, so they must stay private slots and keep their paired names.
class TestMoneyPageTexts : public QObject {
    Q_OBJECT

private slots:
    // Fills the table for laybyMessages(). Qt Test calls it before that slot because of the shared
    // name plus _data; if one of the two is renamed alone, the pairing is lost. The rows come in
    // two groups: first the message kinds, then the reasons behind Kind::rejected, which share one
    // opening sentence. The comparison is exact, so punctuation, accents and the space at the end
    // of a split literal all count.
    void laybyMessages_data()
    {
        // The column names are the names QFETCH asks for in laybyMessages(), and each row has to
        // stream its values in this order and with these types: message, English, Spanish. Qt Test
        // stops the run on a type that does not fit, but two swapped QString values would pass
        // unnoticed until the comparison fails.
        QTest::addColumn<LaybyPageMessage>("message");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");
        using Kind = LaybyPageMessage::Kind;

        // This text offers no retry: it sends the cashier to the payment history and says that
        // further changes to the lay-by are blocked. The debtor message of the same name does tell
        // the user to submit again, so the two must not be made alike.
        QTest::newRow("outcomeUnknown")
            << LaybyPageMessage{Kind::outcomeUnknown}
            << QStringLiteral(
                   "ERP did not confirm the outcome. Check the ERP payment history with a supervisor before taking "
                   "another payment. Further changes to this lay-by are blocked to prevent duplicate charges.")
            << QStringLiteral(
                   "ERP no confirmó el resultado. Revise el historial de pagos de ERP con un supervisor antes de "
                   "recibir otro pago. Esta venta a plazo queda bloqueada para evitar cobros duplicados.");
        // The second value is the reason in ERP's own words. It goes behind the colon unchanged in
        // both languages, so the Spanish text ends in the English sentence "Balance changed at
        // head office." That is intended, as the screen does not translate what ERP sent. The full
        // stop comes from the reason itself; a template that added its own would give two and fail
        // here.
        QTest::newRow("rejected, ERP words")
            << LaybyPageMessage{Kind::rejected, QStringLiteral("Balance changed at head office.")}
            << QStringLiteral("ERP could not complete the lay-by operation: Balance changed at head office.")
            << QStringLiteral("ERP no pudo completar la operación a plazo: Balance changed at head office.");
        // The debtor screen has a kind of this name too, with another sentence. This one names
        // payments, refunds and expiry as the operations that need the connection.
        QTest::newRow("requiresOnline")
            << LaybyPageMessage{Kind::requiresOnline}
            << QStringLiteral("Lay-by payments, refunds and expiry require an online ERP connection.")
            << QStringLiteral("Los pagos a plazo, reembolsos y la expiración requieren conexión al ERP.");
        // A refusal by the card terminal before the lay-by was refunded. The second sentence says
        // so outright, which sets it apart from refundSavedPrintFailed, where the refund stands.
        QTest::newRow("cardTerminal")
            << LaybyPageMessage{Kind::cardTerminal}
            << QStringLiteral("The card terminal did not approve the refund. The lay-by was not refunded.")
            << QStringLiteral("El terminal de tarjeta no aprobó el reembolso. No se reembolsó la venta a plazo.");
        QTest::newRow("invalidLayby") << LaybyPageMessage{Kind::invalidLayby}
                                      << QStringLiteral(
                                             "The requested transaction was not found or is no longer eligible.")
                                      << QStringLiteral("La transacción no existe o ya no es elegible.");
        // The fallback wording, which names no cause. It differs from Kind::rejected in having no
        // colon and no reason, so a failure without known words does not end in an empty clause.
        QTest::newRow("generic")
            << LaybyPageMessage{Kind::generic}
            << QStringLiteral("The ERP lay-by operation could not be completed. Check the connection and try again.")
            << QStringLiteral(
                   "No se pudo completar la operación a plazo en ERP. Revise la conexión e inténtelo otra vez.");
        // Both screens use this wording for an empty code, so the debtor table expects the same
        // two sentences. A change to one of them fails in two tables if the text is shared, and
        // has to be made in both.
        QTest::newRow("emptyCode") << LaybyPageMessage{Kind::emptyCode}
                                   << QStringLiteral("Enter a valid supervisor authorisation code.")
                                   << QStringLiteral("Ingrese un código válido de autorización.");
        // Word for word the text that the debtor table expects for its invalidPayment. The lay-by
        // refusal named invalidPayment further down is a different message with a different text.
        QTest::newRow("amountsNoLongerValid")
            << LaybyPageMessage{Kind::amountsNoLongerValid}
            << QStringLiteral(
                   "The selected invoices or payment amounts are no longer valid. Refresh the invoices before "
                   "capturing a new payment.")
            << QStringLiteral(
                   "Las facturas seleccionadas o los importes ya no son válidos. Actualice las facturas antes de "
                   "capturar otro pago.");
        // This kind stands alone and tells the user to refresh. LaybyRefusal has a
        // refundableChanged as well, tested in the second group, which appears as a reason behind
        // the "could not complete" opening. The row names differ by the word "refusal", so a
        // failure report shows which of the two broke.
        QTest::newRow("refundableChanged")
            << LaybyPageMessage{Kind::refundableChanged}
            << QStringLiteral("The refundable amount has changed. Refresh the lay-by before starting the refund again.")
            << QStringLiteral(
                   "El importe reembolsable cambió. Actualice la venta a plazo antes de iniciar el reembolso de "
                   "nuevo.");
        // The money is already booked when this appears; what failed is reading the lay-by again.
        // The warning against another payment is therefore the part that must survive a rewording,
        // since the balance on the screen may still be the old one.
        QTest::newRow("paymentSavedReloadFailed")
            << LaybyPageMessage{Kind::paymentSavedReloadFailed}
            << QStringLiteral(
                   "The payment was saved in ERP, but the updated balance or history could not be loaded. Search "
                   "for the lay-by again before taking another payment.")
            << QStringLiteral(
                   "El pago se guardó en ERP, pero no se pudo cargar el saldo o historial actualizado. Busque la "
                   "venta a plazo antes de recibir otro pago.");
        // As above the payment is saved, but here the lay-by does not need to be searched for
        // again: the documents are printed once more and nothing is submitted.
        QTest::newRow("paymentSavedPrintFailed")
            << LaybyPageMessage{Kind::paymentSavedPrintFailed}
            << QStringLiteral(
                   "The payment was saved in ERP, but printing failed. Print the lay-by documents again without "
                   "submitting another payment.")
            << QStringLiteral(
                   "El pago se guardó en ERP, pero falló la impresión. Imprima los documentos a plazo sin enviar "
                   "otro pago.");
        // The same case for a refund. The text has to say that the refund stands, because a
        // missing slip could otherwise be taken for a refund that did not happen and be paid out
        // twice.
        QTest::newRow("refundSavedPrintFailed")
            << LaybyPageMessage{Kind::refundSavedPrintFailed}
            << QStringLiteral(
                   "The lay-by was refunded in ERP, but its refund slip could not be printed. The refund stands; "
                   "do not refund the customer again.")
            << QStringLiteral(
                   "La venta a plazo se reembolsó en ERP, pero no se pudo imprimir el comprobante del reembolso. "
                   "El reembolso es válido; no vuelva a reembolsar al cliente.");
        // Here the second value is the payment number, placed in the middle of the sentence:
        // LP-000123 gives "Payment LP-000123 was saved in ERP." What the second value means thus
        // depends on the kind: a reason for rejected, a number here, an amount for refunded.
        QTest::newRow("paymentSaved") << LaybyPageMessage{Kind::paymentSaved, QStringLiteral("LP-000123")}
                                      << QStringLiteral("Payment LP-000123 was saved in ERP.")
                                      << QStringLiteral("El pago LP-000123 se guardó en ERP.");
        QTest::newRow("laybyUpdated") << LaybyPageMessage{Kind::laybyUpdated}
                                      << QStringLiteral("The lay-by was updated successfully.")
                                      << QStringLiteral("La venta a plazo se actualizó correctamente.");
        // The change is booked in ERP and the local copy lags behind. The next row expects the
        // same two sentences with the refunded amount set between them.
        QTest::newRow("savedNotRefreshed")
            << LaybyPageMessage{Kind::savedNotRefreshed}
            << QStringLiteral("The lay-by change was saved in ERP. Local synchronisation still needs to finish.")
            << QStringLiteral("El cambio a plazo se guardó en ERP. La sincronización local aún debe terminar.");
        // The amount arrives as finished text, currency sign and decimals included, and is not
        // formatted again for the language: "R 150.00" keeps its decimal point in Spanish. It
        // stands between the two sentences of savedNotRefreshed, so the order "saved, refunded,
        // still to synchronise" is part of what is checked.
        QTest::newRow("refundedNotRefreshed")
            << LaybyPageMessage{Kind::refundedNotRefreshed, QStringLiteral("R 150.00")}
            << QStringLiteral(
                   "The lay-by change was saved in ERP. Refunded: R 150.00. Local synchronisation still needs to "
                   "finish.")
            << QStringLiteral(
                   "El cambio a plazo se guardó en ERP. Importe reembolsado: R 150.00. La sincronización local aún "
                   "debe terminar.");
        // With an amount, a second sentence follows the notice. The full stop after R 150.00
        // belongs to the template, not to the value.
        QTest::newRow("refunded with its amount")
            << LaybyPageMessage{Kind::refunded, QStringLiteral("R 150.00")}
            << QStringLiteral("The lay-by was refunded and voided. Refunded: R 150.00.")
            << QStringLiteral("La venta a plazo fue reembolsada y anulada. Importe reembolsado: R 150.00.");
        // The same kind with no second value. The whole "Refunded:" sentence has to go, not just
        // the figure; a template filled with an empty amount would leave "Refunded: ." and fail
        // this row.
        QTest::newRow("refunded without an amount")
            << LaybyPageMessage{Kind::refunded} << QStringLiteral("The lay-by was refunded and voided.")
            << QStringLiteral("La venta a plazo fue reembolsada y anulada.");
        QTest::newRow("expired") << LaybyPageMessage{Kind::expired}
                                 << QStringLiteral("The lay-by was expired and voided.")
                                 << QStringLiteral("La venta a plazo fue expirada y anulada.");
        // The code is refused for this one task, releasing card approvals. The debtor table has a
        // kind of the same name that speaks of releasing a debtor payment.
        QTest::newRow("releaseCodeRefused")
            << LaybyPageMessage{Kind::releaseCodeRefused}
            << QStringLiteral("The supervisor code does not allow releasing lay-by card approvals.")
            << QStringLiteral(
                   "El código de supervisor no permite liberar las aprobaciones de tarjeta de ventas a plazo.");
        // The English text is the same as for the debtor kind of this name, but the Spanish is
        // not: "reembolso del cobro con tarjeta" here, "reembolso del cargo" there. Copying one
        // row over the other breaks a test.
        QTest::newRow("chargeRefundRefused")
            << LaybyPageMessage{Kind::chargeRefundRefused}
            << QStringLiteral("The card terminal did not approve the refund of the card charge. Nothing was released.")
            << QStringLiteral(
                   "El terminal de tarjeta no aprobó el reembolso del cobro con tarjeta. No se liberó nada.");
        QTest::newRow("released") << LaybyPageMessage{Kind::released}
                                  << QStringLiteral("The card approvals were released.")
                                  << QStringLiteral("Las aprobaciones de tarjeta se liberaron.");
        // Reports a refund that did go through on the card terminal, for a charge which the
        // recorded payment leaves out. It differs from released above, which mentions no money
        // going back.
        QTest::newRow("chargeGivenBack")
            << LaybyPageMessage{Kind::chargeGivenBack}
            << QStringLiteral("A card charge that the recorded lay-by payment does not carry was refunded on the card "
                              "terminal.")
            << QStringLiteral(
                   "Se reembolsó en el terminal de tarjeta un cargo con tarjeta que el pago de venta a plazo "
                   "registrado no incluye.");
        // First of the messages shown after the lay-by was read back to settle a lost answer. ERP
        // has the operation here, so the text asks for nothing more to be sent.
        QTest::newRow("recoveredBooked")
            << LaybyPageMessage{Kind::recoveredBooked}
            << QStringLiteral("ERP holds the lay-by operation whose answer was lost: it was read back from the lay-by. "
                              "Nothing has to be sent again.")
            << QStringLiteral(
                   "El ERP tiene la operación de la venta a plazo cuya respuesta se perdió: se comprobó en la "
                   "venta a plazo. No hay que enviar nada otra vez.");
        // The opposite finding: ERP does not have the operation. The submission is to be repeated,
        // but the money has already changed hands, so the text separates sending again from taking
        // or handing over cash again.
        QTest::newRow("recoveredNotBooked")
            << LaybyPageMessage{Kind::recoveredNotBooked}
            << QStringLiteral("ERP does not hold the lay-by operation whose answer was lost: it was read back from the "
                              "lay-by. Retry the submission; do not take or hand over the money again.")
            << QStringLiteral("El ERP no tiene la operación de la venta a plazo cuya respuesta se perdió: se comprobó "
                              "en la venta a plazo. Reintente el envío; no vuelva a cobrar ni a entregar el dinero.");
        // The lost answer belonged to a refund or an expiry, and the lay-by is still active.
        // Unlike recoveredNotBooked it asks for no retry, because nothing was paid out.
        QTest::newRow("refundNotBooked")
            << LaybyPageMessage{Kind::refundNotBooked}
            << QStringLiteral("ERP does not hold the lay-by refund or expiry whose answer was lost: it was read back "
                              "from the lay-by, which is still active. Nothing was refunded.")
            << QStringLiteral(
                   "El ERP no tiene el reembolso o el vencimiento de la venta a plazo cuya respuesta se perdió: se "
                   "comprobó en la venta a plazo, que sigue activa. No se reembolsó nada.");
        // As refundNotBooked, but the card refund had already been approved, so "Nothing was
        // refunded" would be false. The text sends the supervisor to an action by name, "Release
        // card approval" in English and "Liberar aprobación de tarjeta" in Spanish, and both names
        // are fixed parts of the sentences.
        QTest::newRow("refundNotBookedHeld")
            << LaybyPageMessage{Kind::refundNotBookedHeld}
            << QStringLiteral("ERP does not hold the lay-by refund whose answer was lost: it was read back from the "
                              "lay-by. Its card refund was approved: a supervisor records it as paid out with Release "
                              "card approval.")
            << QStringLiteral(
                   "El ERP no tiene el reembolso de la venta a plazo cuya respuesta se perdió: se comprobó en la "
                   "venta a plazo. Su reembolso con tarjeta se aprobó: un supervisor lo registra como pagado con "
                   "Liberar aprobación de tarjeta.");
        // ERP did answer this time, with a refusal, so nothing is in doubt. The user may send the
        // same payment again or cancel it and return the money.
        QTest::newRow("recoveredRefused")
            << LaybyPageMessage{Kind::recoveredRefused}
            << QStringLiteral(
                   "ERP refused a lay-by payment before the terminal restarted. Retry the submission with the same "
                   "payment, or cancel it and hand the money back.")
            << QStringLiteral(
                   "El ERP rechazó un pago de venta a plazo antes de que la terminal se reiniciara. Reintente el "
                   "envío con el mismo pago, o cancélelo y devuelva el dinero.");

        // From here on the message carries an empty second value and a LaybyRefusal as its third.
        // The opening is the one used for ERP's own words, but the reason is chosen by the refusal
        // and so exists in both languages: shiftRequired gives "An open terminal shift is
        // required." and "Se requiere un turno abierto de este terminal." Compare the row
        // "rejected, ERP words", whose reason stays English in Spanish.
        QTest::newRow("refusal shiftRequired")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::shiftRequired)
            << QStringLiteral("ERP could not complete the lay-by operation: An open terminal shift is required.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: Se requiere un turno abierto de este terminal.");
        // The English reasons write "layby" while the shared opening writes "lay-by". Both
        // spellings occur in this one sentence and the exact comparison holds them, so a tidy-up
        // of the texts has to change these rows as well.
        QTest::newRow("refusal invalidPayment")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::invalidPayment)
            << QStringLiteral("ERP could not complete the lay-by operation: Invalid layby payment.")
            << QStringLiteral("ERP no pudo completar la operación a plazo: El pago de la venta a plazo no es válido.");
        // A refused card payment. The refused card refund has a refusal of its own further down,
        // and Kind::cardTerminal covers a refund with a complete sentence instead of a reason.
        QTest::newRow("refusal cardPaymentNotApproved")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::cardPaymentNotApproved)
            << QStringLiteral("ERP could not complete the lay-by operation: The card payment was not approved.")
            << QStringLiteral("ERP no pudo completar la operación a plazo: El pago con tarjeta no fue aprobado.");
        // The length is written out as a word in both languages. The message carries no number, so
        // a different required length means new texts and a new row, not another argument.
        QTest::newRow("refusal manualCardReference")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::manualCardReference)
            << QStringLiteral(
                   "ERP could not complete the lay-by operation: Manual card reference must have four characters.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: La referencia manual de la tarjeta debe tener "
                   "cuatro caracteres.");
        QTest::newRow("refusal refundType")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::refundType)
            << QStringLiteral("ERP could not complete the lay-by operation: Select a valid cash or card refund.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: Seleccione un reembolso válido en efectivo o con "
                   "tarjeta.");
        // No code was given. The next refusal is for an authoriser whose identity is missing, a
        // separate reason with a separate text.
        QTest::newRow("refusal authoriserCodeRequired")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::authoriserCodeRequired)
            << QStringLiteral("ERP could not complete the lay-by operation: An authoriser code is required.")
            << QStringLiteral("ERP no pudo completar la operación a plazo: Se requiere un código de autorización.");
        QTest::newRow("refusal authoriserUnnamed")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::authoriserUnnamed)
            << QStringLiteral("ERP could not complete the lay-by operation: Authoriser identity is missing.")
            << QStringLiteral("ERP no pudo completar la operación a plazo: Falta la identidad de quien autoriza.");
        QTest::newRow("refusal invalidInvoiceId")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::invalidInvoiceId)
            << QStringLiteral("ERP could not complete the lay-by operation: Invalid ERP invoice ID.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: El identificador de factura del ERP no es válido.");
        // This reason blames the answer, not the input: ERP sent back another lay-by than the one
        // asked for. It is worded by the terminal, although the opening names ERP.
        QTest::newRow("refusal differentLayby")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::differentLayby)
            << QStringLiteral("ERP could not complete the lay-by operation: The ERP returned a different layby.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: El ERP devolvió una venta a plazo distinta.");
        // Concerns how a payment is split and not its size, which exceedsBalance covers next. The
        // two are kept apart so that the user knows whether to change the tender or the amount.
        QTest::newRow("refusal oneTender")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::oneTender)
            << QStringLiteral("ERP could not complete the lay-by operation: Use one tender per layby payment.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: Use un solo medio de pago por cada pago de la "
                   "venta a plazo.");
        QTest::newRow("refusal exceedsBalance")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::exceedsBalance)
            << QStringLiteral("ERP could not complete the lay-by operation: Payment exceeds the current layby balance.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: El pago supera el saldo actual de la venta a plazo.");
        // Says that there is no valid balance to give back, whereas unavailableForRefund, the next
        // row, concerns the lay-by itself.
        QTest::newRow("refusal nothingRefundable")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::nothingRefundable)
            << QStringLiteral("ERP could not complete the lay-by operation: This layby has no valid refundable payment "
                              "balance.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: Esta venta a plazo no tiene un saldo de pagos "
                   "reembolsable válido.");
        QTest::newRow("refusal unavailableForRefund")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::unavailableForRefund)
            << QStringLiteral("ERP could not complete the lay-by operation: Layby is unavailable for refund.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: La venta a plazo no está disponible para reembolso.");
        QTest::newRow("refusal cardRefundNotApproved")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::cardRefundNotApproved)
            << QStringLiteral("ERP could not complete the lay-by operation: The card refund was not approved.")
            << QStringLiteral("ERP no pudo completar la operación a plazo: El reembolso con tarjeta no fue aprobado.");
        // The reason form of the changed refundable amount. It states the change but gives no
        // advice to refresh, which the standalone kind in the first group does.
        QTest::newRow("refusal refundableChanged")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::refundableChanged)
            << QStringLiteral(
                   "ERP could not complete the lay-by operation: The refundable layby payment balance has changed.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: El saldo reembolsable de los pagos de la venta a "
                   "plazo ha cambiado.");
        // Receipt and final invoice each have their own identity reason, here and in
        // finalInvoiceMismatch, so the text tells which document did not match.
        QTest::newRow("refusal receiptMismatch")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::receiptMismatch)
            << QStringLiteral("ERP could not complete the lay-by operation: Receipt identity does not match.")
            << QStringLiteral("ERP no pudo completar la operación a plazo: La identidad del recibo no coincide.");
        // A print job for the final invoice came back where none was expected. noFinalInvoiceJob
        // below is the reverse, a job that was expected and did not come; swapping the two would
        // still read well, so these rows are what tells them apart.
        QTest::newRow("refusal unexpectedPrintJob")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::unexpectedPrintJob)
            << QStringLiteral("ERP could not complete the lay-by operation: Unexpected final invoice print job.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: Trabajo de impresión inesperado para la factura "
                   "final.");
        QTest::newRow("refusal finalInvoiceMismatch")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::finalInvoiceMismatch)
            << QStringLiteral("ERP could not complete the lay-by operation: Final invoice identity does not match.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: La identidad de la factura final no coincide.");
        QTest::newRow("refusal noFinalInvoiceJob")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::noFinalInvoiceJob)
            << QStringLiteral("ERP could not complete the lay-by operation: No final invoice print job returned.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: No se devolvió ningún trabajo de impresión para la "
                   "factura final.");
        // Differs from unavailableForRefund in its last word in English, and in "para pagos"
        // against "para reembolso" in Spanish. An exchange of the two refusals would show up here.
        QTest::newRow("refusal unavailableForPayment")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::unavailableForPayment)
            << QStringLiteral("ERP could not complete the lay-by operation: Layby is unavailable for payment.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: La venta a plazo no está disponible para pagos.");
        // The English speaks of any lay-by operation that is running, while the Spanish ties it to
        // this lay-by. Each text is compared with its own expectation, not with a translation of
        // the other.
        QTest::newRow("refusal operationRunning")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::operationRunning)
            << QStringLiteral("ERP could not complete the lay-by operation: A layby operation is already running.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: Ya hay una operación en curso para esta venta a "
                   "plazo.");
        QTest::newRow("refusal identityChanged")
            << LaybyPageMessage(Kind::rejected, {}, LaybyRefusal::identityChanged)
            << QStringLiteral("ERP could not complete the lay-by operation: The layby identity has changed.")
            << QStringLiteral(
                   "ERP no pudo completar la operación a plazo: La identidad de la venta a plazo ha cambiado.");
    }

    // Runs once for each row of laybyMessages_data(), takes the three columns by name and asks the
    // page for the text in each language. A failure is reported with the row name, and the
    // remaining rows still run.
    void laybyMessages()
    {
        // QFETCH declares a local variable named like the column and copies the current row's
        // value into it. Name and type have to agree with addColumn, or the run is aborted.
        QFETCH(LaybyPageMessage, message);
        QFETCH(QString, english);
        QFETCH(QString, spanish);
        // messageText is called on the class, so no page is created. The :: reaches the helper
        // function past the QString called english. QCOMPARE leaves the function on a mismatch, so
        // a wrong English text keeps the Spanish of that row from being checked until the English
        // is right.
        QCOMPARE(LaybyPaymentsPage::messageText(message, ::english()), english);
        QCOMPARE(LaybyPaymentsPage::messageText(message, ::spanish()), spanish);
    }

    // Fills the table for debtorPaymentMessages(). Its messages have three parts: the kind, ERP's
    // own words and the number under which the terminal keeps a payment. Most rows leave the last
    // two empty and so check the bare sentence; the two rows at the end fill one each and check
    // the line that is added for it.
    void debtorPaymentMessages_data()
    {
        // Same layout as the lay-by table, with the other message type in the first column. The
        // two pages have separate message types, so a lay-by message cannot slip into this table.
        QTest::addColumn<DebtorPaymentsMessage>("message");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");
        using Kind = DebtorPaymentsMessage::Kind;

        QTest::newRow("emptyCode") << DebtorPaymentsMessage{Kind::emptyCode, {}, {}}
                                   << QStringLiteral("Enter a valid supervisor authorisation code.")
                                   << QStringLiteral("Ingrese un código válido de autorización.");
        // The text names the limit: zero itself is not a valid rate.
        QTest::newRow("invalidRate") << DebtorPaymentsMessage{Kind::invalidRate, {}, {}}
                                     << QStringLiteral("Enter a valid exchange rate greater than zero.")
                                     << QStringLiteral("Introduzca un tipo de cambio válido mayor que cero.");
        // Unlike loadFailed below, trying again does not help here; the payment methods have to be
        // enabled and synchronised first, and the text says so.
        QTest::newRow("noPayTypes")
            << DebtorPaymentsMessage{Kind::noPayTypes, {}, {}}
            << QStringLiteral(
                   "No payment methods are enabled for this terminal. Enable and sync the payment methods before "
                   "capturing a payment.")
            << QStringLiteral(
                   "No hay métodos de pago habilitados para esta terminal. Habilítelos y sincronícelos antes de "
                   "capturar un pago.");
        QTest::newRow("loadFailed")
            << DebtorPaymentsMessage{Kind::loadFailed, {}, {}}
            << QStringLiteral("Could not load debtor payment information from ERP. Try refreshing.")
            << QStringLiteral("No se pudo cargar la información del pago desde ERP. Actualice e inténtelo de nuevo.");
        QTest::newRow("configurationMissing")
            << DebtorPaymentsMessage{Kind::configurationMissing, {}, {}}
            << QStringLiteral("This terminal is missing required sales or currency configuration.")
            << QStringLiteral("Falta configuración de ventas o moneda en este terminal.");
        // The function number is part of the sentence in both languages and does not come from the
        // message, whose other two parts are empty. If the wording ever names another function,
        // both texts here change with it.
        QTest::newRow("authorisationFailed")
            << DebtorPaymentsMessage{Kind::authorisationFailed, {}, {}}
            << QStringLiteral(
                   "Payment authorisation failed. Use a code permitted to authorise debtor payments (function 39).")
            << QStringLiteral(
                   "Falló la autorización. Use un código con permiso para autorizar pagos de deudores (función 39).");
        // This failure lies in taking the money, and the next one, submissionFailed, in sending
        // it. The second therefore adds that the tenders are kept and must not be collected again,
        // which would make no sense here.
        QTest::newRow("captureFailed")
            << DebtorPaymentsMessage{Kind::captureFailed, {}, {}}
            << QStringLiteral("Payment capture could not be completed. Check the payment setup and try again.")
            << QStringLiteral(
                   "No se pudo completar la captura. Revise la configuración de pagos e inténtelo de nuevo.");
        QTest::newRow("submissionFailed")
            << DebtorPaymentsMessage{Kind::submissionFailed, {}, {}}
            << QStringLiteral(
                   "Payment submission failed. Captured tenders are retained. Retry submission without collecting "
                   "payment again.")
            << QStringLiteral(
                   "No se pudo enviar el pago. Los importes cobrados se conservan. Reintente el envío sin volver a "
                   "cobrar.");
        // Covers two causes in one sentence, a code that is not valid and one that lacks the
        // required function. It gives no number, unlike authorisationFailed.
        QTest::newRow("invalidCode") << DebtorPaymentsMessage{Kind::invalidCode, {}, {}}
                                     << QStringLiteral(
                                            "The code is invalid or is not linked to the required POS function.")
                                     << QStringLiteral("El código no es válido o no tiene la función POS requerida.");
        QTest::newRow("requiresOnline")
            << DebtorPaymentsMessage{Kind::requiresOnline, {}, {}}
            << QStringLiteral("Debtor payments are disabled until external synchronisation is online.")
            << QStringLiteral("Los pagos de deudores están deshabilitados sin sincronización en línea.");
        // The text holds a line break: the first line says what was lost and where to look, the
        // second how to go on. Sending again is allowed because, as the text says, ERP keeps the
        // same payment once. The action name "Retry payment submission", in Spanish "Reintentar
        // envío del pago", also stands in the three recovered rows below and has to be changed in
        // all four together.
        QTest::newRow("outcomeUnknown")
            << DebtorPaymentsMessage{Kind::outcomeUnknown, {}, {}}
            << QStringLiteral(
                   "The server response was lost. Check this customer's online payment history before collecting "
                   "or posting another payment.\nSelect Retry payment submission to ask ERP about the same payment "
                   "again; ERP keeps it only once. Do not collect the money again.")
            << QStringLiteral(
                   "Se perdió la respuesta del servidor. Revise el historial de pagos en línea de este cliente "
                   "antes de cobrar o registrar otro pago.\nSeleccione Reintentar envío del pago para consultar a "
                   "ERP de nuevo por el mismo pago; ERP lo conserva una sola vez. No vuelva a cobrar el dinero.");
        // ERP has the payment and the local receipt is missing. What is to be retried is the local
        // update, so the text must not suggest submitting the payment again.
        QTest::newRow("notSavedLocally")
            << DebtorPaymentsMessage{Kind::notSavedLocally, {}, {}}
            << QStringLiteral(
                   "Payment posted to ERP, but its local receipt could not be saved. Retry local updates; do not "
                   "collect or post the payment again.")
            << QStringLiteral(
                   "Pago contabilizado en ERP, pero no se pudo guardar el recibo local. Reintente la actualización "
                   "local; no vuelva a cobrar ni contabilizar el pago.");
        // One step further than notSavedLocally: the receipt is stored and the balances are not
        // yet fresh. The English warning at the end is the same in both, but the Spanish here ends
        // in "ni contabilizar." without "el pago", so the two expectations are not
        // interchangeable.
        QTest::newRow("notRefreshed")
            << DebtorPaymentsMessage{Kind::notRefreshed, {}, {}}
            << QStringLiteral("Payment posted and saved locally, but balances could not finish refreshing. Retry local "
                              "updates; do not collect or post the payment again.")
            << QStringLiteral(
                   "Pago contabilizado y guardado localmente, pero no se completó la actualización de saldos. "
                   "Reintente la actualización local; no vuelva a cobrar ni contabilizar.");
        // The payment is posted, and printing is repeated with the receipt button.
        // reprintUnavailable, the next row, is the answer when a reprint cannot reach the server.
        QTest::newRow("printFailed")
            << DebtorPaymentsMessage{Kind::printFailed, {}, {}}
            << QStringLiteral("Payment posted. The receipt could not be printed. Use the receipt button to try again.")
            << QStringLiteral(
                   "Pago registrado. No se pudo imprimir el recibo. Use el botón de recibo para reintentarlo.");
        QTest::newRow("reprintUnavailable")
            << DebtorPaymentsMessage{Kind::reprintUnavailable, {}, {}}
            << QStringLiteral("Debtor receipt reprints require a connection to the server. Connect and try again.")
            << QStringLiteral(
                   "La reimpresión de recibos de deudores requiere conexión al servidor. Conéctese e inténtelo de "
                   "nuevo.");
        // Shown with money already captured, hence the promise that the payments are kept. The
        // shift comes first, then the posting.
        QTest::newRow("shiftClosed")
            << DebtorPaymentsMessage{Kind::shiftClosed, {}, {}}
            << QStringLiteral("The payment shift is closed or unavailable. Resolve the shift before posting; captured "
                              "payments are retained.")
            << QStringLiteral(
                   "El turno está cerrado o no está disponible. Resuelva el turno antes de contabilizar; los pagos "
                   "capturados se conservan.");
        QTest::newRow("terminalDisabled")
            << DebtorPaymentsMessage{Kind::terminalDisabled, {}, {}}
            << QStringLiteral(
                   "Debtor payments are not enabled for this terminal. Enable them in ERP and sync the terminal "
                   "settings.")
            << QStringLiteral(
                   "Los pagos de deudores no están habilitados para esta terminal. Habilítelos en ERP y sincronice "
                   "la configuración.");
        // The obstacle is local, unsynchronised changes or conflicts, and the captured payments
        // wait until it is resolved. The order in the text, resolve first and then retry posting,
        // is what the user has to follow.
        QTest::newRow("unsyncedWork")
            << DebtorPaymentsMessage{Kind::unsyncedWork, {}, {}}
            << QStringLiteral("This customer or its invoices have unsynced changes or conflicts. Resolve them in "
                              "Synchronization, then retry posting the captured payments.")
            << QStringLiteral("Este cliente o sus facturas tienen cambios sin sincronizar o conflictos. Resuélvalos en "
                              "Sincronización y reintente contabilizar los pagos capturados.");
        // Expects the same two sentences as amountsNoLongerValid in the lay-by table.
        QTest::newRow("invalidPayment")
            << DebtorPaymentsMessage{Kind::invalidPayment, {}, {}}
            << QStringLiteral(
                   "The selected invoices or payment amounts are no longer valid. Refresh the invoices before "
                   "capturing a new payment.")
            << QStringLiteral(
                   "Las facturas seleccionadas o los importes ya no son válidos. Actualice las facturas antes de "
                   "capturar otro pago.");
        // This row and the next three give each kind of ERP failure its own remedy: sign in again,
        // check permission and terminal, check the deployed API, or wait for the service. None of
        // them mentions captured payments, which erpRejected does.
        QTest::newRow("erpAuthentication")
            << DebtorPaymentsMessage{Kind::erpAuthentication, {}, {}}
            << QStringLiteral("ERP authentication failed. Sign in again before continuing.")
            << QStringLiteral("Falló la autenticación con ERP. Inicie sesión de nuevo para continuar.");
        QTest::newRow("erpDenied")
            << DebtorPaymentsMessage{Kind::erpDenied, {}, {}}
            << QStringLiteral("ERP denied access. Check the authorisation permission and the registered POS terminal.")
            << QStringLiteral(
                   "ERP denegó el acceso. Revise el permiso de autorización y el registro de la terminal POS.");
        QTest::newRow("erpNotFound")
            << DebtorPaymentsMessage{Kind::erpNotFound, {}, {}}
            << QStringLiteral(
                   "The ERP payment service was not found. Check that the debtor-payment API update is deployed.")
            << QStringLiteral(
                   "No se encontró el servicio de pagos de ERP. Compruebe que esté instalada la actualización de "
                   "la API de pagos de deudores.");
        QTest::newRow("erpError")
            << DebtorPaymentsMessage{Kind::erpError, {}, {}}
            << QStringLiteral("The ERP payment service returned an error. Try again after the service is available.")
            << QStringLiteral(
                   "El servicio de pagos de ERP devolvió un error. Inténtelo de nuevo cuando esté disponible.");
        // The bare refusal, with no words from ERP. It must end after the second sentence, without
        // an empty "ERP response:" line. The row "ERP words on a line of their own" uses the same
        // kind with words.
        QTest::newRow("erpRejected")
            << DebtorPaymentsMessage{Kind::erpRejected, {}, {}}
            << QStringLiteral("ERP rejected the payment. Captured payments are retained; do not collect them again.")
            << QStringLiteral("ERP rechazó el pago. Los pagos capturados se conservan; no los cobre de nuevo.");
        QTest::newRow("releaseCodeRefused")
            << DebtorPaymentsMessage{Kind::releaseCodeRefused, {}, {}}
            << QStringLiteral("The supervisor code does not allow releasing this debtor payment.")
            << QStringLiteral("El código de supervisor no permite liberar este pago de deudor.");
        QTest::newRow("chargeRefundRefused")
            << DebtorPaymentsMessage{Kind::chargeRefundRefused, {}, {}}
            << QStringLiteral("The card terminal did not approve the refund of the card charge. Nothing was released.")
            << QStringLiteral("El terminal de tarjeta no aprobó el reembolso del cargo. No se liberó nada.");
        // Success without a number. The last row of the table repeats it with a number kept by the
        // terminal and expects one more line.
        QTest::newRow("allocated") << DebtorPaymentsMessage{Kind::allocated, {}, {}}
                                   << QStringLiteral("The debtor payment was allocated successfully.")
                                   << QStringLiteral("El pago deudor se asignó correctamente.");
        // Says that the payment was not recorded and that its card charges went back. The lay-by
        // text for released speaks of card approvals and mentions no refund.
        QTest::newRow("released")
            << DebtorPaymentsMessage{Kind::released, {}, {}}
            << QStringLiteral(
                   "The unrecorded payment was released. Card charges it held were refunded on the card terminal.")
            << QStringLiteral("Se liberó el pago no registrado. Los cargos con tarjeta que tenía se reembolsaron en el "
                              "terminal de tarjeta.");
        QTest::newRow("chargeGivenBack")
            << DebtorPaymentsMessage{Kind::chargeGivenBack, {}, {}}
            << QStringLiteral(
                   "A card charge that the recorded payment does not carry was refunded on the card terminal.")
            << QStringLiteral(
                   "Se reembolsó en el terminal de tarjeta un cargo con tarjeta que el pago registrado no incluye.");
        // The first of three states found after the terminal stopped with a payment unfinished.
        // This payment never reached ERP, so the text asks for it to be sent, and the code has to
        // be entered again first.
        QTest::newRow("recoveredUnsent")
            << DebtorPaymentsMessage{Kind::recoveredUnsent, {}, {}}
            << QStringLiteral(
                   "A debtor payment was left unfinished when the terminal stopped, before it reached ERP. Enter "
                   "the authorisation code and select Retry payment submission to send it; do not collect the "
                   "money again.")
            << QStringLiteral(
                   "Un pago de deudor quedó sin terminar cuando la terminal se detuvo, antes de llegar al ERP. "
                   "Ingrese el código de autorización y seleccione Reintentar envío del pago para enviarlo; no "
                   "vuelva a cobrar el dinero.");
        // The payment may or may not be in ERP. The advice is the same retry as for an unsent
        // payment, but the text adds that ERP keeps it once, which is the reason why sending it
        // again is no second charge.
        QTest::newRow("recoveredUnknown")
            << DebtorPaymentsMessage{Kind::recoveredUnknown, {}, {}}
            << QStringLiteral(
                   "ERP's answer to a debtor payment was lost when the terminal stopped: ERP may have recorded it. "
                   "Enter the authorisation code and select Retry payment submission to send the same payment "
                   "again; ERP keeps it only once. Do not collect the money again.")
            << QStringLiteral(
                   "La respuesta del ERP a un pago de deudor se perdió cuando la terminal se detuvo: es posible "
                   "que el ERP lo haya registrado. Ingrese el código de autorización y seleccione Reintentar envío "
                   "del pago para enviar el mismo pago otra vez; el ERP lo conserva una sola vez. No vuelva a "
                   "cobrar el dinero.");
        // ERP had refused the payment, so besides a retry there is a way out: a supervisor
        // releases it, and the card charges are refunded before that. The lay-by message of this
        // name offers a cancellation and the return of the money instead.
        QTest::newRow("recoveredRefused")
            << DebtorPaymentsMessage{Kind::recoveredRefused, {}, {}}
            << QStringLiteral(
                   "ERP refused a debtor payment before the terminal stopped. Enter the authorisation code and "
                   "select Retry payment submission to send it again, or ask a supervisor to release it; card "
                   "charges are refunded on the card terminal first.")
            << QStringLiteral(
                   "El ERP rechazó un pago de deudor antes de que la terminal se detuviera. Ingrese el código de "
                   "autorización y seleccione Reintentar envío del pago para enviarlo otra vez, o pida a un "
                   "supervisor que lo libere; antes se reembolsan los cargos de tarjeta en la terminal de tarjetas.");
        // ERP's words get a line of their own behind a translated label, and the blanks around
        // them are cut: " Invoice INV-7 is paid. " becomes "ERP response: Invoice INV-7 is paid."
        // In Spanish the label turns into "Respuesta de ERP:" while the words stay English. The
        // first line is exactly the text of the bare erpRejected row.
        QTest::newRow("ERP words on a line of their own")
            << DebtorPaymentsMessage{Kind::erpRejected, QStringLiteral(" Invoice INV-7 is paid. "), {}}
            << QStringLiteral("ERP rejected the payment. Captured payments are retained; do not collect them again.\n"
                              "ERP response: Invoice INV-7 is paid.")
            << QStringLiteral("ERP rechazó el pago. Los pagos capturados se conservan; no los cobre de nuevo.\n"
                              "Respuesta de ERP: Invoice INV-7 is paid.");
        // With DP-000042 as the third part, the success text gains a second line saying that ERP
        // gave no number and under which one the payment is kept. The label used for ERP's words
        // does not appear, since the second part is empty.
        QTest::newRow("the number the terminal keeps")
            << DebtorPaymentsMessage{Kind::allocated, {}, QStringLiteral("DP-000042")}
            << QStringLiteral("The debtor payment was allocated successfully.\n"
                              "ERP gave the payment no number: it is kept as DP-000042.")
            << QStringLiteral("El pago deudor se asignó correctamente.\n"
                              "ERP no dio número al pago: se conserva como DP-000042.");
    }

    // Works through the rows of debtorPaymentMessages_data() in the same way as laybyMessages(),
    // but asks the debtor page for the texts.
    void debtorPaymentMessages()
    {
        QFETCH(DebtorPaymentsMessage, message);
        QFETCH(QString, english);
        QFETCH(QString, spanish);
        // English is checked first here too, so a row that is wrong in both languages reports its
        // Spanish fault after the English one is mended.
        QCOMPARE(DebtorPaymentsPage::messageText(message, ::english()), english);
        QCOMPARE(DebtorPaymentsPage::messageText(message, ::spanish()), spanish);
    }
};

// Creates a QCoreApplication without a window system, which is enough because the tests ask for
// strings and open no page, so they also run on a machine with no display. The moc output is
// included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestMoneyPageTexts)
#include "tst_money_page_texts.moc"
