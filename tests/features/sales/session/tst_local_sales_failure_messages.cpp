/*
 * Pins the exact English and Spanish wording shown for sales failures, along with the text form of
 * the failure values. A table pairs each listed value with both texts, and the test runs once per
 * row, installing one language, asking for the message, then doing the same in the other. The
 * language is application-wide state, so it must be installed before each lookup and is put back
 * to English at the end. The rows are written by hand, so a new failure value is checked only once
 * it has a row here.
 */
#include "features/sales/application/local_sales_failure.h"
#include "l10n/app_translations.h"

#include <QtTest>

using namespace valtora;

class TestLocalSalesFailureMessages : public QObject {
    Q_OBJECT

private slots:
    void messages_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");
        // Uses the text form of the value as the row name, so a failing row names its failure in
        // the test output. The value travels as an int to match the column type and is cast back
        // in the test; fromUtf8 keeps the Spanish accents intact.
        const auto row = [](LocalSalesFailure f, const char* en, const char* es) {
            QTest::newRow(qPrintable(toText(f))) << int(f) << QString::fromUtf8(en) << QString::fromUtf8(es);
        };
        using F = LocalSalesFailure;
        // clang-format off
        row(F::configuration, "This terminal is missing required sales or currency configuration.", "Falta configuración de ventas o moneda en este terminal.");
        row(F::productNotFound, "No local product matches that scanned code.", "Ningún producto local coincide con el código.");
        row(F::productNotAllocated, "That product is not allocated to this branch and cannot be sold here.", "El producto no está asignado a esta sucursal.");
        row(F::productObsolete, "That product is obsolete and cannot be sold.", "El producto está obsoleto y no puede venderse.");
        // One message covers three causes, so it cannot tell the user which of them applied. A tag
        // already in the current sale has its own value in the next row.
        row(F::rfidUnavailable, "The RFID tag is unavailable, already used, or belongs to another branch.", "La etiqueta RFID no está disponible, ya fue usada o pertenece a otra sucursal.");
        row(F::rfidAlreadyScanned, "That RFID tag is already in this sale and cannot be scanned twice.", "Esa etiqueta RFID ya está en la venta y no puede escanearse dos veces.");
        row(F::invalidMeasurement, "Enter valid positive measurement values.", "Ingrese valores de medición positivos válidos.");
        row(F::invalidQuantity, "Enter a valid quantity. RFID items must remain quantity one.", "Ingrese una cantidad válida. RFID debe permanecer en uno.");
        row(F::invalidAuthoriser, "The code is invalid or is not linked to the required POS function.", "El código no es válido o no tiene la función POS requerida.");
        row(F::salespersonRequired, "Select a valid salesperson before completing the transaction.", "Seleccione un vendedor válido antes de completar la transacción.");
        row(F::invalidSalesperson, "No enabled salesperson with that login name exists at this branch.", "No existe un vendedor habilitado con ese usuario en esta sucursal.");
        row(F::salespersonDiscountExceeded, "The discount exceeds the authorising employee's allowed discount percentage.", "El descuento supera el porcentaje permitido para el empleado que autoriza.");
        row(F::laybyNotAllowed, "Lay-by is unavailable on this terminal or no customer is selected.", "La venta a plazo no está disponible o no hay cliente seleccionado.");
        row(F::debtorNotAllowed, "Debtor sales are unavailable or the selected customer is not a debtor.", "La venta a deudor no está disponible o el cliente no es deudor.");
        row(F::insufficientDebtorCredit, "The sale exceeds the debtor's available credit.", "La venta supera el crédito disponible del deudor.");
        // Texts are compared whole, punctuation included: the English has two sentences, the
        // Spanish one sentence with a semicolon.
        row(F::invalidCheckout, "Check the cart and payments. The transaction is incomplete or invalid.", "Revise el carrito y los pagos; la transacción está incompleta.");
        row(F::billOfEntryRequired, "Every duty-free item requires a bill of entry reference and line. Scan a barcode or RFID tag with both details before proceeding.", "Cada artículo libre de impuestos requiere una referencia y una línea de declaración de importación. Escanee un código de barras o una etiqueta RFID con ambos datos antes de continuar.");
        row(F::customerRequiresOnline, "Connect to the ERP to create a customer. Customers cannot be created offline.", "Conéctese al ERP para crear un cliente. No se pueden crear clientes sin conexión.");
        row(F::customerCreationFailed, "The ERP could not confirm customer creation. Check the details and retry.", "El ERP no pudo confirmar la creación del cliente. Revise los datos y vuelva a intentarlo.");
        row(F::customerLookupFailed, "Could not load the customer from the ERP. Check the connection and try again.", "No se pudo cargar el cliente desde el ERP. Compruebe la conexión e inténtelo de nuevo.");
        // Differs from a failed creation: the customer already exists in the ERP, so the user is
        // told to repeat the sync and not the creation.
        row(F::customerSyncPending, "The customer was created in the ERP. Retry customer sync to make it available on this terminal.", "El cliente se creó en el ERP. Vuelva a sincronizarlo para poder usarlo en este terminal.");
        // The wording does not mention being offline, although the value's name does.
        row(F::offlineCreditNote, "Credit note payment is unavailable. Please try again.", "El pago con nota de crédito no está disponible. Inténtelo de nuevo.");
        row(F::invalidCreditNote, "The credit note is invalid, used, or has insufficient balance.", "La nota de crédito no es válida, fue usada o no tiene saldo.");
        row(F::cardTerminal, "The card terminal did not approve the payment. No sale was posted.", "El terminal de tarjeta no aprobó el pago. No se registró la venta.");
        row(F::invalidCardReference, "Manual card payment requires exactly four numeric digits.", "El pago manual con tarjeta requiere exactamente cuatro dígitos numéricos.");
        // The amount is part of the expected text in both languages, with a decimal point even in
        // Spanish. A change to the limit shown must be made in both strings.
        row(F::cashOverTenderLimit, "Cash tender may not exceed the remaining balance by more than R 200.00.", "El efectivo no puede superar el saldo pendiente por más de R 200.00.");
        // Says first that the transaction is safe, so a printing failure is not taken for a failed
        // sale.
        row(F::printing, "The transaction is safe, but the receipt could not be printed. Check the configured slip printer.", "La transacción está segura, pero no se pudo imprimir. Revise la impresora configurada.");
        row(F::database, "The local sales operation could not be completed.", "No se pudo completar la operación de ventas local.");
        // This row and the next end with the same instruction; the next one first explains that a
        // debtor sale or a quotation carries no payments.
        row(F::cardPaymentHeld, "The card terminal approved a payment on this sale. Remove that card payment first: it is refunded on the card terminal.", "El terminal de tarjeta aprobó un pago de esta venta. Quite primero ese pago con tarjeta: se reembolsará en el terminal de tarjeta.");
        row(F::cardPaymentOnDebtorOrQuotation, "A debtor sale or a quotation carries no payments, and the card terminal approved a payment on this sale. Remove that card payment first: it is refunded on the card terminal.", "Una venta a deudor o una cotización no lleva pagos, y el terminal de tarjeta aprobó un pago de esta venta. Quite primero ese pago con tarjeta: se reembolsará en el terminal de tarjeta.");
        row(F::unfinishedSaleLost, "The sale that was in progress could not be recovered. Start it again, and check any card payment taken for it on the card terminal.", "No se pudo recuperar la venta que estaba en curso. Iníciela de nuevo y revise en el terminal de tarjeta cualquier pago con tarjeta tomado para ella.");
        // The text sends the user to a notice beside the sale total, so it depends on where the
        // screen places that notice.
        row(F::cardMoneyUnaccounted, "Card money of this sale is not accounted for yet. Follow the notice beside the sale total before the sale is completed or left.", "Hay dinero con tarjeta de esta venta que todavía no está aclarado. Siga el aviso junto al total de la venta antes de completar la venta o dejarla.");
        row(F::withdrawnCardPayment, "The pay type of a card payment on this sale is no longer offered. Remove that card payment: it is refunded on the card terminal.", "El tipo de pago de un pago con tarjeta de esta venta ya no se ofrece. Quite ese pago con tarjeta: se reembolsará en el terminal de tarjeta.");
        // clang-format on
    }

    // Looks up the same value under both languages, so a message that ignored the installed
    // language would fail one of the two comparisons.
    void messages()
    {
        QFETCH(int, failure);
        QFETCH(QString, english);
        QFETCH(QString, spanish);
        const auto value = static_cast<LocalSalesFailure>(failure);
        // Each row installs English itself. A failed QCOMPARE returns at once and skips the reset
        // at the end, so a row cannot rely on the one before it.
        installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(localSalesFailureMessage(value), english);
        installAppLocalization(QLocale(QLocale::Spanish, QLocale::Spain));
        QCOMPARE(localSalesFailureMessage(value), spanish);
        // Leaves English in place for whatever runs next in this process.
        installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The text form is the type name, a dot and the value name, and is checked without installing
    // a language. The data rows above take their names from it.
    void textForms()
    {
        QCOMPARE(toText(LocalSalesFailure::configuration), QStringLiteral("LocalSalesFailure.configuration"));
        QCOMPARE(toText(LocalSalesFailure::database), QStringLiteral("LocalSalesFailure.database"));
    }
};

// The messages are plain strings, so a core application without a GUI is enough to run these
// tests.
QTEST_GUILESS_MAIN(TestLocalSalesFailureMessages)
#include "tst_local_sales_failure_messages.moc"
