<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>LocalSalesFailure</name>
    <message>
        <source>This terminal is missing required sales or currency configuration.</source>
        <translation>Falta configuración de ventas o moneda en este terminal.</translation>
    </message>
    <message>
        <source>No local product matches that scanned code.</source>
        <translation>Ningún producto local coincide con el código.</translation>
    </message>
    <message>
        <source>That product is not allocated to this branch and cannot be sold here.</source>
        <translation>El producto no está asignado a esta sucursal.</translation>
    </message>
    <message>
        <source>That product is obsolete and cannot be sold.</source>
        <translation>El producto está obsoleto y no puede venderse.</translation>
    </message>
    <message>
        <source>The RFID tag is unavailable, already used, or belongs to another branch.</source>
        <translation>La etiqueta RFID no está disponible, ya fue usada o pertenece a otra sucursal.</translation>
    </message>
    <message>
        <source>That RFID tag is already in this sale and cannot be scanned twice.</source>
        <translation>Esa etiqueta RFID ya está en la venta y no puede escanearse dos veces.</translation>
    </message>
    <message>
        <source>Enter valid positive measurement values.</source>
        <translation>Ingrese valores de medición positivos válidos.</translation>
    </message>
    <message>
        <source>Enter a valid quantity. RFID items must remain quantity one.</source>
        <translation>Ingrese una cantidad válida. RFID debe permanecer en uno.</translation>
    </message>
    <message>
        <source>The code is invalid or is not linked to the required POS function.</source>
        <translation>El código no es válido o no tiene la función POS requerida.</translation>
    </message>
    <message>
        <source>Select a valid salesperson before completing the transaction.</source>
        <translation>Seleccione un vendedor válido antes de completar la transacción.</translation>
    </message>
    <message>
        <source>No enabled salesperson with that login name exists at this branch.</source>
        <translation>No existe un vendedor habilitado con ese usuario en esta sucursal.</translation>
    </message>
    <message>
        <source>The discount exceeds the authorising employee&apos;s allowed discount percentage.</source>
        <translation>El descuento supera el porcentaje permitido para el empleado que autoriza.</translation>
    </message>
    <message>
        <source>Lay-by is unavailable on this terminal or no customer is selected.</source>
        <translation>La venta a plazo no está disponible o no hay cliente seleccionado.</translation>
    </message>
    <message>
        <source>Debtor sales are unavailable or the selected customer is not a debtor.</source>
        <translation>La venta a deudor no está disponible o el cliente no es deudor.</translation>
    </message>
    <message>
        <source>The sale exceeds the debtor&apos;s available credit.</source>
        <translation>La venta supera el crédito disponible del deudor.</translation>
    </message>
    <message>
        <source>Check the cart and payments. The transaction is incomplete or invalid.</source>
        <translation>Revise el carrito y los pagos; la transacción está incompleta.</translation>
    </message>
    <message>
        <source>Every duty-free item requires a bill of entry reference and line. Scan a barcode or RFID tag with both details before proceeding.</source>
        <translation>Cada artículo libre de impuestos requiere una referencia y una línea de declaración de importación. Escanee un código de barras o una etiqueta RFID con ambos datos antes de continuar.</translation>
    </message>
    <message>
        <source>Connect to the ERP to create a customer. Customers cannot be created offline.</source>
        <translation>Conéctese al ERP para crear un cliente. No se pueden crear clientes sin conexión.</translation>
    </message>
    <message>
        <source>The ERP could not confirm customer creation. Check the details and retry.</source>
        <translation>El ERP no pudo confirmar la creación del cliente. Revise los datos y vuelva a intentarlo.</translation>
    </message>
    <message>
        <source>Could not load the customer from the ERP. Check the connection and try again.</source>
        <translation>No se pudo cargar el cliente desde el ERP. Compruebe la conexión e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>The customer was created in the ERP. Retry customer sync to make it available on this terminal.</source>
        <translation>El cliente se creó en el ERP. Vuelva a sincronizarlo para poder usarlo en este terminal.</translation>
    </message>
    <message>
        <source>Credit note payment is unavailable. Please try again.</source>
        <translation>El pago con nota de crédito no está disponible. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>The credit note is invalid, used, or has insufficient balance.</source>
        <translation>La nota de crédito no es válida, fue usada o no tiene saldo.</translation>
    </message>
    <message>
        <source>The card terminal did not approve the payment. No sale was posted.</source>
        <translation>El terminal de tarjeta no aprobó el pago. No se registró la venta.</translation>
    </message>
    <message>
        <source>Manual card payment requires exactly four numeric digits.</source>
        <translation>El pago manual con tarjeta requiere exactamente cuatro dígitos numéricos.</translation>
    </message>
    <message>
        <source>Cash tender may not exceed the remaining balance by more than R 200.00.</source>
        <translation>El efectivo no puede superar el saldo pendiente por más de R 200.00.</translation>
    </message>
    <message>
        <source>The transaction is safe, but the receipt could not be printed. Check the configured slip printer.</source>
        <translation>La transacción está segura, pero no se pudo imprimir. Revise la impresora configurada.</translation>
    </message>
    <message>
        <source>The local sales operation could not be completed.</source>
        <translation>No se pudo completar la operación de ventas local.</translation>
    </message>
    <message>
        <source>The card terminal approved a payment on this sale. Remove that card payment first: it is refunded on the card terminal.</source>
        <translation>El terminal de tarjeta aprobó un pago de esta venta. Quite primero ese pago con tarjeta: se reembolsará en el terminal de tarjeta.</translation>
    </message>
</context>
<context>
    <name>valtora::AccessLoadingPage</name>
    <message>
        <source>Opening local database…</source>
        <translation>Abriendo la base de datos local…</translation>
    </message>
</context>
<context>
    <name>valtora::AccessUnavailablePage</name>
    <message>
        <source>Local database unavailable</source>
        <translation>Base de datos local no disponible</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
</context>
<context>
    <name>valtora::AppLocalizations</name>
    <message>
        <source>Historical payout download complete: %1 records downloaded.</source>
        <translation>Descarga de pagos históricos completada: %1 registros descargados.</translation>
    </message>
    <message>
        <source>Historical IBT download complete: %1 records downloaded.</source>
        <translation>Descarga de transferencias históricas completada: %1 registros descargados.</translation>
    </message>
</context>
<context>
    <name>valtora::CompanyScrollCue</name>
    <message>
        <source>More above</source>
        <translation>Más arriba</translation>
    </message>
    <message>
        <source>More below</source>
        <translation>Más abajo</translation>
    </message>
</context>
<context>
    <name>valtora::CompanyTopBar</name>
    <message>
        <source>Sign out</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>Open navigation menu</source>
        <extracomment>Tooltip of the button that opens the navigation menu.</extracomment>
        <translation>Abrir el menú de navegación</translation>
    </message>
    <message>
        <source>LOCAL MODE</source>
        <translation>MODO LOCAL</translation>
    </message>
</context>
<context>
    <name>valtora::DashboardHero</name>
    <message>
        <source>Terminal %1</source>
        <extracomment>&quot;Terminal&quot; followed by the terminal number; the word is the same in both languages.</extracomment>
        <translation>Terminal %1</translation>
    </message>
    <message>
        <source>Welcome, %1</source>
        <translation>Bienvenido, %1</translation>
    </message>
    <message>
        <source>Dashboard</source>
        <translation>Panel</translation>
    </message>
    <message>
        <source>Your terminal is configured and ready for local operation.</source>
        <translation>Su terminal está configurada y lista para operar localmente.</translation>
    </message>
</context>
<context>
    <name>valtora::DashboardOverview</name>
    <message>
        <source>Data is stored in local SQLite. Synchronisation is handled externally.</source>
        <translation>Los datos se guardan en SQLite local. La sincronización se gestiona externamente.</translation>
    </message>
</context>
<context>
    <name>valtora::DashboardSections</name>
    <message>
        <source>Dashboard</source>
        <extracomment>Navigation section: the overview.</extracomment>
        <translation>Panel</translation>
    </message>
    <message>
        <source>Point of sale</source>
        <translation>Punto de venta</translation>
    </message>
    <message>
        <source>IBT</source>
        <extracomment>Navigation section: inter-branch transfers; the same in both languages.</extracomment>
        <translation>IBT</translation>
    </message>
    <message>
        <source>Returns</source>
        <translation>Devoluciones</translation>
    </message>
    <message>
        <source>Debtor returns</source>
        <translation>Devoluciones de deudores</translation>
    </message>
    <message>
        <source>Lay-by payments</source>
        <translation>Pagos a plazo</translation>
    </message>
    <message>
        <source>Debtor payments</source>
        <translation>Pagos de deudores</translation>
    </message>
    <message>
        <source>Shift management</source>
        <translation>Gestión de turnos</translation>
    </message>
    <message>
        <source>Invoice lookup</source>
        <translation>Consulta de facturas</translation>
    </message>
    <message>
        <source>RFID rehab</source>
        <translation>Rehabilitacion RFID</translation>
    </message>
    <message>
        <source>Customer sales</source>
        <translation>Ventas por cliente</translation>
    </message>
    <message>
        <source>Reports</source>
        <translation>Informes</translation>
    </message>
    <message>
        <source>Stock lookup</source>
        <translation>Consulta de existencias</translation>
    </message>
    <message>
        <source>Reprints</source>
        <translation>Reimpresiones</translation>
    </message>
    <message>
        <source>Print barcodes</source>
        <translation>Imprimir códigos de barras</translation>
    </message>
    <message>
        <source>Synchronization</source>
        <translation>Sincronización</translation>
    </message>
</context>
<context>
    <name>valtora::DatabaseLoadingPage</name>
    <message>
        <source>Opening local database…</source>
        <extracomment>Shown while the local database is being opened at start-up; ends in the ellipsis character.</extracomment>
        <translation>Abriendo la base de datos local…</translation>
    </message>
</context>
<context>
    <name>valtora::DatabaseUnavailablePage</name>
    <message>
        <source>Local database unavailable</source>
        <translation>Base de datos local no disponible</translation>
    </message>
    <message>
        <source>Provide a valid operational SQLite file using OPERATIONAL_DATABASE_PATH, then restart the app.</source>
        <translation>Proporcione un archivo SQLite operativo válido mediante OPERATIONAL_DATABASE_PATH y reinicie la aplicación.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
</context>
<context>
    <name>valtora::FailureBanner</name>
    <message>
        <source>This device&apos;s online session is no longer valid. Ask an administrator to provision the device again, then restart the app.</source>
        <translation>La sesión en línea de este dispositivo ya no es válida. Pida a un administrador que vuelva a aprovisionar el dispositivo y reinicie la aplicación.</translation>
    </message>
    <message>
        <source>Enter a valid branch ID and terminal number.</source>
        <translation>Ingrese un ID de sucursal y un número de terminal válidos.</translation>
    </message>
    <message>
        <source>That branch is not available in the local database yet.</source>
        <translation>Esa sucursal aún no está disponible en la base de datos local.</translation>
    </message>
    <message>
        <source>Initial setup data could not be synchronized with the ERP. Check the connection and retry.</source>
        <translation>No se pudieron sincronizar los datos de configuración inicial con el ERP. Compruebe la conexión y vuelva a intentarlo.</translation>
    </message>
    <message>
        <source>The login name or password is incorrect.</source>
        <translation>El nombre de usuario o la contraseña son incorrectos.</translation>
    </message>
    <message>
        <source>The local database operation could not be completed.</source>
        <translation>No se pudo completar la operación en la base de datos local.</translation>
    </message>
</context>
<context>
    <name>valtora::FeatureNotAvailablePage</name>
    <message>
        <source>This section is not available yet.</source>
        <translation>Esta sección todavía no está disponible.</translation>
    </message>
    <message>
        <source>Not available yet</source>
        <translation>Todavía no disponible</translation>
    </message>
    <message>
        <source>This section is not part of this version of the terminal.</source>
        <translation>Esta sección no forma parte de esta versión del terminal.</translation>
    </message>
</context>
<context>
    <name>valtora::LocalEmployeeLoginPage</name>
    <message>
        <source> · Terminal %1</source>
        <extracomment>The sign-in header under the title: the branch name, a middle dot and the terminal number.</extracomment>
        <translation> · Terminal %1</translation>
    </message>
    <message>
        <source>Retail operations, beautifully controlled.</source>
        <translation>Operaciones comerciales, perfectamente controladas.</translation>
    </message>
    <message>
        <source>Fast, secure point-of-sale access designed for focused teams and dependable local operation.</source>
        <translation>Acceso rápido y seguro al punto de venta, diseñado para equipos enfocados y una operación local confiable.</translation>
    </message>
    <message>
        <source>LOCAL SQLITE</source>
        <translation>SQLITE LOCAL</translation>
    </message>
    <message>
        <source>Employee sign in</source>
        <translation>Inicio de sesión del empleado</translation>
    </message>
    <message>
        <source>Use the login name and password already assigned to your employee record.</source>
        <translation>Use el nombre de usuario y la contraseña asignados a su registro de empleado.</translation>
    </message>
    <message>
        <source>Login name</source>
        <translation>Nombre de usuario</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Iniciar sesión</translation>
    </message>
    <message>
        <source>Signing in…</source>
        <translation>Iniciando sesión…</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Mostrar contraseña</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>Ocultar contraseña</translation>
    </message>
</context>
<context>
    <name>valtora::LocalShiftManagementPage</name>
    <message>
        <source> payout(s) · </source>
        <translation> pago(s) · </translation>
    </message>
    <message>
        <source>Enter an amount greater than zero, a reference, a supplier or reason, and an authoriser code.</source>
        <translation>Ingrese un importe mayor que cero, una referencia, un proveedor o motivo y un código de autorización.</translation>
    </message>
    <message>
        <source>The authoriser code is invalid or does not have the required level.</source>
        <translation>El código de autorización no es válido o no tiene el nivel requerido.</translation>
    </message>
    <message>
        <source>This shift is no longer open.</source>
        <translation>Este turno ya no está abierto.</translation>
    </message>
    <message>
        <source>The shift operation could not be completed in the local database.</source>
        <translation>No se pudo completar la operación del turno en la base de datos local.</translation>
    </message>
    <message>
        <source>The ERP could not close the shift. The shift remains open. Check the connection and try again.</source>
        <translation>El ERP no pudo cerrar el turno. El turno sigue abierto. Revise la conexión e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Connect to the server and sync all transactions before closing the shift. The shift is still open.</source>
        <translation>Conéctese al servidor y sincronice todas las transacciones antes de cerrar el turno. El turno sigue abierto.</translation>
    </message>
    <message>
        <source>Payout saved to the local database and marked for synchronisation.</source>
        <translation>El pago se guardó en la base de datos local y se marcó para sincronización.</translation>
    </message>
    <message>
        <source>The payout was saved, but its slip could not be printed. Check the configured slip printer.</source>
        <translation>El pago se guardó, pero no se pudo imprimir el comprobante. Revise la impresora de comprobantes configurada.</translation>
    </message>
    <message>
        <source>The shift was closed, but server slip data was unavailable, so no slip was printed.</source>
        <translation>El turno se cerró, pero los datos del comprobante del servidor no estaban disponibles, por lo que no se imprimió.</translation>
    </message>
    <message>
        <source>The shift was closed, but its slip could not be printed. Check the configured slip printer.</source>
        <translation>El turno se cerró, pero no se pudo imprimir el comprobante. Revise la impresora de comprobantes configurada.</translation>
    </message>
    <message>
        <source>Interim report</source>
        <translation>Informe provisional</translation>
    </message>
    <message>
        <source>Live system-calculated totals for the current open shift.</source>
        <translation>Totales calculados por el sistema para el turno abierto actual.</translation>
    </message>
    <message>
        <source>Refresh totals</source>
        <translation>Actualizar totales</translation>
    </message>
    <message>
        <source>Sales summary</source>
        <translation>Resumen de ventas</translation>
    </message>
    <message>
        <source>Total sales</source>
        <translation>Ventas totales</translation>
    </message>
    <message>
        <source>VAT received</source>
        <translation>IVA recibido</translation>
    </message>
    <message>
        <source>Discounts</source>
        <translation>Descuentos</translation>
    </message>
    <message>
        <source>Returns</source>
        <translation>Devoluciones</translation>
    </message>
    <message>
        <source>Debtor sales</source>
        <translation>Ventas a deudores</translation>
    </message>
    <message>
        <source>Transactions</source>
        <translation>Transacciones</translation>
    </message>
    <message>
        <source>Payment breakdown</source>
        <translation>Desglose de pagos</translation>
    </message>
    <message>
        <source>Cash</source>
        <translation>Efectivo</translation>
    </message>
    <message>
        <source>Card</source>
        <translation>Tarjeta</translation>
    </message>
    <message>
        <source>Cheque</source>
        <translation>Cheque</translation>
    </message>
    <message>
        <source>Voucher</source>
        <translation>Vale</translation>
    </message>
    <message>
        <source>Credit note</source>
        <translation>Nota de crédito</translation>
    </message>
    <message>
        <source>EFT</source>
        <translation>EFT</translation>
    </message>
    <message>
        <source>Other activity</source>
        <translation>Otra actividad</translation>
    </message>
    <message>
        <source>Payout</source>
        <translation>Pago</translation>
    </message>
    <message>
        <source>Lay-by</source>
        <translation>Apartado</translation>
    </message>
    <message>
        <source>Banking total (cash - payouts)</source>
        <translation>Total bancario (efectivo - pagos)</translation>
    </message>
    <message>
        <source>Payouts for this shift</source>
        <translation>Pagos de este turno</translation>
    </message>
    <message>
        <source>Capture a petty-cash expense or supplier purchase against the active shift.</source>
        <translation>Registre un gasto de caja menor o una compra a proveedor en el turno activo.</translation>
    </message>
    <message>
        <source>Expense</source>
        <translation>Gasto</translation>
    </message>
    <message>
        <source>Purchase</source>
        <translation>Compra</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Importe</translation>
    </message>
    <message>
        <source>Authoriser code</source>
        <translation>Código de autorización</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Reference</source>
        <translation>Referencia</translation>
    </message>
    <message>
        <source>Supplier / reason</source>
        <translation>Proveedor / motivo</translation>
    </message>
    <message>
        <source>A supervisor or manager at level 16 or above must authorise this action.</source>
        <translation>Un supervisor o gerente de nivel 16 o superior debe autorizar esta acción.</translation>
    </message>
    <message>
        <source>Save payout</source>
        <translation>Guardar pago</translation>
    </message>
    <message>
        <source>Closed-shift reconciliation</source>
        <translation>Conciliación de turnos cerrados</translation>
    </message>
    <message>
        <source>Supervisor authorisation is required before closed shifts and tender differences are shown.</source>
        <translation>Se requiere autorización del supervisor antes de mostrar los turnos cerrados y las diferencias de pago.</translation>
    </message>
    <message>
        <source>Load closed shifts</source>
        <translation>Cargar turnos cerrados</translation>
    </message>
    <message>
        <source>Closed shift</source>
        <translation>Turno cerrado</translation>
    </message>
    <message>
        <source>Generate reconciliation</source>
        <translation>Generar conciliación</translation>
    </message>
    <message>
        <source>No closed shifts are available for this branch and terminal.</source>
        <translation>No hay turnos cerrados disponibles para esta sucursal y terminal.</translation>
    </message>
    <message>
        <source>Shift details</source>
        <translation>Detalles del turno</translation>
    </message>
    <message>
        <source>Shift number</source>
        <translation>Número de turno</translation>
    </message>
    <message>
        <source>Cashier</source>
        <translation>Cajero</translation>
    </message>
    <message>
        <source>Ended</source>
        <translation>Fin</translation>
    </message>
    <message>
        <source>Expected</source>
        <translation>Esperado</translation>
    </message>
    <message>
        <source>Actual</source>
        <translation>Real</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>Diferencia</translation>
    </message>
    <message>
        <source>Close the active shift</source>
        <translation>Cerrar el turno activo</translation>
    </message>
    <message>
        <source>An online connection is required to close the shift. Enter the counted actual tender values; blank fields are submitted as zero.</source>
        <translation>Se requiere conexión al servidor para cerrar el turno. Ingrese los valores reales contados; los campos vacíos se envían como cero.</translation>
    </message>
    <message>
        <source>Actual cash</source>
        <translation>Efectivo real</translation>
    </message>
    <message>
        <source>Actual card</source>
        <translation>Tarjeta real</translation>
    </message>
    <message>
        <source>Actual cheque</source>
        <translation>Cheque real</translation>
    </message>
    <message>
        <source>Actual voucher</source>
        <translation>Vale real</translation>
    </message>
    <message>
        <source>Actual credit note</source>
        <translation>Nota de crédito real</translation>
    </message>
    <message>
        <source>Actual EFT</source>
        <translation>EFT real</translation>
    </message>
    <message>
        <source>Actual payout</source>
        <translation>Pago real</translation>
    </message>
    <message>
        <source>Close shift</source>
        <translation>Cerrar turno</translation>
    </message>
    <message>
        <source>Shift management</source>
        <translation>Gestión de turnos</translation>
    </message>
    <message>
        <source>Manage the active shift, payouts, reconciliation, and shift close.</source>
        <translation>Administre el turno activo, los pagos, la conciliación y el cierre del turno.</translation>
    </message>
    <message>
        <source>OPEN SHIFT</source>
        <translation>TURNO ABIERTO</translation>
    </message>
    <message>
        <source>Branch</source>
        <translation>Sucursal</translation>
    </message>
    <message>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>Overview</source>
        <translation>Resumen</translation>
    </message>
    <message>
        <source>Reconciliation</source>
        <translation>Conciliación</translation>
    </message>
    <message>
        <source>The shift was closed, but the bank terminal batch closure could not be confirmed. Check the bank terminal before closing its batch manually.</source>
        <translation>El turno se cerró, pero no se pudo confirmar el cierre del lote del terminal bancario. Revise el terminal bancario antes de cerrar su lote manualmente.</translation>
    </message>
    <message>
        <source>Close this shift?</source>
        <translation>¿Cerrar este turno?</translation>
    </message>
    <message>
        <source>The shift must close successfully in the ERP before it can close locally. A slip will print using server data and you will be signed out. If the server is unavailable, the shift will stay open and you will stay signed in.</source>
        <translation>El turno debe cerrarse correctamente en el ERP antes de cerrarse localmente. Se imprimirá un comprobante con datos del servidor y se cerrará su sesión. Si el servidor no está disponible, el turno y su sesión permanecerán abiertos.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Close and sign out</source>
        <translation>Cerrar y salir</translation>
    </message>
</context>
<context>
    <name>valtora::NavigationPane</name>
    <message>
        <source>LOCAL MODE</source>
        <translation>MODO LOCAL</translation>
    </message>
</context>
<context>
    <name>valtora::QuickActionsPanel</name>
    <message>
        <source>New sale</source>
        <translation>Nueva venta</translation>
    </message>
    <message>
        <source>Invoice lookup</source>
        <translation>Consulta de facturas</translation>
    </message>
    <message>
        <source>Manage shift</source>
        <translation>Gestionar turno</translation>
    </message>
    <message>
        <source>Stock lookup</source>
        <translation>Consulta de existencias</translation>
    </message>
    <message>
        <source>Customer sales</source>
        <translation>Ventas por cliente</translation>
    </message>
    <message>
        <source>Debtor returns</source>
        <translation>Devoluciones de deudores</translation>
    </message>
    <message>
        <source>Quick actions</source>
        <translation>Acciones rápidas</translation>
    </message>
</context>
<context>
    <name>valtora::ReceiptLabels</name>
    <message>
        <source>TAX INVOICE</source>
        <translation>FACTURA FISCAL</translation>
    </message>
    <message>
        <source>QUOTATION</source>
        <translation>COTIZACION</translation>
    </message>
    <message>
        <source>LAY-BY SLIP</source>
        <translation>COMPROBANTE DE APARTADO</translation>
    </message>
    <message>
        <source>GIFT INVOICE</source>
        <translation>FACTURA DE REGALO</translation>
    </message>
    <message>
        <source>Assistant</source>
        <translation>Asistente</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Cliente</translation>
    </message>
    <message>
        <source>Customer number</source>
        <translation>Numero de cliente</translation>
    </message>
    <message>
        <source>VAT no.</source>
        <translation>N.º IVA</translation>
    </message>
    <message>
        <source>CRN</source>
        <translation>CRN</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Teléfono</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Correo</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Sitio web</translation>
    </message>
    <message>
        <source>Ref no.</source>
        <translation>N.º ref.</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Hora</translation>
    </message>
    <message>
        <source>Base</source>
        <translation>Base</translation>
    </message>
    <message>
        <source>Discount</source>
        <translation>Descuento</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Cantidad</translation>
    </message>
    <message>
        <source>Line total</source>
        <translation>Total de linea</translation>
    </message>
    <message>
        <source>Total due</source>
        <translation>Total a pagar</translation>
    </message>
    <message>
        <source>Invoice amount</source>
        <translation>Importe de la factura</translation>
    </message>
    <message>
        <source>Balance left</source>
        <translation>Saldo pendiente</translation>
    </message>
    <message>
        <source>VAT charged</source>
        <translation>IVA cobrado</translation>
    </message>
    <message>
        <source>No. of items</source>
        <translation>N.º de artículos</translation>
    </message>
    <message>
        <source>Total discount</source>
        <translation>Descuento total</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Cambio</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>Empresa</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Direccion</translation>
    </message>
    <message>
        <source>Cell</source>
        <translation>Movil</translation>
    </message>
    <message>
        <source>Duty-free passenger</source>
        <translation>Pasajero libre de impuestos</translation>
    </message>
    <message>
        <source>First name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Surname</source>
        <translation>Apellido</translation>
    </message>
    <message>
        <source>Passport no.</source>
        <translation>N.º pasaporte</translation>
    </message>
    <message>
        <source>Class</source>
        <translation>Clase</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Genero</translation>
    </message>
    <message>
        <source>Seat</source>
        <translation>Asiento</translation>
    </message>
    <message>
        <source>Destination</source>
        <translation>Destino</translation>
    </message>
    <message>
        <source>Flight no.</source>
        <translation>N.º vuelo</translation>
    </message>
    <message>
        <source>Carrier</source>
        <translation>Aerolinea</translation>
    </message>
    <message>
        <source>Credit note</source>
        <translation>Nota de crédito</translation>
    </message>
    <message>
        <source>Credit note number</source>
        <translation>Número de nota de crédito</translation>
    </message>
    <message>
        <source>Original value</source>
        <translation>Valor original</translation>
    </message>
    <message>
        <source>Amount used</source>
        <translation>Importe utilizado</translation>
    </message>
    <message>
        <source>Remaining balance</source>
        <translation>Saldo restante</translation>
    </message>
</context>
<context>
    <name>valtora::ReturnErrorMessage</name>
    <message>
        <source>The ERP response could not be confirmed. Keep this return open and select Process return to check the same request. Do not create another return or issue another refund.</source>
        <translation>No se pudo confirmar la respuesta del ERP. Mantenga esta devolucion abierta y seleccione Procesar devolucion para comprobar la misma solicitud. No cree otra devolucion ni emita otro reembolso.</translation>
    </message>
    <message>
        <source>Return invoice: %1</source>
        <translation>Factura de devolucion: %1</translation>
    </message>
    <message>
        <source>Original invoice: %1
Transaction: %2</source>
        <translation>Factura original: %1
Transaccion: %2</translation>
    </message>
    <message>
        <source>Offline, returns not available.</source>
        <translation>Sin conexion, devoluciones no disponibles.</translation>
    </message>
    <message>
        <source>ERP accepted return %1, but %2 failed.
%3
Select Process return to retry saving it without posting another return.</source>
        <translation>El ERP acepto la devolucion %1, pero %2 fallo.
%3
Seleccione Procesar devolucion para reintentar el guardado sin registrar otra devolucion.</translation>
    </message>
    <message>
        <source>%1 failed.
%2</source>
        <translation>%1 fallo.
%2</translation>
    </message>
    <message>
        <source>Invoice lookup</source>
        <translation>La consulta de la factura</translation>
    </message>
    <message>
        <source>Return authorisation</source>
        <translation>La autorizacion de la devolucion</translation>
    </message>
    <message>
        <source>Local invoice number reservation</source>
        <translation>La reserva local del numero de factura</translation>
    </message>
    <message>
        <source>ERP return posting</source>
        <translation>El registro de la devolucion en el ERP</translation>
    </message>
    <message>
        <source>Downloading the posted return</source>
        <translation>La descarga de la devolucion registrada</translation>
    </message>
    <message>
        <source>Saving the return to SQLite</source>
        <translation>El guardado de la devolucion en SQLite</translation>
    </message>
    <message>
        <source>Refresh invoice and customer</source>
        <translation>Actualizar factura y cliente</translation>
    </message>
    <message>
        <source>SQLite error %1: %2</source>
        <translation>Error SQLite %1: %2</translation>
    </message>
    <message>
        <source>Invalid return data: %1. Expected %2; received %3.</source>
        <translation>Datos de devolucion invalidos: %1. Se esperaba %2; se recibio %3.</translation>
    </message>
    <message>
        <source>ERP did not provide an error message.</source>
        <translation>El ERP no proporciono un mensaje de error.</translation>
    </message>
    <message>
        <source>no response</source>
        <translation>sin respuesta</translation>
    </message>
    <message>
        <source>Manual card payment requires exactly four numeric digits.</source>
        <translation>El pago manual con tarjeta requiere exactamente cuatro digitos numericos.</translation>
    </message>
    <message>
        <source>The card terminal did not approve the payment. No sale was posted.</source>
        <translation>El terminal de tarjeta no aprobo el pago. No se registro la venta.</translation>
    </message>
    <message>
        <source>No matching open shift was found for this terminal. Check the active shift and terminal setup.</source>
        <translation>No se encontro un turno abierto correspondiente a este terminal. Compruebe el turno activo y la configuracion del terminal.</translation>
    </message>
    <message>
        <source>The code is invalid or is not linked to the required POS function.</source>
        <translation>El codigo no es valido o no tiene la funcion POS requerida.</translation>
    </message>
    <message>
        <source>This terminal is missing required sales or currency configuration.</source>
        <translation>Falta configuracion de ventas o moneda en este terminal.</translation>
    </message>
</context>
<context>
    <name>valtora::SalesPostedDialog</name>
    <message>
        <source>Transaction complete</source>
        <translation>Transacción completa</translation>
    </message>
    <message>
        <source>New sale</source>
        <translation>Nueva venta</translation>
    </message>
    <message>
        <source>Quotation %1 was saved locally and marked pending for synchronisation.</source>
        <translation>La cotización %1 se guardó localmente y quedó pendiente de sincronización.</translation>
    </message>
    <message>
        <source>Lay-by %1 was saved locally with its outstanding balance.</source>
        <translation>La venta a plazo %1 se guardó localmente.</translation>
    </message>
    <message>
        <source>Debtor invoice %1 was saved locally.</source>
        <translation>La factura deudora %1 se guardó localmente.</translation>
    </message>
    <message>
        <source>Invoice %1 was saved locally and marked pending for synchronisation.</source>
        <translation>La factura %1 se guardó localmente y quedó pendiente de sincronización.</translation>
    </message>
    <message>
        <source>The transaction is safe, but the receipt could not be printed. Check the configured slip printer.</source>
        <translation>La transacción está segura, pero no se pudo imprimir. Revise la impresora configurada.</translation>
    </message>
</context>
<context>
    <name>valtora::SalesWorkspace</name>
    <message>
        <source> record(s) found</source>
        <translation> registro(s) encontrado(s)</translation>
    </message>
    <message>
        <source>This terminal is missing required sales or currency configuration.</source>
        <translation>Falta configuración de ventas o moneda en este terminal.</translation>
    </message>
    <message>
        <source>Scan barcode or RFID</source>
        <translation>Escanear código de barras o RFID</translation>
    </message>
    <message>
        <source>24 characters is RFID. For measured items use a code such as W0000151899-12.</source>
        <translation>24 caracteres es RFID. Para artículos medidos use un código como W0000151899-12.</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Cantidad</translation>
    </message>
    <message>
        <source>Add item</source>
        <translation>Agregar artículo</translation>
    </message>
    <message>
        <source>Matching barcodes</source>
        <translation>Códigos de barras coincidentes</translation>
    </message>
    <message>
        <source>VAT refund details added</source>
        <translation>Datos de devolución de IVA añadidos</translation>
    </message>
    <message>
        <source>Walk-in sale</source>
        <translation>Venta sin cliente</translation>
    </message>
    <message>
        <source>Duty-free passenger</source>
        <translation>Pasajero libre de impuestos</translation>
    </message>
    <message>
        <source>Current sale</source>
        <translation>Venta actual</translation>
    </message>
    <message>
        <source>Ready to scan</source>
        <translation>Listo para escanear</translation>
    </message>
    <message>
        <source>Scan a product or enter its barcode to start this sale.</source>
        <translation>Escanee un producto o ingrese su código para iniciar la venta.</translation>
    </message>
    <message>
        <source>Sale total</source>
        <translation>Total de venta</translation>
    </message>
    <message>
        <source>Create lay-by</source>
        <translation>Crear venta a plazo</translation>
    </message>
    <message>
        <source>Discount whole sale</source>
        <translation>Descontar toda la venta</translation>
    </message>
    <message>
        <source>Create quotation</source>
        <translation>Crear cotización</translation>
    </message>
    <message>
        <source>Clear sale</source>
        <translation>Vaciar venta</translation>
    </message>
    <message>
        <source>Bill of entry: </source>
        <translation>Declaración de importación: </translation>
    </message>
    <message>
        <source> · Line </source>
        <translation> · Línea </translation>
    </message>
    <message>
        <source>Old price</source>
        <translation>Precio anterior</translation>
    </message>
    <message>
        <source>New price</source>
        <translation>Precio nuevo</translation>
    </message>
    <message>
        <source>% off</source>
        <translation>% de descuento</translation>
    </message>
    <message>
        <source>Unit price</source>
        <translation>Precio unitario</translation>
    </message>
    <message>
        <source>Edit quantity</source>
        <translation>Editar cantidad</translation>
    </message>
    <message>
        <source>Apply authorised discount</source>
        <translation>Aplicar descuento autorizado</translation>
    </message>
    <message>
        <source>Restore authorised price</source>
        <translation>Restaurar precio autorizado</translation>
    </message>
    <message>
        <source>Remove line</source>
        <translation>Eliminar línea</translation>
    </message>
    <message>
        <source>Change customer</source>
        <translation>Cambiar cliente</translation>
    </message>
    <message>
        <source>Select customer</source>
        <translation>Seleccionar cliente</translation>
    </message>
    <message>
        <source>Passport ending </source>
        <translation>Pasaporte terminado en </translation>
    </message>
    <message>
        <source> · Flight </source>
        <translation> · Vuelo </translation>
    </message>
    <message>
        <source>Edit details</source>
        <translation>Editar datos</translation>
    </message>
    <message>
        <source>Passenger and flight details are required before checkout.</source>
        <translation>Los datos del pasajero y del vuelo son obligatorios antes del cobro.</translation>
    </message>
    <message>
        <source>Add details</source>
        <translation>Agregar datos</translation>
    </message>
    <message>
        <source>Salesperson: </source>
        <translation>Vendedor: </translation>
    </message>
    <message>
        <source>Charge debtor account</source>
        <translation>Cargar a cuenta deudora</translation>
    </message>
    <message>
        <source>Complete sale</source>
        <translation>Completar venta</translation>
    </message>
    <message>
        <source>Enter selling price</source>
        <translation>Ingresar precio de venta</translation>
    </message>
    <message>
        <source>Selling price</source>
        <translation>Precio de venta</translation>
    </message>
    <message>
        <source>Creating a quotation requires POS function 44.</source>
        <translation>Crear una cotización requiere la función POS 44.</translation>
    </message>
    <message>
        <source>Clearing every item from this sale requires POS function 1.</source>
        <translation>Eliminar todos los artículos requiere la función POS 1.</translation>
    </message>
    <message>
        <source>Removing this line requires POS function 1.</source>
        <translation>Eliminar esta línea requiere la función POS 1.</translation>
    </message>
    <message>
        <source>Changing this quantity requires the same POS function 1 authorisation as removing a line.</source>
        <translation>Cambiar esta cantidad requiere la misma autorización de la función POS 1 que eliminar una línea.</translation>
    </message>
    <message>
        <source>Restoring the original line price requires POS function 32.</source>
        <translation>Restaurar el precio requiere la función POS 32.</translation>
    </message>
    <message>
        <source>Line discount</source>
        <translation>Descuento de línea</translation>
    </message>
    <message>
        <source>Complete lay-by</source>
        <translation>Completar venta a plazo</translation>
    </message>
</context>
<context>
    <name>valtora::ShiftSlipLabels</name>
    <message>
        <source>PAYOUT SLIP</source>
        <translation>COMPROBANTE DE PAGO</translation>
    </message>
    <message>
        <source>SHIFT CLOSE</source>
        <translation>CIERRE DE TURNO</translation>
    </message>
    <message>
        <source>Payout number</source>
        <translation>Número de pago</translation>
    </message>
    <message>
        <source>Shift number</source>
        <translation>Número de turno</translation>
    </message>
    <message>
        <source>Terminal number</source>
        <translation>Número de terminal</translation>
    </message>
    <message>
        <source>Cashier</source>
        <translation>Cajero</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>Ended</source>
        <translation>Fin</translation>
    </message>
    <message>
        <source>Printed</source>
        <translation>Impreso</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Expense</source>
        <translation>Gasto</translation>
    </message>
    <message>
        <source>Purchase</source>
        <translation>Compra</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Importe</translation>
    </message>
    <message>
        <source>Reference</source>
        <translation>Referencia</translation>
    </message>
    <message>
        <source>Supplier / reason</source>
        <translation>Proveedor / motivo</translation>
    </message>
    <message>
        <source>Sales summary</source>
        <translation>Resumen de ventas</translation>
    </message>
    <message>
        <source>Total sales</source>
        <translation>Ventas totales</translation>
    </message>
    <message>
        <source>Non-debtor sales</source>
        <translation>Ventas sin crédito</translation>
    </message>
    <message>
        <source>Debtor sales</source>
        <translation>Ventas a deudores</translation>
    </message>
    <message>
        <source>Cash sales</source>
        <translation>Ventas en efectivo</translation>
    </message>
    <message>
        <source>Returns</source>
        <translation>Devoluciones</translation>
    </message>
    <message>
        <source>VAT received</source>
        <translation>IVA recibido</translation>
    </message>
    <message>
        <source>Reconciliation</source>
        <translation>Conciliación</translation>
    </message>
    <message>
        <source>Expected</source>
        <translation>Esperado</translation>
    </message>
    <message>
        <source>Actual</source>
        <translation>Real</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>Diferencia</translation>
    </message>
    <message>
        <source>Other activity</source>
        <translation>Otra actividad</translation>
    </message>
    <message>
        <source>Discounts</source>
        <translation>Descuentos</translation>
    </message>
    <message>
        <source>Payout</source>
        <translation>Pago</translation>
    </message>
    <message>
        <source>Payout count</source>
        <translation>Cantidad de pagos</translation>
    </message>
    <message>
        <source>Lay-by payments</source>
        <translation>Pagos a plazo</translation>
    </message>
    <message>
        <source>Debtor payments</source>
        <translation>Pagos de deudores</translation>
    </message>
    <message>
        <source>Vouchers sold</source>
        <translation>Vales vendidos</translation>
    </message>
    <message>
        <source>Credit notes issued</source>
        <translation>Notas de crédito emitidas</translation>
    </message>
    <message>
        <source>Credit note count</source>
        <translation>Cantidad de notas de crédito</translation>
    </message>
    <message>
        <source>Transfers out</source>
        <translation>Transferencias enviadas</translation>
    </message>
    <message>
        <source>Transfers in</source>
        <translation>Transferencias recibidas</translation>
    </message>
    <message>
        <source>Transactions</source>
        <translation>Transacciones</translation>
    </message>
    <message>
        <source>Items sold</source>
        <translation>Artículos vendidos</translation>
    </message>
    <message>
        <source>Payment breakdown</source>
        <translation>Desglose de pagos</translation>
    </message>
    <message>
        <source>Cash</source>
        <translation>Efectivo</translation>
    </message>
    <message>
        <source>Card</source>
        <translation>Tarjeta</translation>
    </message>
    <message>
        <source>Cheque</source>
        <translation>Cheque</translation>
    </message>
    <message>
        <source>Voucher</source>
        <translation>Vale</translation>
    </message>
    <message>
        <source>Credit note</source>
        <translation>Nota de crédito</translation>
    </message>
    <message>
        <source>EFT</source>
        <translation>EFT</translation>
    </message>
    <message>
        <source>Banking total (cash + cheque - payouts)</source>
        <translation>Total bancario (efectivo + cheque - pagos)</translation>
    </message>
</context>
<context>
    <name>valtora::SyncStatusStrip</name>
    <message>
        <source>Preparing historical invoice download</source>
        <translation>Preparando la descarga de facturas históricas</translation>
    </message>
    <message>
        <source>Downloading historical invoices: %1 records downloaded</source>
        <translation>Descargando facturas históricas: %1 registros descargados</translation>
    </message>
    <message>
        <source>Preparing historical payout download</source>
        <translation>Preparando la descarga de pagos históricos</translation>
    </message>
    <message>
        <source>Downloading historical payouts: %1 records downloaded</source>
        <translation>Descargando pagos históricos: %1 registros descargados</translation>
    </message>
    <message>
        <source>Preparing historical IBT download</source>
        <translation>Preparando la descarga de transferencias históricas</translation>
    </message>
    <message>
        <source>Downloading historical IBTs: %1 records downloaded</source>
        <translation>Descargando transferencias históricas: %1 registros descargados</translation>
    </message>
    <message>
        <source>Preparing synchronization</source>
        <translation>Preparando la sincronización</translation>
    </message>
    <message>
        <source>Uploading %1 local changes</source>
        <extracomment>%1 is the number of commands in the batch being sent.</extracomment>
        <translation>Subiendo %1 cambios locales</translation>
    </message>
    <message>
        <source>Backfilling %1</source>
        <extracomment>%1 is the table being downloaded again; it may be empty.</extracomment>
        <translation>Recargando %1</translation>
    </message>
    <message>
        <source>Downloading %1</source>
        <extracomment>%1 is the table being downloaded; it may be empty.</extracomment>
        <translation>Descargando %1</translation>
    </message>
    <message>
        <source>Synchronizing</source>
        <translation>Sincronizando</translation>
    </message>
    <message>
        <source>Online — synchronization needs attention</source>
        <translation>En línea — la sincronización requiere atención</translation>
    </message>
    <message>
        <source>Idle — nothing to synchronize</source>
        <translation>Inactivo — no hay nada que sincronizar</translation>
    </message>
    <message>
        <source>Not configured</source>
        <translation>No configurada</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Listo</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>En linea</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Sin conexion</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fallidos</translation>
    </message>
    <message>
        <source>Run synchronization now</source>
        <translation>Ejecutar sincronización ahora</translation>
    </message>
    <message>
        <source>Open synchronization details</source>
        <translation>Abrir detalles de sincronización</translation>
    </message>
    <message>
        <source>Last run: %1 up, %2 down</source>
        <extracomment>The last run&apos;s counts: %1 commands uploaded, %2 rows downloaded.</extracomment>
        <translation>Última ejecución: %1 subidos, %2 descargados</translation>
    </message>
</context>
<context>
    <name>valtora::TerminalRegistrationPage</name>
    <message>
        <source>Retail operations, beautifully controlled.</source>
        <translation>Operaciones comerciales, perfectamente controladas.</translation>
    </message>
    <message>
        <source>Fast, secure point-of-sale access designed for focused teams and dependable local operation.</source>
        <translation>Acceso rápido y seguro al punto de venta, diseñado para equipos enfocados y una operación local confiable.</translation>
    </message>
    <message>
        <source>LOCAL SQLITE</source>
        <translation>SQLITE LOCAL</translation>
    </message>
    <message>
        <source>Register this device</source>
        <translation>Registrar este dispositivo</translation>
    </message>
    <message>
        <source>Enter the branch ID and terminal number assigned to this device. Their records have already been downloaded from the ERP.</source>
        <translation>Ingrese el ID de sucursal y el número de terminal asignados a este dispositivo. Sus registros ya se descargaron del ERP.</translation>
    </message>
    <message>
        <source>Branch ID</source>
        <translation>ID de sucursal</translation>
    </message>
    <message>
        <source>Terminal number</source>
        <translation>Número de terminal</translation>
    </message>
    <message>
        <source>Register device</source>
        <translation>Registrar dispositivo</translation>
    </message>
    <message>
        <source>Registering device…</source>
        <translation>Registrando dispositivo…</translation>
    </message>
    <message>
        <source>Retry setup sync</source>
        <translation>Reintentar sincronización</translation>
    </message>
    <message>
        <source>Branch and terminal records are downloaded securely from your company&apos;s ERP before the device is registered.</source>
        <translation>Los registros de sucursales y terminales se descargan de forma segura desde el ERP de su empresa antes de registrar el dispositivo.</translation>
    </message>
</context>
<context>
    <name>valtora::TerminalStatusCard</name>
    <message>
        <source>Terminal ready</source>
        <translation>Terminal lista</translation>
    </message>
    <message>
        <source>LOCAL MODE</source>
        <translation>MODO LOCAL</translation>
    </message>
    <message>
        <source>Employee</source>
        <translation>Empleado</translation>
    </message>
    <message>
        <source>Branch</source>
        <translation>Sucursal</translation>
    </message>
    <message>
        <source>Terminal</source>
        <extracomment>Label of the terminal number; the same word in both languages.</extracomment>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Shift number</source>
        <translation>Número de turno</translation>
    </message>
</context>
</TS>
