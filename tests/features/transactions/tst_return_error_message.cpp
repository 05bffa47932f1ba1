// What the cashier reads for each failure of a return, in English and in Spanish.

#include "money/domain/card_terminal_exception.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/transactions/domain/return_failures.h"
#include "features/transactions/view/return_error_message.h"
#include "l10n/app_localizations.h"

#include <QtTest>

#include <functional>
#include <stdexcept>

using namespace valtora;

namespace {

// Both identifiers go into the call in message() and into the closing lines that message_data()
// builds, so expected and actual text change together when either is edited.
const QString original = QStringLiteral("INVJHB1Z000041");
const QString uuid = QStringLiteral("0d6f1e8a-4b8c-4f0e-9d1a-2c3b4a5d6e7f");

using ErrorMaker = std::function<ReturnFailure()>;

// Turns one failure into a function that can be called again and again: the lambda keeps its own
// copy, so a row still has its failure when message() runs later. Failure is deduced from the
// argument, so returnFailure() gets the concrete class and not a base of it.
template <typename Failure>
ErrorMaker make(Failure failure)
{
    return [failure] { return returnFailure(failure); };
}

// The second argument is what was expected and the third what came, which the rows show as
// "Expected RFD; received CNT."
InvalidReturnException invalidType()
{
    return InvalidReturnException(QStringLiteral("snapshot.header.type"), QStringLiteral("RFD"), QStringLiteral("CNT"));
}

// On its own or inside an operation this yields just the offline sentence. As the cause of a
// failure after the ERP accepted the return, the path and "receiveTimeout" are printed too.
OnlineReturnUnavailableException unavailable()
{
    return OnlineReturnUnavailableException(QStringLiteral("/api/native-pos/invoice/complete-sale"),
                                            QStringLiteral("receiveTimeout"));
}

// Only the number is filled in, as it is the one part of the result that the expected texts quote.
ReturnResult accepted()
{
    ReturnResult result;
    result.invoiceNo = QStringLiteral("INVJHB1Z-000042");
    return result;
}

// The class name is part of the expected text ("NotAReturnFailure: the printer queue is full"),
// without its namespace, so renaming the class breaks the rows that use it.
class NotAReturnFailure : public std::runtime_error {
public:
    NotAReturnFailure() : std::runtime_error("the printer queue is full") {}
};

// The value of a failure that is no std::exception, as the catch block that handles it makes it.
ReturnFailure notAnException()
{
    // An int has no what() and no class name to report, which leads to "unknown failure". The call
    // has to stay inside the handler, since the current exception exists only while it is being
    // handled.
    try {
        throw 42;
    } catch (...) {
        return currentReturnFailure();
    }
}

// The same thrown int as a cause, so that it can be nested in a ReturnOperationException.
ReturnFailureCause notAnExceptionCause()
{
    try {
        throw 42;
    } catch (...) {
        return currentReturnFailureCause();
    }
}

} // namespace

// The test table stores its cells by meta-type, so both column types are declared to Qt, at global
// scope and ahead of their use in addColumn().
Q_DECLARE_METATYPE(ErrorMaker)
Q_DECLARE_METATYPE(ReturnFailureStage)

class TestReturnErrorMessage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before message() and then runs message() once for each row added here.
    // The values of a row must follow the order and the exact types of the columns.
    void message_data()
    {
        QTest::addColumn<bool>("spanish");
        QTest::addColumn<ErrorMaker>("error");
        // The stage the caller passes in. A failure that carries a stage of its own overrides it,
        // so several rows deliberately give a different one here.
        QTest::addColumn<ReturnFailureStage>("stage");
        QTest::addColumn<QString>("expected");

        // These closing lines have no line break at either end; each expected text puts its own
        // "\n" before them.
        const QString lastEn = "Original invoice: " + original + "\nTransaction: " + uuid;
        const QString lastEs = "Factura original: " + original + "\nTransacción: " + uuid;
        // Must equal the path in unavailable(), because the "accepted but not saved" row expects
        // that path through this constant.
        const QString refusedPath = QStringLiteral("/api/native-pos/invoice/complete-sale");

        QTest::newRow("en offline") << false << make(unavailable()) << ReturnFailureStage::lookup
                                    << "Offline, returns not available.";
        QTest::newRow("es offline") << true << make(unavailable()) << ReturnFailureStage::lookup
                                    << "Sin conexión, devoluciones no disponibles.";
        // The operation brings a stage and a return number, yet neither is shown: being offline
        // replaces the whole message, closing lines included.
        QTest::newRow("en offline inside an operation")
            << false
            << make(ReturnOperationException(ReturnFailureStage::onlinePost, returnFailureCause(unavailable()),
                                             QStringLiteral("INVJHB1Z-000042")))
            << ReturnFailureStage::lookup << "Offline, returns not available.";

        // The step named is postedSnapshot, from the exception, and not the onlinePost passed by
        // the caller. The cause is spelled out here instead of being shortened to the offline
        // sentence.
        QTest::newRow("en accepted but not saved")
            << false
            << make(OnlineReturnPersistenceException(accepted(), returnFailureCause(unavailable()),
                                                     ReturnFailureStage::postedSnapshot))
            << ReturnFailureStage::onlinePost
            << "ERP accepted return INVJHB1Z-000042, but Downloading the posted return failed.\n"
               "HTTP no response - " + refusedPath + "\nreceiveTimeout\n"
               "Select Process return to retry saving it without posting another return.\n" + lastEn;
        // The SQLite text is passed through untranslated; just the label around it and its code 5
        // is Spanish.
        QTest::newRow("es accepted but not saved")
            << true
            << make(OnlineReturnPersistenceException(
                   accepted(), returnFailureCause(ReturnStorageException(5, QStringLiteral("database is locked"))),
                   ReturnFailureStage::localSave))
            << ReturnFailureStage::onlinePost
            << "El ERP aceptó la devolución INVJHB1Z-000042, pero El guardado de la devolución en SQLite falló.\n"
               "Error SQLite 5: database is locked\n"
               "Seleccione Procesar devolución para reintentar el guardado sin registrar otra devolución.\n" + lastEs;

        // The empty message makes the text say that the ERP gave none, while 503 still appears in
        // the HTTP line. No "failed" line with a stage is expected, as the outcome is not known.
        const ErrorMaker outcomeUnknown = make(OnlineReturnOutcomeUnknownException(
            returnFailureCause(OnlineReturnRejectedException(std::nullopt, QString(), 503, refusedPath)),
            QStringLiteral("INVJHB1Z-000042")));
        QTest::newRow("en outcome unknown, missing message")
            << false << outcomeUnknown << ReturnFailureStage::onlinePost
            << "The ERP response could not be confirmed. Keep this return open and select Process return to check "
               "the same request. Do not create another return or issue another refund.\n"
               "Return invoice: INVJHB1Z-000042\nHTTP 503 - " + refusedPath + "\nERP did not provide an error message.\n" + lastEn;
        QTest::newRow("es outcome unknown, missing message")
            << true << outcomeUnknown << ReturnFailureStage::onlinePost
            << "No se pudo confirmar la respuesta del ERP. Mantenga esta devolución abierta y seleccione Procesar "
               "devolución para comprobar la misma solicitud. No cree otra devolución ni emita otro reembolso.\n"
               "Factura de devolución: INVJHB1Z-000042\nHTTP 503 - " + refusedPath +
               "\nEl ERP no proporcionó un mensaje de error.\n" + lastEs;

        // The missing status prints as "-" and is followed by the usual separator, hence "HTTP - -
        // " before the path.
        QTest::newRow("en refusal without status shows -")
            << false << make(OnlineReturnRejectedException(std::nullopt, QStringLiteral("Invoice locked"), std::nullopt,
                                                           QStringLiteral("/api/sales/validate-authorizer")))
            << ReturnFailureStage::authorisation
            << "Return authorisation failed.\nHTTP - - /api/sales/validate-authorizer\nInvoice locked\n" + lastEn;
        // A failed check wrapped as a refusal reads like the bare check in the next row: no HTTP
        // line, just the field with both values.
        QTest::newRow("en check wrapped as refusal")
            << false << make(OnlineReturnRejectedException::invalid(invalidType())) << ReturnFailureStage::lookup
            << "Invoice lookup failed.\nInvalid return data: snapshot.header.type. Expected RFD; received CNT.\n" + lastEn;
        QTest::newRow("es check")
            << true << make(invalidType()) << ReturnFailureStage::lookup
            << "La consulta de la factura falló.\nDatos de devolución inválidos: snapshot.header.type. Se esperaba RFD; "
               "se recibió CNT.\n" + lastEs;

        // No number was reserved yet, so the operation holds std::nullopt and the "Return invoice"
        // line is left out. The first line comes from reserveNumber, not from the onlinePost
        // passed in.
        QTest::newRow("en reservation before numbering has no return invoice line")
            << false
            << make(ReturnOperationException(ReturnFailureStage::reserveNumber,
                                             returnFailureCause(SalesConfigurationException()), std::nullopt))
            << ReturnFailureStage::onlinePost
            << "Local invoice number reservation failed.\nThis terminal is missing required sales or currency "
               "configuration.\n" + lastEn;
        // With a number present, its line stands between the cause and the closing lines.
        QTest::newRow("es posting with its return invoice")
            << true
            << make(ReturnOperationException(ReturnFailureStage::onlinePost, returnFailureCause(invalidType()),
                                             QStringLiteral("INVJHB1Z-000042")))
            << ReturnFailureStage::lookup
            << "El registro de la devolución en el ERP falló.\nDatos de devolución inválidos: snapshot.header.type. "
               "Se esperaba RFD; se recibió CNT.\nFactura de devolución: INVJHB1Z-000042\n" + lastEs;

        // The texts are UTF-8 bytes and must go through QString::fromUtf8(), or the accented
        // Spanish letters could be misread.
        struct Other {
            const char* name;
            ErrorMaker error;
            const char* english;
            const char* spanish;
        };
        // Each entry gives an English and a Spanish row, so 8 entries make 16. notAnException is
        // already a function returning a ReturnFailure and needs no make(). The last entry's own
        // stage is localSave, the same as the loop passes, so one first line fits them all.
        const Other others[] = {
            {"manual card", make(InvalidManualCardReferenceException()),
             "Manual card payment requires exactly four numeric digits.",
             "El pago manual con tarjeta requiere exactamente cuatro dígitos numéricos."},
            {"card terminal", make(CardTerminalException()),
             "The card terminal did not approve the payment. No sale was posted.",
             "El terminal de tarjeta no aprobó el pago. No se registró la venta."},
            {"closed shift", make(InvalidCheckoutException()),
             "No matching open shift was found for this terminal. Check the active shift and terminal setup.",
             "No se encontró un turno abierto correspondiente a este terminal. Compruebe el turno activo y la "
             "configuración del terminal."},
            {"supervisor code", make(InvalidSalesAuthoriserException()),
             "The code is invalid or is not linked to the required POS function.",
             "El código no es válido o no tiene la función POS requerida."},
            {"terminal configuration", make(SalesConfigurationException()),
             "This terminal is missing required sales or currency configuration.",
             "Falta configuración de ventas o moneda en este terminal."},
            {"any other failure", make(NotAReturnFailure()), "NotAReturnFailure: the printer queue is full",
             "NotAReturnFailure: the printer queue is full"},
            {"no exception", notAnException, "unknown failure", "unknown failure"},
            {"no exception inside an operation",
             make(ReturnOperationException(ReturnFailureStage::localSave, notAnExceptionCause(), std::nullopt)),
             "unknown failure", "unknown failure"},
        };
        for (const Other& other : others) {
            QTest::addRow("en %s", other.name) << false << other.error << ReturnFailureStage::localSave
                                               << "Saving the return to SQLite failed.\n" + QString::fromUtf8(other.english) +
                                                      "\n" + lastEn;
            QTest::addRow("es %s", other.name) << true << other.error << ReturnFailureStage::localSave
                                               << "El guardado de la devolución en SQLite falló.\n" +
                                                      QString::fromUtf8(other.spanish) + "\n" + lastEs;
        }

        // An empty ReturnFailure gives the bare stage label, without "failed." or closing lines.
        // The lambda is wrapped explicitly because a cell must have exactly the column's type.
        QTest::newRow("en nothing caught names the stage")
            << false << ErrorMaker([] { return ReturnFailure(); }) << ReturnFailureStage::refresh
            << "Refresh invoice and customer";

        struct Stage {
            ReturnFailureStage stage;
            const char* english;
            const char* spanish;
        };
        // The labels open a sentence, as in "Invoice lookup" + " failed.", and are also used in
        // the middle of one when the ERP accepted the return but saving it failed.
        const Stage stages[] = {
            {ReturnFailureStage::lookup, "Invoice lookup", "La consulta de la factura"},
            {ReturnFailureStage::authorisation, "Return authorisation", "La autorización de la devolución"},
            {ReturnFailureStage::reserveNumber, "Local invoice number reservation",
             "La reserva local del número de factura"},
            {ReturnFailureStage::onlinePost, "ERP return posting", "El registro de la devolución en el ERP"},
            {ReturnFailureStage::postedSnapshot, "Downloading the posted return",
             "La descarga de la devolución registrada"},
            {ReturnFailureStage::localSave, "Saving the return to SQLite", "El guardado de la devolución en SQLite"},
            {ReturnFailureStage::refresh, "Refresh invoice and customer", "Actualizar factura y cliente"},
        };
        // One failure without a stage of its own serves all these rows, so the stage passed in
        // decides the first line and the rest stays the same.
        const ErrorMaker storage = make(ReturnStorageException(19, QStringLiteral("UNIQUE constraint failed")));
        for (const Stage& stage : stages) {
            QTest::addRow("en stage %s", stage.english)
                << false << storage << stage.stage
                << QString::fromUtf8(stage.english) + " failed.\nSQLite error 19: UNIQUE constraint failed\n" + lastEn;
            // The English label names the Spanish row as well, which keeps row names plain ASCII.
            QTest::addRow("es stage %s", stage.english)
                << true << storage << stage.stage
                << QString::fromUtf8(stage.spanish) + " falló.\nError SQLite 19: UNIQUE constraint failed\n" + lastEs;
        }
    }

    void message()
    {
        QFETCH(bool, spanish);
        QFETCH(ErrorMaker, error);
        QFETCH(ReturnFailureStage, stage);
        const AppLocalizationsEn english;
        const AppLocalizationsEs castilian;
        // The cast gives both branches a common type, since neither class converts to the other.
        // The reference binds to one of the two locals without copying it.
        const AppLocalizations& localizations = spanish ? static_cast<const AppLocalizations&>(castilian) : english;
        // The failure is built only now, by calling the row's function. QTEST compares the result
        // with the "expected" column of the current row, so that column needs no QFETCH.
        QTEST(returnErrorMessage(localizations, error(), original, stage, uuid), "expected");
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include has to follow the class,
// because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestReturnErrorMessage)
#include "tst_return_error_message.moc"
