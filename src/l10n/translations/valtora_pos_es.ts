<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>GuardedAction</name>
    <message>
        <source>Something went wrong. Try again.</source>
        <translation>Algo salió mal. Inténtelo de nuevo.</translation>
    </message>
</context>
<context>
    <name>LocalSalesFailure</name>
    <message>
        <source>The sale that was in progress could not be recovered. Start it again, and check any card payment taken for it on the card terminal.</source>
        <translation>No se pudo recuperar la venta que estaba en curso. Iníciela de nuevo y revise en el terminal de tarjeta cualquier pago con tarjeta tomado para ella.</translation>
    </message>
    <message>
        <source>Card money of this sale is not accounted for yet. Follow the notice beside the sale total before the sale is completed or left.</source>
        <translation>Hay dinero con tarjeta de esta venta que todavía no está aclarado. Siga el aviso junto al total de la venta antes de completar la venta o dejarla.</translation>
    </message>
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
    <message>
        <source>A debtor sale or a quotation carries no payments, and the card terminal approved a payment on this sale. Remove that card payment first: it is refunded on the card terminal.</source>
        <translation>Una venta a deudor o una cotización no lleva pagos, y el terminal de tarjeta aprobó un pago de esta venta. Quite primero ese pago con tarjeta: se reembolsará en el terminal de tarjeta.</translation>
    </message>
    <message>
        <source>The pay type of a card payment on this sale is no longer offered. Remove that card payment: it is refunded on the card terminal.</source>
        <translation>El tipo de pago de un pago con tarjeta de esta venta ya no se ofrece. Quite ese pago con tarjeta: se reembolsará en el terminal de tarjeta.</translation>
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
    <name>valtora::CustomerCreateForm</name>
    <message>
        <source>Create a cash customer</source>
        <translation>Crear cliente de contado</translation>
    </message>
    <message>
        <source>An online ERP connection is required. The customer is created in the ERP and synced to this terminal before use.</source>
        <translation>Se requiere conexión al ERP. El cliente se crea en el ERP y se sincroniza con este terminal antes de usarlo.</translation>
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
        <source>Cell</source>
        <translation>Celular</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Correo</translation>
    </message>
    <message>
        <source>Business details &amp; other options</source>
        <translation>Datos de empresa y otras opciones</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>Empresa</translation>
    </message>
    <message>
        <source>VAT number</source>
        <translation>Número de IVA</translation>
    </message>
    <message>
        <source>Company registration number</source>
        <translation>Número de registro de la empresa</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Teléfono</translation>
    </message>
    <message>
        <source>Customer purchases without VAT</source>
        <translation>El cliente compra sin IVA</translation>
    </message>
    <message>
        <source>Enter a name, surname, or company.</source>
        <translation>Introduzca un nombre, apellido o empresa.</translation>
    </message>
    <message>
        <source>Enter a valid email address.</source>
        <translation>Introduzca un correo electrónico válido.</translation>
    </message>
    <message>
        <source>This field is required.</source>
        <translation>Este campo es obligatorio.</translation>
    </message>
</context>
<context>
    <name>valtora::CustomerPickerDialog</name>
    <message>
        <source>Customer &amp; receipt details</source>
        <translation>Cliente y datos del recibo</translation>
    </message>
    <message>
        <source>Select a customer</source>
        <translation>Seleccionar cliente</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Cliente</translation>
    </message>
    <message>
        <source>VAT refund details</source>
        <translation>Devolución de IVA</translation>
    </message>
    <message>
        <source>Walk-in sale</source>
        <translation>Venta sin cliente</translation>
    </message>
    <message>
        <source>Customer number, exact name, company, or cell</source>
        <translation>Número, nombre exacto, empresa o celular</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Create customer</source>
        <translation>Crear cliente</translation>
    </message>
    <message>
        <source>No matching customers found.</source>
        <translation>No se encontraron clientes.</translation>
    </message>
    <message>
        <source>Back to customer search</source>
        <translation>Volver a buscar clientes</translation>
    </message>
    <message>
        <source>Optional receipt details</source>
        <translation>Datos opcionales del recibo</translation>
    </message>
    <message>
        <source>Add passport and address details for this sale&apos;s receipt, with or without a customer. You can leave either field blank. VAT charged on this sale stays the same.</source>
        <translation>Añada el pasaporte y la dirección al recibo de esta venta, con o sin un cliente. Puede dejar cualquier campo vacío. El IVA cobrado en esta venta no cambia.</translation>
    </message>
    <message>
        <source>Passport number</source>
        <translation>Número de pasaporte</translation>
    </message>
    <message>
        <source>Street address</source>
        <translation>Dirección</translation>
    </message>
    <message>
        <source>Clear details</source>
        <translation>Borrar datos</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Select or create a customer, or continue as a walk-in.</source>
        <translation>Seleccione o cree un cliente, o continúe sin registrar uno.</translation>
    </message>
    <message>
        <source>Retry customer sync</source>
        <translation>Reintentar sincronización del cliente</translation>
    </message>
    <message>
        <source>Create &amp; apply</source>
        <translation>Crear y aplicar</translation>
    </message>
    <message>
        <source>Apply to sale</source>
        <translation>Aplicar a la venta</translation>
    </message>
</context>
<context>
    <name>valtora::CustomerSalesReportPage</name>
    <message>
        <source>The customer sales report could not be loaded. Please try again.</source>
        <translation>No se pudo cargar el informe de ventas por cliente. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Customer sales reports require a connection to the server. Connect and try again.</source>
        <translation>Los informes de ventas por cliente requieren conexión con el servidor. Conéctese e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>No results found</source>
        <translation>No se encontraron resultados</translation>
    </message>
    <message>
        <source>No completed sales were found for this customer number.</source>
        <translation>No se encontraron ventas completadas para este número de cliente.</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Registros</translation>
    </message>
    <message>
        <source>Total quantity</source>
        <translation>Cantidad total</translation>
    </message>
    <message>
        <source>Total incl. tax</source>
        <translation>Total con impuesto</translation>
    </message>
    <message>
        <source>Invoice no.</source>
        <translation>Factura</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Product ID</source>
        <translation>ID del producto</translation>
    </message>
    <message>
        <source>EAN</source>
        <translation>EAN</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Talla</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Cantidad</translation>
    </message>
    <message>
        <source>Customer number</source>
        <translation>Número de cliente</translation>
    </message>
    <message>
        <source>Run report</source>
        <translation>Ejecutar informe</translation>
    </message>
    <message>
        <source>Customer sales report</source>
        <translation>Informe de ventas por cliente</translation>
    </message>
    <message>
        <source>Review invoiced product history for an exact customer number from the ERP. This report requires an online connection.</source>
        <translation>Revise el historial de productos facturados para un número de cliente exacto desde el ERP. Este informe requiere conexión en línea.</translation>
    </message>
    <message>
        <source>Enter a customer number.</source>
        <translation>Ingrese un número de cliente.</translation>
    </message>
    <message>
        <source>Review customer purchases</source>
        <translation>Revisar compras del cliente</translation>
    </message>
    <message>
        <source>Enter a customer number to load completed, non-void invoice lines.</source>
        <translation>Ingrese un número de cliente para cargar líneas facturadas completadas y no anuladas.</translation>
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
    <name>valtora::DashboardPage</name>
    <message>
        <source>Sign-out is held: a supervisor must first acknowledge the notice about the lost money journal.</source>
        <translation>El cierre de sesión está retenido: primero un supervisor debe confirmar el aviso sobre el diario de dinero perdido.</translation>
    </message>
    <message>
        <source>Sign-out is held: money work is not finished.</source>
        <translation>El cierre de sesión está retenido: hay operaciones de dinero sin terminar.</translation>
    </message>
    <message>
        <source>the lay-by payment</source>
        <translation>el pago a plazo</translation>
    </message>
    <message>
        <source>the lay-by refund</source>
        <translation>el reembolso del plazo</translation>
    </message>
    <message>
        <source>the check of card money that cannot be read</source>
        <translation>la revisión del dinero con tarjeta que no se puede leer</translation>
    </message>
    <message>
        <source>the debtor payment</source>
        <translation>el pago de deudor</translation>
    </message>
    <message>
        <source>the debtor return</source>
        <translation>la devolución de deudor</translation>
    </message>
    <message>
        <source>the return</source>
        <translation>la devolución</translation>
    </message>
    <message>
        <source>the sale&apos;s card payment</source>
        <translation>el pago con tarjeta de la venta</translation>
    </message>
    <message>
        <source>Sign-out is held: finish %1 in %2.</source>
        <translation>El cierre de sesión está retenido: termine %1 en %2.</translation>
    </message>
    <message>
        <source>Close the terminal?</source>
        <translation>¿Cerrar el terminal?</translation>
    </message>
    <message>
        <source>The sale in progress holds a card payment the card terminal approved. It stays with the sale and is offered again when the terminal starts.</source>
        <translation>La venta en curso tiene un pago con tarjeta aprobado por el terminal de tarjeta. Se conserva con la venta y se ofrece de nuevo cuando se inicie el terminal.</translation>
    </message>
    <message>
        <source>The card terminal approved a refund in Returns, and no return has recorded it yet. The refund stays pending and is shown again in Returns when the terminal starts.</source>
        <translation>El terminal de tarjeta aprobó un reembolso en Devoluciones y ninguna devolución lo ha registrado todavía. El reembolso sigue pendiente y se muestra de nuevo en Devoluciones cuando se inicie el terminal.</translation>
    </message>
    <message>
        <source>Close the terminal</source>
        <translation>Cerrar el terminal</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>Sign out of this terminal?</source>
        <translation>¿Desea cerrar la sesión en este terminal?</translation>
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
        <translation>Rehabilitación RFID</translation>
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
    <name>valtora::DiscountDialog</name>
    <message>
        <source>New price</source>
        <translation>Precio nuevo</translation>
    </message>
    <message>
        <source>Discount percentage</source>
        <translation>Porcentaje de descuento</translation>
    </message>
    <message>
        <source>Discount amount</source>
        <translation>Importe del descuento</translation>
    </message>
    <message>
        <source>Choose one discount method and enter the authorising employee&apos;s code. The discount cannot exceed that employee&apos;s discount limit.</source>
        <translation>Elija un método de descuento e ingrese el código del empleado que autoriza. El descuento no puede superar el límite de descuento de ese empleado.</translation>
    </message>
    <message>
        <source>How would you like to enter the discount?</source>
        <translation>¿Cómo desea ingresar el descuento?</translation>
    </message>
    <message>
        <source>Discount preview</source>
        <translation>Vista previa del descuento</translation>
    </message>
    <message>
        <source>Old price</source>
        <translation>Precio anterior</translation>
    </message>
    <message>
        <source>Authoriser code</source>
        <translation>Código de autorización</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Apply discount</source>
        <translation>Aplicar descuento</translation>
    </message>
    <message>
        <source>% off</source>
        <translation>% de descuento</translation>
    </message>
</context>
<context>
    <name>valtora::DutyFreeDetailsDialog</name>
    <message>
        <source>Decode scan</source>
        <translation>Decodificar</translation>
    </message>
    <message>
        <source>Duty-free passenger</source>
        <translation>Pasajero libre de impuestos</translation>
    </message>
    <message>
        <source>Enter the passenger and flight details required for this duty-free transaction.</source>
        <translation>Ingrese los datos del pasajero y del vuelo requeridos para esta transacción libre de impuestos.</translation>
    </message>
    <message>
        <source>Scan boarding pass</source>
        <translation>Escanear tarjeta de embarque</translation>
    </message>
    <message>
        <source>Scan to fill the passenger name and flight details. Check the names and complete any missing details below.</source>
        <translation>Escanee para completar el nombre del pasajero y los datos del vuelo. Revise los nombres y complete los datos que falten abajo.</translation>
    </message>
    <message>
        <source>Scan passport</source>
        <translation>Escanear pasaporte</translation>
    </message>
    <message>
        <source>Scan the two-line passport MRZ to fill in first name, surname, passport number and gender. Check the details below.</source>
        <translation>Escanee las dos líneas MRZ del pasaporte para completar el nombre, los apellidos, el número de pasaporte y el género. Revise los datos abajo.</translation>
    </message>
    <message>
        <source>Manual details</source>
        <translation>Datos manuales</translation>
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
        <translation>Género</translation>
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
        <translation>Aerolínea</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message>
        <source>This detail is required.</source>
        <translation>Este dato es obligatorio.</translation>
    </message>
    <message>
        <source>This is not a valid IATA boarding pass scan.</source>
        <translation>El escaneo no es una tarjeta de embarque IATA válida.</translation>
    </message>
    <message>
        <source>This is not a valid passport MRZ scan.</source>
        <translation>El escaneo no es un MRZ de pasaporte válido.</translation>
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
    <name>valtora::HeldOperationWord</name>
    <message>
        <source>Terminal&apos;s journal: approved</source>
        <translation>Diario de la terminal: aprobada</translation>
    </message>
    <message>
        <source>Terminal&apos;s journal: declined</source>
        <translation>Diario de la terminal: rechazada</translation>
    </message>
    <message>
        <source>Card operation the terminal could not account for</source>
        <translation>Operación de tarjeta de la que la terminal no pudo dar cuenta</translation>
    </message>
    <message>
        <source>The card terminal could not say what became of card operation %1. Only if the terminal&apos;s own journal shows it approved, enter a supervisor code to record it as approved.</source>
        <translation>La terminal de tarjetas no pudo indicar qué pasó con la operación de tarjeta %1. Solo si el diario propio de la terminal la muestra aprobada, ingrese un código de supervisor para registrarla como aprobada.</translation>
    </message>
    <message>
        <source>The card terminal could not say what became of card operation %1. Only if the terminal&apos;s own journal shows it declined, enter a supervisor code to record that it moved no money.</source>
        <translation>La terminal de tarjetas no pudo indicar qué pasó con la operación de tarjeta %1. Solo si el diario propio de la terminal la muestra rechazada, ingrese un código de supervisor para registrar que no movió dinero.</translation>
    </message>
    <message>
        <source>Record as approved</source>
        <translation>Registrar como aprobada</translation>
    </message>
    <message>
        <source>Record as declined</source>
        <translation>Registrar como rechazada</translation>
    </message>
</context>
<context>
    <name>valtora::IbtSlipLabels</name>
    <message>
        <source>INTER-BRANCH TRANSFER</source>
        <translation>TRANSFERENCIA ENTRE SUCURSALES</translation>
    </message>
    <message>
        <source>From</source>
        <translation>De</translation>
    </message>
    <message>
        <source>To</source>
        <translation>A</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Turno</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Reference</source>
        <translation>Referencia</translation>
    </message>
    <message>
        <source>Qty</source>
        <translation>Cant.</translation>
    </message>
    <message>
        <source>RFID</source>
        <translation>RFID</translation>
    </message>
    <message>
        <source>Lines</source>
        <translation>Líneas</translation>
    </message>
    <message>
        <source>Total quantity</source>
        <translation>Cantidad total</translation>
    </message>
    <message>
        <source>Sent by</source>
        <translation>Enviado por</translation>
    </message>
    <message>
        <source>Received by</source>
        <translation>Recibido por</translation>
    </message>
</context>
<context>
    <name>valtora::InvoiceDetailsDialog</name>
    <message>
        <source>Invoice details</source>
        <translation>Detalles de la factura</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Cliente</translation>
    </message>
    <message>
        <source>Walk-in customer</source>
        <translation>Cliente ocasional</translation>
    </message>
    <message>
        <source>Total excl. tax</source>
        <translation>Total sin impuesto</translation>
    </message>
    <message>
        <source>VAT</source>
        <translation>IVA</translation>
    </message>
    <message>
        <source>Total incl. tax</source>
        <translation>Total con impuesto</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Línea</translation>
    </message>
    <message>
        <source>EAN</source>
        <translation>EAN</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Cantidad</translation>
    </message>
    <message>
        <source>Price</source>
        <translation>Precio</translation>
    </message>
    <message>
        <source>Discount</source>
        <translation>Descuento</translation>
    </message>
</context>
<context>
    <name>valtora::InvoiceLookupPage</name>
    <message>
        <source>The invoice is no longer available for this branch.</source>
        <translation>La factura ya no está disponible para esta sucursal.</translation>
    </message>
    <message>
        <source>The local database operation could not be completed.</source>
        <translation>No se pudo completar la operación en la base de datos local.</translation>
    </message>
    <message>
        <source>EAN or supplier reference</source>
        <translation>EAN o referencia de proveedor</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Current branch: </source>
        <translation>Sucursal actual: </translation>
    </message>
    <message>
        <source>Invoice lookup</source>
        <translation>Consulta de facturas</translation>
    </message>
    <message>
        <source>Find completed invoices from this branch by exact EAN or supplier reference.</source>
        <translation>Busque facturas completadas de esta sucursal por EAN o referencia de proveedor exactos.</translation>
    </message>
    <message>
        <source>Enter a value to search.</source>
        <translation>Ingrese un valor para buscar.</translation>
    </message>
    <message>
        <source>Search invoice history</source>
        <translation>Buscar historial de facturas</translation>
    </message>
    <message>
        <source>Enter an exact EAN or supplier reference to review invoice lines from the last two years.</source>
        <translation>Ingrese un EAN o referencia de proveedor exactos para revisar líneas de los últimos dos años.</translation>
    </message>
    <message>
        <source>No results found</source>
        <translation>No se encontraron resultados</translation>
    </message>
    <message>
        <source>No completed invoice lines matched this branch and search value.</source>
        <translation>Ninguna línea de factura completada coincide con la sucursal y el valor buscado.</translation>
    </message>
    <message>
        <source> record(s) found</source>
        <translation> registro(s) encontrado(s)</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>Página anterior</translation>
    </message>
    <message>
        <source> of </source>
        <translation> de </translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Página siguiente</translation>
    </message>
    <message>
        <source>Invoice no.</source>
        <translation>Factura</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Cliente</translation>
    </message>
    <message>
        <source>EAN</source>
        <translation>EAN</translation>
    </message>
    <message>
        <source>Supplier reference</source>
        <translation>Referencia de proveedor</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Cantidad</translation>
    </message>
    <message>
        <source>Total incl. tax</source>
        <translation>Total con impuesto</translation>
    </message>
</context>
<context>
    <name>valtora::LaybyPaymentsPage</name>
    <message>
        <source>Check with the ERP</source>
        <translation>Consultar con el ERP</translation>
    </message>
    <message>
        <source>ERP holds the lay-by operation whose answer was lost: it was read back from the lay-by. Nothing has to be sent again.</source>
        <translation>El ERP tiene la operación de la venta a plazo cuya respuesta se perdió: se comprobó en la venta a plazo. No hay que enviar nada otra vez.</translation>
    </message>
    <message>
        <source>ERP does not hold the lay-by operation whose answer was lost: it was read back from the lay-by. Retry the submission; do not take or hand over the money again.</source>
        <translation>El ERP no tiene la operación de la venta a plazo cuya respuesta se perdió: se comprobó en la venta a plazo. Reintente el envío; no vuelva a cobrar ni a entregar el dinero.</translation>
    </message>
    <message>
        <source>ERP does not hold the lay-by refund or expiry whose answer was lost: it was read back from the lay-by, which is still active. Nothing was refunded.</source>
        <translation>El ERP no tiene el reembolso o el vencimiento de la venta a plazo cuya respuesta se perdió: se comprobó en la venta a plazo, que sigue activa. No se reembolsó nada.</translation>
    </message>
    <message>
        <source>ERP does not hold the lay-by refund whose answer was lost: it was read back from the lay-by. Its card refund was approved: a supervisor records it as paid out with Release card approval.</source>
        <translation>El ERP no tiene el reembolso de la venta a plazo cuya respuesta se perdió: se comprobó en la venta a plazo. Su reembolso con tarjeta se aprobó: un supervisor lo registra como pagado con Liberar aprobación de tarjeta.</translation>
    </message>
    <message>
        <source>ERP refused a lay-by payment before the terminal restarted. Retry the submission with the same payment, or cancel it and hand the money back.</source>
        <translation>El ERP rechazó un pago de venta a plazo antes de que la terminal se reiniciara. Reintente el envío con el mismo pago, o cancélelo y devuelva el dinero.</translation>
    </message>
    <message>
        <source>ERP&apos;s answer to a lay-by operation on %1 was lost. Select Check with the ERP to read the lay-by back from ERP before anything else; do not take or refund the money again.</source>
        <translation>Se perdió la respuesta del ERP a una operación de la venta a plazo %1. Seleccione Consultar con el ERP para comprobar la venta a plazo en el ERP antes de cualquier otra cosa; no vuelva a cobrar ni a reembolsar el dinero.</translation>
    </message>
    <message>
        <source>ERP recorded a lay-by payment without a card charge that was taken for it: another tender took its place. Check the card terminal&apos;s own journal with a supervisor; a charge the terminal approved is refunded on the card terminal.</source>
        <translation>El ERP registró un pago de venta a plazo sin un cargo con tarjeta que se cobró para él: otro medio de pago ocupó su lugar. Revise con un supervisor el diario propio del terminal de tarjeta; un cargo que el terminal aprobó se reembolsa en el terminal de tarjeta.</translation>
    </message>
    <message>
        <source>Card money of a lay-by operation that ERP refused or never received was kept before the terminal restarted. A supervisor can release it: card charges are refunded on the card terminal first, and a card refund already paid out is recorded with a slip.</source>
        <translation>Se conservó, antes de que la terminal se reiniciara, dinero de tarjeta de una operación de venta a plazo que el ERP rechazó o nunca recibió. Un supervisor puede liberarlo: antes se reembolsan los cargos de tarjeta en la terminal de tarjetas, y un reembolso con tarjeta ya pagado se registra con un comprobante.</translation>
    </message>
    <message>
        <source>Card money of a lay-by operation is held, and ERP&apos;s answer to the operation is not known: ERP may have recorded it. Check the lay-by&apos;s ERP payment history and the card terminal&apos;s own journal with a supervisor; it cannot be released while ERP may hold the operation.</source>
        <translation>Hay dinero de tarjeta retenido de una operación de venta a plazo y no se conoce la respuesta del ERP a la operación: es posible que el ERP la haya registrado. Revise con un supervisor el historial de pagos de la venta a plazo en el ERP y el diario propio de la terminal de tarjetas; no se puede liberar mientras el ERP pueda tener la operación.</translation>
    </message>
    <message>
        <source>ERP refused the lay-by operation this card money belongs to, or never received it. Card charges are refunded on the card terminal before they are released; a card refund already paid out is recorded with a slip.</source>
        <translation>El ERP rechazó la operación de venta a plazo a la que pertenece este dinero de tarjeta, o nunca la recibió. Los cargos de tarjeta se reembolsan en la terminal de tarjetas antes de liberarlos; un reembolso con tarjeta ya pagado se registra con un comprobante.</translation>
    </message>
    <message>
        <source>ERP did not confirm the outcome. Check the ERP payment history with a supervisor before taking another payment. Further changes to this lay-by are blocked to prevent duplicate charges.</source>
        <translation>ERP no confirmó el resultado. Revise el historial de pagos de ERP con un supervisor antes de recibir otro pago. Esta venta a plazo queda bloqueada para evitar cobros duplicados.</translation>
    </message>
    <message>
        <source>ERP could not complete the lay-by operation: %1</source>
        <translation>ERP no pudo completar la operación a plazo: %1</translation>
    </message>
    <message>
        <source>Lay-by payments, refunds and expiry require an online ERP connection.</source>
        <translation>Los pagos a plazo, reembolsos y la expiración requieren conexión al ERP.</translation>
    </message>
    <message>
        <source>The card terminal did not approve the refund. The lay-by was not refunded.</source>
        <translation>El terminal de tarjeta no aprobó el reembolso. No se reembolsó la venta a plazo.</translation>
    </message>
    <message>
        <source>The requested transaction was not found or is no longer eligible.</source>
        <translation>La transacción no existe o ya no es elegible.</translation>
    </message>
    <message>
        <source>The ERP lay-by operation could not be completed. Check the connection and try again.</source>
        <translation>No se pudo completar la operación a plazo en ERP. Revise la conexión e inténtelo otra vez.</translation>
    </message>
    <message>
        <source>Enter a valid supervisor authorisation code.</source>
        <translation>Ingrese un código válido de autorización.</translation>
    </message>
    <message>
        <source>The selected invoices or payment amounts are no longer valid. Refresh the invoices before capturing a new payment.</source>
        <translation>Las facturas seleccionadas o los importes ya no son válidos. Actualice las facturas antes de capturar otro pago.</translation>
    </message>
    <message>
        <source>The refundable amount has changed. Refresh the lay-by before starting the refund again.</source>
        <translation>El importe reembolsable cambió. Actualice la venta a plazo antes de iniciar el reembolso de nuevo.</translation>
    </message>
    <message>
        <source>The payment was saved in ERP, but the updated balance or history could not be loaded. Search for the lay-by again before taking another payment.</source>
        <translation>El pago se guardó en ERP, pero no se pudo cargar el saldo o historial actualizado. Busque la venta a plazo antes de recibir otro pago.</translation>
    </message>
    <message>
        <source>The payment was saved in ERP, but printing failed. Print the lay-by documents again without submitting another payment.</source>
        <translation>El pago se guardó en ERP, pero falló la impresión. Imprima los documentos a plazo sin enviar otro pago.</translation>
    </message>
    <message>
        <source>The lay-by was refunded in ERP, but its refund slip could not be printed. The refund stands; do not refund the customer again.</source>
        <translation>La venta a plazo se reembolsó en ERP, pero no se pudo imprimir el comprobante del reembolso. El reembolso es válido; no vuelva a reembolsar al cliente.</translation>
    </message>
    <message>
        <source>Payment %1 was saved in ERP.</source>
        <translation>El pago %1 se guardó en ERP.</translation>
    </message>
    <message>
        <source>The lay-by was updated successfully.</source>
        <translation>La venta a plazo se actualizó correctamente.</translation>
    </message>
    <message>
        <source>The lay-by change was saved in ERP. Local synchronisation still needs to finish.</source>
        <translation>El cambio a plazo se guardó en ERP. La sincronización local aún debe terminar.</translation>
    </message>
    <message>
        <source>The lay-by was refunded and voided. Refunded: %1.</source>
        <translation>La venta a plazo fue reembolsada y anulada. Importe reembolsado: %1.</translation>
    </message>
    <message>
        <source>The lay-by was refunded and voided.</source>
        <translation>La venta a plazo fue reembolsada y anulada.</translation>
    </message>
    <message>
        <source>The lay-by was expired and voided.</source>
        <translation>La venta a plazo fue expirada y anulada.</translation>
    </message>
    <message>
        <source>Lay-by, customer number, or customer name</source>
        <translation>Venta a plazo, número o nombre de cliente</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Print lay-by documents</source>
        <translation>Imprimir documentos a plazo</translation>
    </message>
    <message>
        <source>Search active lay-bys</source>
        <translation>Buscar ventas a plazo activas</translation>
    </message>
    <message>
        <source>All instalments, refunds and expiry require an online ERP connection.</source>
        <translation>Todas las cuotas, los reembolsos y la expiración requieren conexión al ERP.</translation>
    </message>
    <message>
        <source>Invoice no.</source>
        <translation>Factura</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Cliente</translation>
    </message>
    <message>
        <source>Sale total</source>
        <translation>Total de venta</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Saldo</translation>
    </message>
    <message>
        <source>Lay-by balance</source>
        <translation>Saldo a plazo</translation>
    </message>
    <message>
        <source>Payment history</source>
        <translation>Historial de pagos</translation>
    </message>
    <message>
        <source>Receive payment</source>
        <translation>Recibir pago</translation>
    </message>
    <message>
        <source>Refund lay-by</source>
        <translation>Reembolsar venta a plazo</translation>
    </message>
    <message>
        <source>Expire lay-by</source>
        <translation>Expirar venta a plazo</translation>
    </message>
    <message>
        <source>Lay-by payments</source>
        <translation>Pagos a plazo</translation>
    </message>
    <message>
        <source>Search active lay-bys, receive instalments, review payment history, refund, or expire them.</source>
        <translation>Busque ventas a plazo activas, reciba cuotas, reembolse o expire.</translation>
    </message>
    <message>
        <source>The captured payment has not been confirmed by ERP. Retry submission using the same payment; do not charge the customer again.</source>
        <translation>ERP aún no confirmó el pago capturado. Reintente el envío con el mismo pago; no vuelva a cobrar al cliente.</translation>
    </message>
    <message>
        <source>The card refund was approved by the terminal but has not been confirmed by ERP. Retry submission using the same refund; do not refund the card again.</source>
        <translation>El terminal aprobó el reembolso de tarjeta, pero ERP aún no lo confirmó. Reintente el envío con el mismo reembolso; no vuelva a reembolsar la tarjeta.</translation>
    </message>
    <message>
        <source>Retry payment submission</source>
        <translation>Reintentar envío del pago</translation>
    </message>
    <message>
        <source>Retry refund submission</source>
        <translation>Reintentar envío del reembolso</translation>
    </message>
    <message>
        <source>Payment type</source>
        <translation>Tipo de pago</translation>
    </message>
    <message>
        <source>Supervisor authorisation code</source>
        <translation>Código de autorización del supervisor</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>The supervisor code does not allow releasing lay-by card approvals.</source>
        <translation>El código de supervisor no permite liberar las aprobaciones de tarjeta de ventas a plazo.</translation>
    </message>
    <message>
        <source>The card terminal did not approve the refund of the card charge. Nothing was released.</source>
        <translation>El terminal de tarjeta no aprobó el reembolso del cobro con tarjeta. No se liberó nada.</translation>
    </message>
    <message>
        <source>The card approvals were released.</source>
        <translation>Las aprobaciones de tarjeta se liberaron.</translation>
    </message>
    <message>
        <source>A card charge that the recorded lay-by payment does not carry was refunded on the card terminal.</source>
        <translation>Se reembolsó en el terminal de tarjeta un cargo con tarjeta que el pago de venta a plazo registrado no incluye.</translation>
    </message>
    <message>
        <source>Card refund %1 of lay-by %2: %3</source>
        <translation>Reembolso con tarjeta %1 de la venta a plazo %2: %3</translation>
    </message>
    <message>
        <source>Card charge %1 of lay-by %2: %3</source>
        <translation>Cobro con tarjeta %1 de la venta a plazo %2: %3</translation>
    </message>
    <message>
        <source>Release card approval</source>
        <translation>Liberar aprobación de tarjeta</translation>
    </message>
    <message>
        <source>Release the card approval</source>
        <translation>Liberar la aprobación de tarjeta</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>Liberar</translation>
    </message>
    <message>
        <source>The lay-by change was saved in ERP. Refunded: %1. Local synchronisation still needs to finish.</source>
        <translation>El cambio a plazo se guardó en ERP. Importe reembolsado: %1. La sincronización local aún debe terminar.</translation>
    </message>
    <message>
        <source>Amount to refund: %1</source>
        <translation>Importe a reembolsar: %1</translation>
    </message>
    <message>
        <source>An open terminal shift is required.</source>
        <translation>Se requiere un turno abierto de este terminal.</translation>
    </message>
    <message>
        <source>Invalid layby payment.</source>
        <translation>El pago de la venta a plazo no es válido.</translation>
    </message>
    <message>
        <source>The card payment was not approved.</source>
        <translation>El pago con tarjeta no fue aprobado.</translation>
    </message>
    <message>
        <source>Manual card reference must have four characters.</source>
        <translation>La referencia manual de la tarjeta debe tener cuatro caracteres.</translation>
    </message>
    <message>
        <source>Select a valid cash or card refund.</source>
        <translation>Seleccione un reembolso válido en efectivo o con tarjeta.</translation>
    </message>
    <message>
        <source>An authoriser code is required.</source>
        <translation>Se requiere un código de autorización.</translation>
    </message>
    <message>
        <source>Authoriser identity is missing.</source>
        <translation>Falta la identidad de quien autoriza.</translation>
    </message>
    <message>
        <source>Invalid ERP invoice ID.</source>
        <translation>El identificador de factura del ERP no es válido.</translation>
    </message>
    <message>
        <source>The ERP returned a different layby.</source>
        <translation>El ERP devolvió una venta a plazo distinta.</translation>
    </message>
    <message>
        <source>Use one tender per layby payment.</source>
        <translation>Use un solo medio de pago por cada pago de la venta a plazo.</translation>
    </message>
    <message>
        <source>Payment exceeds the current layby balance.</source>
        <translation>El pago supera el saldo actual de la venta a plazo.</translation>
    </message>
    <message>
        <source>This layby has no valid refundable payment balance.</source>
        <translation>Esta venta a plazo no tiene un saldo de pagos reembolsable válido.</translation>
    </message>
    <message>
        <source>Layby is unavailable for refund.</source>
        <translation>La venta a plazo no está disponible para reembolso.</translation>
    </message>
    <message>
        <source>The card refund was not approved.</source>
        <translation>El reembolso con tarjeta no fue aprobado.</translation>
    </message>
    <message>
        <source>The refundable layby payment balance has changed.</source>
        <translation>El saldo reembolsable de los pagos de la venta a plazo ha cambiado.</translation>
    </message>
    <message>
        <source>Receipt identity does not match.</source>
        <translation>La identidad del recibo no coincide.</translation>
    </message>
    <message>
        <source>Unexpected final invoice print job.</source>
        <translation>Trabajo de impresión inesperado para la factura final.</translation>
    </message>
    <message>
        <source>Final invoice identity does not match.</source>
        <translation>La identidad de la factura final no coincide.</translation>
    </message>
    <message>
        <source>No final invoice print job returned.</source>
        <translation>No se devolvió ningún trabajo de impresión para la factura final.</translation>
    </message>
    <message>
        <source>Layby is unavailable for payment.</source>
        <translation>La venta a plazo no está disponible para pagos.</translation>
    </message>
    <message>
        <source>A layby operation is already running.</source>
        <translation>Ya hay una operación en curso para esta venta a plazo.</translation>
    </message>
    <message>
        <source>The layby identity has changed.</source>
        <translation>La identidad de la venta a plazo ha cambiado.</translation>
    </message>
    <message>
        <source>The card refund was recorded as paid out, but its slip could not be printed. Print it again from Reprints: choose CARD REFUND PAID OUT and card transaction %1.</source>
        <translation>El reembolso con tarjeta quedó registrado como pagado, pero su comprobante no se pudo imprimir. Vuelva a imprimirlo desde Reimpresiones: elija REEMBOLSO CON TARJETA PAGADO y la transacción de tarjeta %1.</translation>
    </message>
</context>
<context>
    <name>valtora::LostJournalNotice</name>
    <message>
        <source>Acknowledge as supervisor</source>
        <translation>Confirmar como supervisor</translation>
    </message>
    <message>
        <source>The record of a lost money journal could not be read. The till stays held until it can be read and a supervisor acknowledges it.</source>
        <translation>No se puede leer el registro de un diario de dinero perdido. La caja sigue retenida hasta que se pueda leer y un supervisor lo confirme.</translation>
    </message>
    <message>
        <source>This till&apos;s money journal could not be opened, and a new, empty one was started in its place.</source>
        <translation>No se pudo abrir el diario de dinero de esta caja y en su lugar se inició uno nuevo y vacío.</translation>
    </message>
    <message>
        <source>This till&apos;s money journal could not be opened, and a new, empty one was started in its place on %1.</source>
        <translation>No se pudo abrir el diario de dinero de esta caja y el %1 se inició en su lugar uno nuevo y vacío.</translation>
    </message>
    <message>
        <source>Card payments or refunds that were in flight may be missing from it: check the card terminal&apos;s own journal for them before going on. Signing out, closing the shift and the money sections stay held until a supervisor acknowledges this.</source>
        <translation>Es posible que falten en él pagos o reembolsos con tarjeta que estaban en curso: revise el diario propio de la terminal de tarjetas antes de continuar. Cerrar la sesión, cerrar el turno y las secciones de dinero siguen retenidos hasta que un supervisor lo confirme.</translation>
    </message>
    <message>
        <source>The record of the lost money journal could not be read.</source>
        <translation>No se puede leer el registro del diario de dinero perdido.</translation>
    </message>
    <message>
        <source>That supervisor code does not authorise acknowledging a lost money journal.</source>
        <translation>Ese código de supervisor no autoriza a confirmar un diario de dinero perdido.</translation>
    </message>
    <message>
        <source>The acknowledgement could not be recorded. The till stays held; try again.</source>
        <translation>No se pudo registrar la confirmación. La caja sigue retenida; inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>The old journal was kept, unchanged, beside the new one; the terminal&apos;s log names its file.</source>
        <translation>El diario anterior se conservó, sin cambios, junto al nuevo; el registro de la terminal indica su archivo.</translation>
    </message>
    <message>
        <source>Lost money journal</source>
        <translation>Diario de dinero perdido</translation>
    </message>
    <message>
        <source>Check the card terminal&apos;s own journal for card payments or refunds that were in flight, then enter a supervisor code to acknowledge the lost money journal.</source>
        <translation>Revise en el diario propio de la terminal de tarjetas los pagos o reembolsos con tarjeta que estaban en curso; después ingrese un código de supervisor para confirmar el diario de dinero perdido.</translation>
    </message>
    <message>
        <source>Acknowledge</source>
        <translation>Confirmar</translation>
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
    <name>valtora::LocalIbtPage</name>
    <message>
        <source>IBT details</source>
        <translation>Detalles del IBT</translation>
    </message>
    <message>
        <source>Confirmed</source>
        <translation>Confirmado</translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>Pendiente</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Desde</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Hacia</translation>
    </message>
    <message>
        <source>Reference</source>
        <translation>Referencia</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Línea</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Cantidad</translation>
    </message>
    <message>
        <source>Line total</source>
        <translation>Total de línea</translation>
    </message>
    <message>
        <source>Connect to the ERP to create, scan, send or confirm an IBT. Offline IBTs are not queued.</source>
        <translation>Conéctese al ERP para crear, escanear, enviar o confirmar un IBT. Los IBT sin conexión no se ponen en cola.</translation>
    </message>
    <message>
        <source>The ERP response was lost. Check IBT history before sending or confirming again; the operation may already have completed.</source>
        <translation>Se perdió la respuesta del ERP. Revise el historial antes de volver a enviar o confirmar; la operación podría haberse completado.</translation>
    </message>
    <message>
        <source>IBT %1 was confirmed in ERP, but its local copy could not be updated. Do not confirm it again.</source>
        <translation>El IBT %1 se confirmó en ERP, pero no se pudo actualizar la copia local. No lo confirme de nuevo.</translation>
    </message>
    <message>
        <source>IBT %1 was sent in ERP, but its local copy could not be saved. Do not send it again.</source>
        <translation>El IBT %1 se envió en ERP, pero no se pudo guardar la copia local. No lo envíe de nuevo.</translation>
    </message>
    <message>
        <source>ERP rejected the IBT: %1</source>
        <translation>El ERP rechazó el IBT: %1</translation>
    </message>
    <message>
        <source>The authoriser code does not have the required POS function.</source>
        <translation>El código no tiene la función POS requerida.</translation>
    </message>
    <message>
        <source>Enter a valid quantity. RFID items must remain quantity one.</source>
        <translation>Ingrese una cantidad válida. RFID debe permanecer en uno.</translation>
    </message>
    <message>
        <source>The RFID tag is unavailable, belongs to another product or branch, or is already in transit.</source>
        <translation>La etiqueta RFID no está disponible, pertenece a otro producto o ya está en tránsito.</translation>
    </message>
    <message>
        <source>This RFID tag has a change not yet synchronised. Synchronise, then scan it again.</source>
        <translation>Esta etiqueta RFID tiene un cambio aún no sincronizado. Sincronice y vuelva a escanearla.</translation>
    </message>
    <message>
        <source>An IBT is already being sent. Wait for it to finish.</source>
        <translation>Ya se está enviando un IBT. Espere a que termine.</translation>
    </message>
    <message>
        <source>The product must be an active inventory item whose brand is allocated to both branches.</source>
        <translation>El producto debe estar activo y su marca asignada a ambas sucursales.</translation>
    </message>
    <message>
        <source>That destination is not assigned to this employee or matches the source branch.</source>
        <translation>Ese destino no está asignado al empleado o coincide con el origen.</translation>
    </message>
    <message>
        <source>The IBT operation could not be completed.</source>
        <translation>No se pudo completar la operación IBT.</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Historial</translation>
    </message>
    <message>
        <source>Create IBT</source>
        <translation>Crear IBT</translation>
    </message>
    <message>
        <source>Confirm IBT</source>
        <translation>Confirmar IBT</translation>
    </message>
    <message>
        <source>Refresh totals</source>
        <translation>Actualizar totales</translation>
    </message>
    <message>
        <source>Inter-branch transfers</source>
        <translation>Transferencias entre sucursales</translation>
    </message>
    <message>
        <source>View transfers. Creating, scanning, sending and confirming IBTs require an online ERP connection.</source>
        <translation>Consulte transferencias. Crear, escanear, enviar y confirmar IBT requiere conexión al ERP.</translation>
    </message>
    <message>
        <source>IBT number, destination, or reference</source>
        <translation>Número IBT, destino o referencia</translation>
    </message>
    <message>
        <source>Destination branch</source>
        <translation>Sucursal de destino</translation>
    </message>
    <message>
        <source>All statuses</source>
        <translation>Todos los estados</translation>
    </message>
    <message>
        <source>Source branch</source>
        <translation>Sucursal de origen</translation>
    </message>
    <message>
        <source>Owner / sub-branch</source>
        <translation>Sucursal propietaria / subsucursal</translation>
    </message>
    <message>
        <source>No destination branches are assigned to your branch groups.</source>
        <translation>No hay sucursales de destino asignadas a sus grupos.</translation>
    </message>
    <message>
        <source>Scan RFID tag or EAN</source>
        <translation>Escanear etiqueta RFID o EAN</translation>
    </message>
    <message>
        <source>A 24-character code is treated as RFID. Other codes are treated as EAN.</source>
        <translation>Un código de 24 caracteres se trata como RFID; los demás como EAN.</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Remarks</source>
        <translation>Observaciones</translation>
    </message>
    <message>
        <source>Transfer lines</source>
        <translation>Líneas de transferencia</translation>
    </message>
    <message>
        <source>Authorise and send IBT</source>
        <translation>Autorizar y enviar IBT</translation>
    </message>
    <message>
        <source>IBT number</source>
        <translation>Número IBT</translation>
    </message>
    <message>
        <source>Confirm receipt</source>
        <translation>Confirmar recepción</translation>
    </message>
    <message>
        <source>Enter or scan an IBT number to confirm it online with the ERP.</source>
        <translation>Ingrese o escanee un número IBT para confirmarlo en línea con el ERP.</translation>
    </message>
    <message>
        <source>IBTs awaiting receipt</source>
        <translation>IBT pendientes de recepción</translation>
    </message>
    <message>
        <source>From </source>
        <translation>Desde </translation>
    </message>
    <message>
        <source>To </source>
        <translation>Hasta </translation>
    </message>
    <message>
        <source>All destinations</source>
        <translation>Todos los destinos</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ver</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Lines</source>
        <translation>Líneas</translation>
    </message>
    <message>
        <source>Sale total</source>
        <translation>Total de venta</translation>
    </message>
    <message>
        <source>No outgoing IBTs match the selected filters.</source>
        <translation>Ningún IBT saliente coincide con los filtros.</translation>
    </message>
    <message>
        <source>Total quantity</source>
        <translation>Cantidad total</translation>
    </message>
    <message>
        <source>Select a destination and scan a product to start the IBT.</source>
        <translation>Seleccione un destino y escanee un producto para iniciar el IBT.</translation>
    </message>
    <message>
        <source>Remove line</source>
        <translation>Eliminar línea</translation>
    </message>
    <message>
        <source>There are no IBTs awaiting confirmation for this branch.</source>
        <translation>No hay IBT pendientes de confirmación para esta sucursal.</translation>
    </message>
    <message>
        <source>The requested transaction was not found or is no longer eligible.</source>
        <translation>La transacción no existe o ya no es elegible.</translation>
    </message>
    <message>
        <source>Authorise IBT confirmation</source>
        <translation>Autorizar confirmación de IBT</translation>
    </message>
    <message>
        <source>Confirming an IBT requires POS function 2.</source>
        <translation>Confirmar un IBT requiere la función POS 2.</translation>
    </message>
    <message>
        <source>IBT %1 was confirmed.</source>
        <translation>El IBT %1 fue confirmado.</translation>
    </message>
    <message>
        <source>Authorise IBT send</source>
        <translation>Autorizar envío de IBT</translation>
    </message>
    <message>
        <source>Sending an IBT requires POS function 12.</source>
        <translation>Enviar un IBT requiere la función POS 12.</translation>
    </message>
    <message>
        <source>IBT %1 was sent and printed twice.</source>
        <translation>El IBT %1 se envió e imprimió dos veces.</translation>
    </message>
    <message>
        <source>IBT %1 was sent, but its two slips could not be printed.</source>
        <translation>El IBT %1 se envió, pero no se pudieron imprimir sus dos copias.</translation>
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
        <translation>Venta a plazo</translation>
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
    <message>
        <source>Card refunds paid out</source>
        <translation>Reembolsos con tarjeta pagados</translation>
    </message>
    <message>
        <source> refund(s) · </source>
        <translation> reembolso(s) · </translation>
    </message>
</context>
<context>
    <name>valtora::MeasurementDialog</name>
    <message>
        <source>Weighted / measured item</source>
        <translation>Artículo pesado / medido</translation>
    </message>
    <message>
        <source>The line price is the base price multiplied by the entered value, divided by the measurement base.</source>
        <translation>El precio es el precio base multiplicado por el valor ingresado, dividido por la base.</translation>
    </message>
    <message>
        <source>Entered weight or measure</source>
        <translation>Peso o medida ingresada</translation>
    </message>
    <message>
        <source>Price measurement base</source>
        <translation>Base de medición del precio</translation>
    </message>
    <message>
        <source>Selling price</source>
        <translation>Precio de venta</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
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
    <name>valtora::NumberEntryDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
</context>
<context>
    <name>valtora::PaymentCaptureDialog</name>
    <message>
        <source>Check the cart and payments. The transaction is incomplete or invalid.</source>
        <translation>Revise el carrito y los pagos; la transacción está incompleta.</translation>
    </message>
    <message>
        <source>The credit note could not be validated. Check the number and try again.</source>
        <translation>No se pudo validar la nota de crédito. Compruebe el número e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Add payment</source>
        <translation>Agregar pago</translation>
    </message>
    <message>
        <source>Payment type</source>
        <translation>Tipo de pago</translation>
    </message>
    <message>
        <source>Card capture</source>
        <translation>Captura de tarjeta</translation>
    </message>
    <message>
        <source>Use card terminal</source>
        <translation>Usar terminal de tarjeta</translation>
    </message>
    <message>
        <source>Manual entry</source>
        <translation>Entrada manual</translation>
    </message>
    <message>
        <source>Tendered amount</source>
        <translation>Importe entregado</translation>
    </message>
    <message>
        <source>Enter exactly the final four digits printed on the card.</source>
        <translation>Ingrese exactamente los últimos cuatro dígitos impresos en la tarjeta.</translation>
    </message>
    <message>
        <source>Validate credit note</source>
        <translation>Validar nota de crédito</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Available balance</source>
        <translation>Saldo disponible</translation>
    </message>
    <message>
        <source>Card last 4 digits</source>
        <translation>Últimos 4 dígitos de la tarjeta</translation>
    </message>
    <message>
        <source>Credit note number</source>
        <translation>Número de nota de crédito</translation>
    </message>
    <message>
        <source>Reference / credit note number</source>
        <translation>Referencia / número de nota de crédito</translation>
    </message>
    <message>
        <source>Maximum cash tender for this balance: </source>
        <translation>Efectivo máximo para este saldo: </translation>
    </message>
    <message>
        <source>Pay on terminal</source>
        <translation>Pagar en terminal</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Only cash may exceed the remaining balance.</source>
        <translation>Solo el efectivo puede superar el saldo pendiente.</translation>
    </message>
    <message>
        <source>The credit note is invalid, used, or has insufficient balance.</source>
        <translation>La nota de crédito no es válida, fue usada o no tiene saldo.</translation>
    </message>
    <message>
        <source>Cash tender may not exceed the remaining balance by more than R 200.00.</source>
        <translation>El efectivo no puede superar el saldo pendiente por más de R 200.00.</translation>
    </message>
    <message>
        <source>The cash tender may not exceed the amount due.</source>
        <translation>El efectivo entregado no puede superar el importe pendiente.</translation>
    </message>
    <message>
        <source>Manual card payment requires exactly four numeric digits.</source>
        <translation>El pago manual con tarjeta requiere exactamente cuatro dígitos numéricos.</translation>
    </message>
    <message>
        <source>The amount must be a number with at most one decimal point or comma, such as 12.50 or 12,50.</source>
        <translation>El importe debe ser un número con, como máximo, una coma o un punto decimal; por ejemplo, 12,50 o 12.50.</translation>
    </message>
</context>
<context>
    <name>valtora::PaymentCollectionDialog</name>
    <message>
        <source>Stop waiting</source>
        <translation>Dejar de esperar</translation>
    </message>
    <message>
        <source>Waiting for the card terminal to answer the card payment of %1. The customer follows the card terminal&apos;s prompts.</source>
        <translation>Esperando la respuesta del terminal de tarjeta al pago con tarjeta de %1. El cliente sigue las indicaciones del terminal de tarjeta.</translation>
    </message>
    <message>
        <source>Waiting for the card terminal to answer the card refund of %1.</source>
        <translation>Esperando la respuesta del terminal de tarjeta al reembolso con tarjeta de %1.</translation>
    </message>
    <message>
        <source>The till waits up to %1 more.</source>
        <translation>La caja espera hasta %1 más.</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minuto</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 minutos</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 segundo</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 segundos</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 y %2</translation>
    </message>
    <message>
        <source>Refund the card?</source>
        <translation>¿Reembolsar la tarjeta?</translation>
    </message>
    <message>
        <source>Removing this payment refunds %1 to the card on the card terminal.</source>
        <translation>Al quitar este pago se reembolsan %1 a la tarjeta en el terminal de tarjetas.</translation>
    </message>
    <message>
        <source>Refund</source>
        <translation>Reembolsar</translation>
    </message>
    <message>
        <source>Use card terminal</source>
        <translation>Usar terminal de tarjeta</translation>
    </message>
    <message>
        <source>Manual entry</source>
        <translation>Entrada manual</translation>
    </message>
    <message>
        <source>Complete payment</source>
        <translation>Completar pago</translation>
    </message>
    <message>
        <source>Add one or more tenders, then complete the sale when the balance is settled.</source>
        <translation>Agregue uno o más pagos y complete la venta cuando el saldo esté cubierto.</translation>
    </message>
    <message>
        <source>Sale total</source>
        <translation>Total de venta</translation>
    </message>
    <message>
        <source>Tendered</source>
        <translation>Entregado</translation>
    </message>
    <message>
        <source>Amount due</source>
        <translation>Importe pendiente</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Cambio</translation>
    </message>
    <message>
        <source>Payments</source>
        <translation>Pagos</translation>
    </message>
    <message>
        <source>No payments captured yet.</source>
        <translation>No hay pagos capturados.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Add payment</source>
        <translation>Agregar pago</translation>
    </message>
    <message>
        <source>Remove line</source>
        <translation>Eliminar línea</translation>
    </message>
    <message>
        <source>Complete sale</source>
        <translation>Completar venta</translation>
    </message>
    <message>
        <source>This pay type is no longer offered: remove the payment to refund it.</source>
        <translation>Este tipo de pago ya no se ofrece: quite el pago para reembolsarlo.</translation>
    </message>
</context>
<context>
    <name>valtora::PrintBarcodesPage</name>
    <message>
        <source>Local barcode data is unavailable. Sync products and terminal settings, then try again.</source>
        <translation>Los datos locales no están disponibles. Sincronice los productos y la configuración del terminal e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Product not found locally or no longer available. Check the EAN or sync products.</source>
        <translation>Producto no encontrado localmente o no disponible. Compruebe el EAN o sincronice los productos.</translation>
    </message>
    <message>
        <source>The authoriser code does not have barcode printing permission (PF34).</source>
        <translation>El código de autorización no tiene permiso para imprimir códigos de barras (PF34).</translation>
    </message>
    <message>
        <source>Enter a valid Code 128 barcode: 1–80 printable ASCII characters.</source>
        <translation>Introduzca un código Code 128 válido: de 1 a 80 caracteres ASCII imprimibles.</translation>
    </message>
    <message>
        <source>Use width 20–110 mm, height 15–150 mm, 1–4 columns and gap 0–10 mm. Total roll width must not exceed 300 mm.</source>
        <translation>Use ancho de 20–110 mm, alto de 15–150 mm, 1–4 columnas y espacio de 0–10 mm. El ancho total no debe superar 300 mm.</translation>
    </message>
    <message>
        <source>Use 1–500 whole copies per product, up to 1,000 products and 10,000 labels per job.</source>
        <translation>Use de 1 a 500 copias enteras por producto, hasta 1.000 productos y 10.000 etiquetas por impresión.</translation>
    </message>
    <message>
        <source>The labels could not be printed. Check the printer name, label paper and connection, then try again.</source>
        <translation>No se pudieron imprimir las etiquetas. Compruebe el nombre de impresora, el papel y la conexión e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Could not prepare barcode labels. Try again.</source>
        <translation>No se pudieron preparar las etiquetas. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Copies (1–500)</source>
        <translation>Copias (1–500)</translation>
    </message>
    <message>
        <source>Remove label</source>
        <translation>Quitar etiqueta</translation>
    </message>
    <message>
        <source>Enter an authoriser code with barcode printing permission (PF34).</source>
        <translation>Introduzca un código de autorización con permiso para imprimir códigos de barras (PF34).</translation>
    </message>
    <message>
        <source>Authorise and print</source>
        <translation>Autorizar e imprimir</translation>
    </message>
    <message>
        <source>Enter a valid supervisor authorisation code.</source>
        <translation>Ingrese un código válido de autorización.</translation>
    </message>
    <message>
        <source>Label printer settings</source>
        <translation>Configuración de impresora de etiquetas</translation>
    </message>
    <message>
        <source>Label printer name</source>
        <translation>Nombre de impresora de etiquetas</translation>
    </message>
    <message>
        <source>Uses the terminal barcode printer. Leave blank to choose a printer when printing.</source>
        <translation>Usa la impresora de códigos de barras del terminal. Déjelo vacío para elegir una impresora al imprimir.</translation>
    </message>
    <message>
        <source>Label width (mm)</source>
        <translation>Ancho de etiqueta (mm)</translation>
    </message>
    <message>
        <source>Label height (mm)</source>
        <translation>Alto de etiqueta (mm)</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Columnas</translation>
    </message>
    <message>
        <source>Column gap (mm)</source>
        <translation>Espacio entre columnas (mm)</translation>
    </message>
    <message>
        <source>Enter / scan EAN</source>
        <translation>Introducir / escanear EAN</translation>
    </message>
    <message>
        <source>Press Enter to add. Scan again to add another copy.</source>
        <translation>Pulse Intro para añadir. Escanee de nuevo para añadir otra copia.</translation>
    </message>
    <message>
        <source>Price mode</source>
        <translation>Modo de precio</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Añadir</translation>
    </message>
    <message>
        <source>Print labels</source>
        <translation>Imprimir etiquetas</translation>
    </message>
    <message>
        <source>Clear all</source>
        <translation>Borrar todo</translation>
    </message>
    <message>
        <source>Print queue</source>
        <translation>Cola de impresión</translation>
    </message>
    <message>
        <source>Scan an EAN, press Enter, repeat. Then print labels.</source>
        <translation>Escanee un EAN, pulse Intro y repita. Después imprima las etiquetas.</translation>
    </message>
    <message>
        <source>Print barcodes</source>
        <translation>Imprimir códigos de barras</translation>
    </message>
    <message>
        <source>Print labels using products and permissions already synced to this device. Works offline.</source>
        <translation>Imprima etiquetas con los productos y permisos sincronizados en este dispositivo. Funciona sin conexión.</translation>
    </message>
    <message>
        <source>Promo (if active) else price</source>
        <translation>Promoción activa o precio normal</translation>
    </message>
    <message>
        <source>Price</source>
        <translation>Precio</translation>
    </message>
    <message>
        <source>Promo price</source>
        <translation>Precio promocional</translation>
    </message>
    <message>
        <source>Price level 1</source>
        <translation>Nivel de precio 1</translation>
    </message>
    <message>
        <source>Price level 2</source>
        <translation>Nivel de precio 2</translation>
    </message>
    <message>
        <source>Price level 3</source>
        <translation>Nivel de precio 3</translation>
    </message>
    <message>
        <source>Price level 4</source>
        <translation>Nivel de precio 4</translation>
    </message>
    <message>
        <source>Price level 5</source>
        <translation>Nivel de precio 5</translation>
    </message>
    <message>
        <source>DF price</source>
        <translation>Precio DF</translation>
    </message>
    <message>
        <source>The labels were sent to the printer.</source>
        <translation>Las etiquetas se enviaron a la impresora.</translation>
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
        <source>Charged to account</source>
        <translation>Cargado a la cuenta</translation>
    </message>
    <message>
        <source>QUOTATION</source>
        <translation>COTIZACIÓN</translation>
    </message>
    <message>
        <source>LAY-BY SLIP</source>
        <translation>COMPROBANTE DE VENTA A PLAZO</translation>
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
        <translation>Número de cliente</translation>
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
        <translation>Total de línea</translation>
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
        <translation>Dirección</translation>
    </message>
    <message>
        <source>Cell</source>
        <translation>Móvil</translation>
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
        <translation>Género</translation>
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
        <translation>Aerolínea</translation>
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
    <name>valtora::ReprintLabels</name>
    <message>
        <source>COPY</source>
        <translation>COPIA</translation>
    </message>
    <message>
        <source>Charged to account</source>
        <translation>Cargado a la cuenta</translation>
    </message>
    <message>
        <source>Payment Receipt</source>
        <translation>Recibo de pago</translation>
    </message>
    <message>
        <source>ACCOUNTS RECEIVABLE DOCUMENT</source>
        <translation>DOCUMENTO DE CUENTAS POR COBRAR</translation>
    </message>
    <message>
        <source>PAYMENT POSTED AND ALLOCATED</source>
        <translation>PAGO REGISTRADO Y ASIGNADO</translation>
    </message>
    <message>
        <source>RECEIVED BY</source>
        <translation>RECIBIDO POR</translation>
    </message>
    <message>
        <source>DEBTOR ACCOUNT</source>
        <translation>CUENTA DEL DEUDOR</translation>
    </message>
    <message>
        <source>POSTING DETAILS</source>
        <translation>DETALLES DEL REGISTRO</translation>
    </message>
    <message>
        <source>AUTHORISATION</source>
        <translation>AUTORIZACIÓN</translation>
    </message>
    <message>
        <source>AUDIT CONFIRMATION</source>
        <translation>CONFIRMACIÓN DE AUDITORÍA</translation>
    </message>
    <message>
        <source>This receipt confirms that the debtor payment was authorised, committed to the ERP, and allocated to the invoices listed above.</source>
        <translation>Este recibo confirma que el pago fue autorizado, registrado en el ERP y asignado a las facturas indicadas.</translation>
    </message>
    <message>
        <source>Customer ID</source>
        <translation>ID del cliente</translation>
    </message>
    <message>
        <source>Posted</source>
        <translation>Registrado</translation>
    </message>
    <message>
        <source>Payment methods</source>
        <translation>Métodos de pago</translation>
    </message>
    <message>
        <source>Invoice allocations</source>
        <translation>Asignaciones a facturas</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Tipo de cambio</translation>
    </message>
    <message>
        <source>Allocated</source>
        <translation>Asignado</translation>
    </message>
    <message>
        <source>Account balance before</source>
        <translation>Saldo anterior de la cuenta</translation>
    </message>
    <message>
        <source>Account balance after</source>
        <translation>Saldo posterior de la cuenta</translation>
    </message>
    <message>
        <source>Amount received</source>
        <translation>Importe recibido</translation>
    </message>
    <message>
        <source>Generated by Valtora POS</source>
        <translation>Generado por Valtora POS</translation>
    </message>
    <message>
        <source>Authorised by</source>
        <translation>Autorizado por</translation>
    </message>
    <message>
        <source>Processed by</source>
        <translation>Procesado por</translation>
    </message>
    <message>
        <source>Currency</source>
        <translation>Moneda</translation>
    </message>
    <message>
        <source>Currency amount</source>
        <translation>Importe en moneda</translation>
    </message>
    <message>
        <source>Payment method</source>
        <translation>Método de pago</translation>
    </message>
    <message>
        <source>Branch</source>
        <translation>Sucursal</translation>
    </message>
    <message>
        <source>Settlement discount</source>
        <translation>Descuento por liquidación</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>Página</translation>
    </message>
    <message>
        <source>INTER-BRANCH TRANSFER</source>
        <translation>TRANSFERENCIA ENTRE SUCURSALES</translation>
    </message>
    <message>
        <source>From</source>
        <translation>De</translation>
    </message>
    <message>
        <source>To</source>
        <translation>A</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Turno</translation>
    </message>
    <message>
        <source>Qty</source>
        <translation>Cant.</translation>
    </message>
    <message>
        <source>RFID</source>
        <translation>RFID</translation>
    </message>
    <message>
        <source>Sent by</source>
        <translation>Enviado por</translation>
    </message>
    <message>
        <source>Received by</source>
        <translation>Recibido por</translation>
    </message>
    <message>
        <source>Lines</source>
        <translation>Líneas</translation>
    </message>
    <message>
        <source>Assistant</source>
        <translation>Asistente</translation>
    </message>
    <message>
        <source>Customer number</source>
        <translation>Número de cliente</translation>
    </message>
    <message>
        <source>Walk-in customer</source>
        <translation>Cliente ocasional</translation>
    </message>
    <message>
        <source>CRN</source>
        <translation>CRN</translation>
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
        <source>Time</source>
        <translation>Hora</translation>
    </message>
    <message>
        <source>Base</source>
        <translation>Base</translation>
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
        <translation>Dirección</translation>
    </message>
    <message>
        <source>Cell</source>
        <translation>Móvil</translation>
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
        <source>Message</source>
        <translation>Mensaje</translation>
    </message>
    <message>
        <source>Conditions</source>
        <translation>Condiciones</translation>
    </message>
    <message>
        <source>Thank you for shopping with us.</source>
        <translation>Gracias por su compra.</translation>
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
    <message>
        <source>TAX INVOICE</source>
        <translation>FACTURA FISCAL</translation>
    </message>
    <message>
        <source>QUOTATION</source>
        <translation>COTIZACIÓN</translation>
    </message>
    <message>
        <source>LAY-BY SLIP</source>
        <translation>COMPROBANTE DE VENTA A PLAZO</translation>
    </message>
    <message>
        <source>GIFT INVOICE</source>
        <translation>FACTURA DE REGALO</translation>
    </message>
    <message>
        <source>IBT slip</source>
        <translation>Comprobante IBT</translation>
    </message>
    <message>
        <source>Debtor payment receipt</source>
        <translation>Recibo de pago de deudor</translation>
    </message>
    <message>
        <source>Lay-by payment receipt</source>
        <translation>Recibo de pago de venta a plazo</translation>
    </message>
    <message>
        <source>Invoice no.</source>
        <translation>Factura</translation>
    </message>
    <message>
        <source>Payment no.</source>
        <translation>N.º de pago</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Cliente</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Teléfono</translation>
    </message>
    <message>
        <source>VAT no.</source>
        <translation>N.º IVA</translation>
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
        <translation>Aerolínea</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Género</translation>
    </message>
    <message>
        <source>Seat</source>
        <translation>Asiento</translation>
    </message>
    <message>
        <source>Class</source>
        <translation>Clase</translation>
    </message>
    <message>
        <source>Order no.</source>
        <translation>N.º de pedido</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Cantidad</translation>
    </message>
    <message>
        <source>Price</source>
        <translation>Precio</translation>
    </message>
    <message>
        <source>Line total</source>
        <translation>Total de línea</translation>
    </message>
    <message>
        <source>VAT</source>
        <translation>IVA</translation>
    </message>
    <message>
        <source>Discount</source>
        <translation>Descuento</translation>
    </message>
    <message>
        <source>Paid</source>
        <translation>Pagado</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Saldo</translation>
    </message>
    <message>
        <source>Opening balance</source>
        <translation>Saldo inicial</translation>
    </message>
    <message>
        <source>New balance</source>
        <translation>Nuevo saldo</translation>
    </message>
    <message>
        <source>Amount paid</source>
        <translation>Importe pagado</translation>
    </message>
    <message>
        <source>Total paid</source>
        <translation>Total pagado</translation>
    </message>
    <message>
        <source>Payments</source>
        <translation>Pagos</translation>
    </message>
    <message>
        <source>Allocations</source>
        <translation>Asignaciones</translation>
    </message>
    <message>
        <source>Total quantity</source>
        <translation>Cantidad total</translation>
    </message>
    <message>
        <source>CARD REFUND PAID OUT</source>
        <translation>REEMBOLSO CON TARJETA PAGADO</translation>
    </message>
    <message>
        <source>Paid out</source>
        <translation>Pagado</translation>
    </message>
    <message>
        <source>Invoice</source>
        <translation>Factura</translation>
    </message>
    <message>
        <source>Lay-by</source>
        <translation>Venta a plazo</translation>
    </message>
    <message>
        <source>Card transaction ID</source>
        <translation>ID de transacción de tarjeta</translation>
    </message>
    <message>
        <source>Command ID</source>
        <translation>ID de la operación</translation>
    </message>
    <message>
        <source>Released by supervisor</source>
        <translation>Liberado por el supervisor</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Motivo</translation>
    </message>
    <message>
        <source>The card refund was approved and cannot be taken back; the ERP did not record it. Keep this slip with the shift&apos;s cash-up.</source>
        <translation>El reembolso con tarjeta fue aprobado y no se puede revertir; el ERP no lo registró. Guarde este comprobante con el arqueo del turno.</translation>
    </message>
</context>
<context>
    <name>valtora::ReprintsPage</name>
    <message>
        <source>Invoices and lay-by slips</source>
        <translation>Facturas y comprobantes de venta a plazo</translation>
    </message>
    <message>
        <source>GIFT INVOICE</source>
        <translation>FACTURA DE REGALO</translation>
    </message>
    <message>
        <source>SHIFT CLOSE</source>
        <translation>CIERRE DE TURNO</translation>
    </message>
    <message>
        <source>PAYOUT SLIP</source>
        <translation>COMPROBANTE DE PAGO</translation>
    </message>
    <message>
        <source>IBT slip</source>
        <translation>Comprobante IBT</translation>
    </message>
    <message>
        <source>Debtor payment receipt</source>
        <translation>Recibo de pago de deudor</translation>
    </message>
    <message>
        <source>Lay-by payment receipt</source>
        <translation>Recibo de pago de venta a plazo</translation>
    </message>
    <message>
        <source>Available for the last 7 days, including today.</source>
        <translation>Disponible durante los últimos 7 días, incluido hoy.</translation>
    </message>
    <message>
        <source>Available for the last 30 days, including today.</source>
        <translation>Disponible durante los últimos 30 días, incluido hoy.</translation>
    </message>
    <message>
        <source>Enter the IBT number to reprint its slip.</source>
        <translation>Introduzca el número de IBT para reimprimir su comprobante.</translation>
    </message>
    <message>
        <source>Debtor receipts require a connection to the server. Enter the customer account and receipt numbers.</source>
        <translation>Los recibos de deudores requieren conexión al servidor. Introduzca los números de cuenta del cliente y de recibo.</translation>
    </message>
    <message>
        <source>Payment receipts are available for today. Enter the payment number.</source>
        <translation>Los recibos de pago están disponibles para hoy. Introduzca el número de pago.</translation>
    </message>
    <message>
        <source>Debtor receipt reprints require a connection to the server. Connect and try again.</source>
        <translation>La reimpresión de recibos de deudores requiere conexión al servidor. Conéctese e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Shift-close reprints require a connection to the server. Connect and try again.</source>
        <translation>Las reimpresiones de cierre de turno requieren conexión al servidor. Conéctese e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>This slip cannot be reprinted right now: the terminal is not registered or the server could not be reached. Connect and try again.</source>
        <translation>Este comprobante no se puede reimprimir ahora: el terminal no está registrado o no se pudo conectar con el servidor. Conéctese e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>The authoriser code does not have permission to reprint this slip.</source>
        <translation>El código de autorización no tiene permiso para reimprimir este comprobante.</translation>
    </message>
    <message>
        <source>This slip is outside the permitted reprint date range.</source>
        <translation>Este comprobante está fuera del plazo permitido para reimpresión.</translation>
    </message>
    <message>
        <source>The requested slip was not found.</source>
        <translation>No se encontró el comprobante solicitado.</translation>
    </message>
    <message>
        <source>Printing was cancelled or failed. Check the printer. A new attempt requires authorisation again.</source>
        <translation>La impresión se canceló o falló. Revise la impresora. Un nuevo intento requiere otra autorización.</translation>
    </message>
    <message>
        <source>The slip could not be loaded for reprinting. Please try again.</source>
        <translation>No se pudo cargar el comprobante para reimprimirlo. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Reprints</source>
        <translation>Reimpresiones</translation>
    </message>
    <message>
        <source>Reprint saved slips with supervisor authorisation. Only shift-close slips require an online connection. Credit notes cannot be reprinted.</source>
        <translation>Reimprima comprobantes guardados con autorización de un supervisor. Solo los comprobantes de cierre de turno requieren conexión al servidor. Las notas de crédito no se pueden reimprimir.</translation>
    </message>
    <message>
        <source>Slip type</source>
        <translation>Tipo de comprobante</translation>
    </message>
    <message>
        <source>Customer account number</source>
        <translation>Número de cuenta del cliente</translation>
    </message>
    <message>
        <source>Receipt format</source>
        <translation>Formato del recibo</translation>
    </message>
    <message>
        <source>Slip</source>
        <translation>Tique</translation>
    </message>
    <message>
        <source>A4 page</source>
        <translation>Página A4</translation>
    </message>
    <message>
        <source>Shift number</source>
        <translation>Número de turno</translation>
    </message>
    <message>
        <source>Document number</source>
        <translation>Número de documento</translation>
    </message>
    <message>
        <source>Copies</source>
        <translation>Copias</translation>
    </message>
    <message>
        <source>Reprint</source>
        <translation>Reimprimir</translation>
    </message>
    <message>
        <source>Load recent slips</source>
        <translation>Cargar comprobantes recientes</translation>
    </message>
    <message>
        <source>Enter a shift number to load its payout slips.</source>
        <translation>Introduzca un número de turno para cargar sus salidas de caja.</translation>
    </message>
    <message>
        <source>Enter a document number or choose a slip below.</source>
        <translation>Introduzca un número de documento o seleccione un comprobante.</translation>
    </message>
    <message>
        <source>Enter the customer account number.</source>
        <translation>Introduzca el número de cuenta del cliente.</translation>
    </message>
    <message>
        <source>The receipt was sent to the printer.</source>
        <translation>El recibo se envió a la impresora.</translation>
    </message>
    <message>
        <source>The slip was sent to the printer.</source>
        <translation>El comprobante se envió a la impresora.</translation>
    </message>
    <message>
        <source>No results found</source>
        <translation>No se encontraron resultados</translation>
    </message>
    <message>
        <source>No eligible slips were found. For payouts, enter a shift number and load its slips.</source>
        <translation>No se encontraron comprobantes disponibles. Para salidas de caja, introduzca un número de turno y cargue sus comprobantes.</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Importe</translation>
    </message>
    <message>
        <source>Authorisation is required for each reprint. Use a code with permission for this slip type.</source>
        <translation>Cada reimpresión requiere autorización. Use un código con permiso para este tipo de comprobante.</translation>
    </message>
    <message>
        <source>Authorise and print</source>
        <translation>Autorizar e imprimir</translation>
    </message>
    <message>
        <source>Enter a valid supervisor authorisation code.</source>
        <translation>Ingrese un código válido de autorización.</translation>
    </message>
    <message>
        <source>CARD REFUND PAID OUT</source>
        <translation>REEMBOLSO CON TARJETA PAGADO</translation>
    </message>
    <message>
        <source>Card refunds paid out by a supervisor&apos;s release, from this terminal, for the last 30 days. Enter the card transaction ID or choose one from the list.</source>
        <translation>Reembolsos con tarjeta pagados por la liberación de un supervisor en este terminal, de los últimos 30 días. Introduzca el ID de transacción de tarjeta o elija uno de la lista.</translation>
    </message>
</context>
<context>
    <name>valtora::ReturnErrorMessage</name>
    <message>
        <source>The ERP response could not be confirmed. Keep this return open and select Process return to check the same request. Do not create another return or issue another refund.</source>
        <translation>No se pudo confirmar la respuesta del ERP. Mantenga esta devolución abierta y seleccione Procesar devolución para comprobar la misma solicitud. No cree otra devolución ni emita otro reembolso.</translation>
    </message>
    <message>
        <source>Return invoice: %1</source>
        <translation>Factura de devolución: %1</translation>
    </message>
    <message>
        <source>Original invoice: %1
Transaction: %2</source>
        <translation>Factura original: %1
Transacción: %2</translation>
    </message>
    <message>
        <source>Offline, returns not available.</source>
        <translation>Sin conexión, devoluciones no disponibles.</translation>
    </message>
    <message>
        <source>ERP accepted return %1, but %2 failed.
%3
Select Process return to retry saving it without posting another return.</source>
        <translation>El ERP aceptó la devolución %1, pero %2 falló.
%3
Seleccione Procesar devolución para reintentar el guardado sin registrar otra devolución.</translation>
    </message>
    <message>
        <source>%1 failed.
%2</source>
        <translation>%1 falló.
%2</translation>
    </message>
    <message>
        <source>Invoice lookup</source>
        <translation>La consulta de la factura</translation>
    </message>
    <message>
        <source>Return authorisation</source>
        <translation>La autorización de la devolución</translation>
    </message>
    <message>
        <source>Local invoice number reservation</source>
        <translation>La reserva local del número de factura</translation>
    </message>
    <message>
        <source>ERP return posting</source>
        <translation>El registro de la devolución en el ERP</translation>
    </message>
    <message>
        <source>Downloading the posted return</source>
        <translation>La descarga de la devolución registrada</translation>
    </message>
    <message>
        <source>Saving the return to SQLite</source>
        <translation>El guardado de la devolución en SQLite</translation>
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
        <translation>Datos de devolución inválidos: %1. Se esperaba %2; se recibió %3.</translation>
    </message>
    <message>
        <source>ERP did not provide an error message.</source>
        <translation>El ERP no proporcionó un mensaje de error.</translation>
    </message>
    <message>
        <source>no response</source>
        <translation>sin respuesta</translation>
    </message>
    <message>
        <source>Manual card payment requires exactly four numeric digits.</source>
        <translation>El pago manual con tarjeta requiere exactamente cuatro dígitos numéricos.</translation>
    </message>
    <message>
        <source>The card terminal did not approve the payment. No sale was posted.</source>
        <translation>El terminal de tarjeta no aprobó el pago. No se registró la venta.</translation>
    </message>
    <message>
        <source>No matching open shift was found for this terminal. Check the active shift and terminal setup.</source>
        <translation>No se encontró un turno abierto correspondiente a este terminal. Compruebe el turno activo y la configuración del terminal.</translation>
    </message>
    <message>
        <source>The code is invalid or is not linked to the required POS function.</source>
        <translation>El código no es válido o no tiene la función POS requerida.</translation>
    </message>
    <message>
        <source>This terminal is missing required sales or currency configuration.</source>
        <translation>Falta configuración de ventas o moneda en este terminal.</translation>
    </message>
</context>
<context>
    <name>valtora::ReturnsPage</name>
    <message>
        <source>Return of %1 was left unfinished when the terminal stopped, before it reached the ERP. Enter the supervisor authorisation code and select Process return to finish it.</source>
        <translation>La devolución de %1 quedó sin terminar cuando la terminal se detuvo, antes de llegar al ERP. Ingrese el código de autorización del supervisor y seleccione Procesar devolución para terminarla.</translation>
    </message>
    <message>
        <source>The ERP accepted the return of %1 before the terminal stopped, and this terminal has not finished recording it. Enter the supervisor authorisation code and select Process return to finish it; the ERP keeps it only once. Do not refund the customer again.</source>
        <translation>El ERP aceptó la devolución de %1 antes de que la terminal se detuviera, y esta terminal no ha terminado de registrarla. Ingrese el código de autorización del supervisor y seleccione Procesar devolución para terminarla; el ERP la conserva una sola vez. No vuelva a reembolsar al cliente.</translation>
    </message>
    <message>
        <source>The ERP&apos;s answer to the return of %1 was lost when the terminal stopped: it may have recorded it. Enter the supervisor authorisation code and select Process return to send the same return again; the ERP keeps it only once. Do not refund the customer again.</source>
        <translation>La respuesta del ERP a la devolución de %1 se perdió cuando la terminal se detuvo: es posible que la haya registrado. Ingrese el código de autorización del supervisor y seleccione Procesar devolución para enviar la misma devolución otra vez; el ERP la conserva una sola vez. No vuelva a reembolsar al cliente.</translation>
    </message>
    <message>
        <source>A card operation kept by this till cannot be read. Check the card terminal&apos;s own journal for the money it moved; it cannot be released here.</source>
        <translation>No se puede leer una operación de tarjeta que conserva esta caja. Revise en el diario propio de la terminal de tarjetas el dinero que movió; no se puede liberar aquí.</translation>
    </message>
    <message>
        <source>The card terminal&apos;s answer to this refund was lost and the terminal could not yet say whether it paid the customer. Check the card terminal&apos;s own journal before anything else.</source>
        <translation>Se perdió la respuesta de la terminal de tarjetas a este reembolso y la terminal aún no pudo indicar si pagó al cliente. Revise el diario propio de la terminal de tarjetas antes de cualquier otra cosa.</translation>
    </message>
    <message>
        <source>The customer was refunded on the card terminal, and the ERP&apos;s answer to this return is not known: it may have recorded the return. Check the return on the ERP; the refund cannot be released while the ERP may hold it.</source>
        <translation>Se reembolsó al cliente en la terminal de tarjetas y no se conoce la respuesta del ERP a esta devolución: es posible que la haya registrado. Revise la devolución en el ERP; el reembolso no se puede liberar mientras el ERP pueda tenerla.</translation>
    </message>
    <message>
        <source>The customer was refunded on the card terminal before the terminal restarted, and the ERP refused this return or never received it. A supervisor can release the refund; it is then recorded as paid out.</source>
        <translation>Se reembolsó al cliente en la terminal de tarjetas antes de que la terminal se reiniciara, y el ERP rechazó esta devolución o nunca la recibió. Un supervisor puede liberar el reembolso; entonces se registra como pagado.</translation>
    </message>
    <message>
        <source>not reserved yet</source>
        <translation>aún no reservado</translation>
    </message>
    <message>
        <source>Amount: %1
Card terminal transaction: %2
Return number: %3
Transaction: %4</source>
        <translation>Importe: %1
Transacción del terminal de tarjeta: %2
Número de devolución: %3
Transacción: %4</translation>
    </message>
    <message>
        <source>This terminal is missing required sales or currency configuration.</source>
        <translation>Falta configuración de ventas o moneda en este terminal.</translation>
    </message>
    <message>
        <source>The requested transaction was not found or is no longer eligible.</source>
        <translation>La transacción no existe o ya no es elegible.</translation>
    </message>
    <message>
        <source>Select one or more lines to return.</source>
        <translation>Seleccione una o más líneas.</translation>
    </message>
    <message>
        <source>Enter a valid supervisor authorisation code.</source>
        <translation>Ingrese un código válido de autorización.</translation>
    </message>
    <message>
        <source>Refunds are disabled for this terminal. Issue a credit note instead.</source>
        <translation>Los reembolsos están deshabilitados para este terminal. Emita una nota de crédito.</translation>
    </message>
    <message>
        <source>Enter the customer&apos;s first name, surname, and phone number to issue a credit note.</source>
        <translation>Introduzca nombre, apellido y teléfono del cliente para emitir una nota de crédito.</translation>
    </message>
    <message>
        <source>The card terminal did not approve the payment. No sale was posted.</source>
        <translation>El terminal de tarjeta no aprobó el pago. No se registró la venta.</translation>
    </message>
    <message>
        <source>The transaction is safe, but the receipt could not be printed. Check the configured slip printer.</source>
        <translation>La transacción está segura, pero no se pudo imprimir. Revise la impresora configurada.</translation>
    </message>
    <message>
        <source>The card terminal approved this refund, but the return could not be completed. Select Process return to retry using the same approved refund.</source>
        <translation>El terminal de tarjeta aprobó este reembolso, pero no se pudo completar la devolución. Seleccione Procesar devolución para reintentar con el mismo reembolso aprobado.</translation>
    </message>
    <message>
        <source>Return %1 was completed.</source>
        <translation>La devolución %1 se completó.</translation>
    </message>
    <message>
        <source>Credit note %1 is ready for use.</source>
        <translation>La nota de crédito %1 está lista.</translation>
    </message>
    <message>
        <source>Start with the original invoice</source>
        <translation>Comience con la factura original</translation>
    </message>
    <message>
        <source>Invoice number</source>
        <translation>Número de factura</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Approved card refund waiting for its return</source>
        <translation>Reembolso con tarjeta aprobado a la espera de su devolución</translation>
    </message>
    <message>
        <source>Release refund</source>
        <translation>Liberar reembolso</translation>
    </message>
    <message>
        <source>Find an invoice to return</source>
        <translation>Buscar factura para devolver</translation>
    </message>
    <message>
        <source>Enter an invoice number. Returns are only available online.</source>
        <translation>Introduzca un número de factura. Las devoluciones solo están disponibles en línea.</translation>
    </message>
    <message>
        <source>This invoice has no lines available to return.</source>
        <translation>Esta factura no tiene líneas disponibles para devolver.</translation>
    </message>
    <message>
        <source>Returns</source>
        <translation>Devoluciones</translation>
    </message>
    <message>
        <source>Look up a normal invoice online, then refund its returnable lines or issue a credit note. Returns require an online connection.</source>
        <translation>Busque una factura normal en línea y luego reembolse sus líneas o emita una nota de crédito. Las devoluciones requieren conexión.</translation>
    </message>
    <message>
        <source>The customer has been refunded on the card terminal. Select Process return to record the return with this same refund; do not refund the customer again.</source>
        <translation>Al cliente ya se le reembolsó en el terminal de tarjeta. Seleccione Procesar devolución para registrar la devolución con este mismo reembolso; no vuelva a reembolsar al cliente.</translation>
    </message>
    <message>
        <source>Online invoice</source>
        <translation>Factura en línea</translation>
    </message>
    <message>
        <source>No. of items</source>
        <translation>N.º de artículos</translation>
    </message>
    <message>
        <source>Invoice amount</source>
        <translation>Importe de la factura</translation>
    </message>
    <message>
        <source>Selected total</source>
        <translation>Total seleccionado</translation>
    </message>
    <message>
        <source>Walk-in customer</source>
        <translation>Cliente ocasional</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Cantidad</translation>
    </message>
    <message>
        <source>Choose items to return</source>
        <translation>Elija los artículos para devolver</translation>
    </message>
    <message>
        <source>Clear selection</source>
        <translation>Borrar selección</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Seleccionar todo</translation>
    </message>
    <message>
        <source>Return summary</source>
        <translation>Resumen de devolución</translation>
    </message>
    <message>
        <source>Return method</source>
        <translation>Método de devolución</translation>
    </message>
    <message>
        <source>Refund</source>
        <translation>Reembolso</translation>
    </message>
    <message>
        <source>Credit note</source>
        <translation>Nota de crédito</translation>
    </message>
    <message>
        <source>Credit note recipient</source>
        <translation>Destinatario de la nota de crédito</translation>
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
        <source>Phone</source>
        <translation>Teléfono</translation>
    </message>
    <message>
        <source>Supervisor approval</source>
        <translation>Aprobación del supervisor</translation>
    </message>
    <message>
        <source>Supervisor authorisation code</source>
        <translation>Código de autorización del supervisor</translation>
    </message>
    <message>
        <source>Process return</source>
        <translation>Procesar devolución</translation>
    </message>
    <message>
        <source>Release the approved card refund</source>
        <translation>Liberar el reembolso con tarjeta aprobado</translation>
    </message>
    <message>
        <source>The card terminal approved this refund, but no return recorded it. Release it only when the money has been settled another way.</source>
        <translation>El terminal de tarjeta aprobó este reembolso, pero ninguna devolución lo registró. Libérelo solo cuando el dinero se haya resuelto de otra forma.</translation>
    </message>
    <message>
        <source>The card refund was recorded as paid out, but its slip could not be printed. Print it again from Reprints: choose CARD REFUND PAID OUT and card transaction %1.</source>
        <translation>El reembolso con tarjeta quedó registrado como pagado, pero su comprobante no se pudo imprimir. Vuelva a imprimirlo desde Reimpresiones: elija REEMBOLSO CON TARJETA PAGADO y la transacción de tarjeta %1.</translation>
    </message>
</context>
<context>
    <name>valtora::RfidRehabPage</name>
    <message>
        <source>The local database operation could not be completed.</source>
        <translation>No se pudo completar la operación en la base de datos local.</translation>
    </message>
    <message>
        <source>The tag was rehabilitated online, but RFID synchronization has not finished. Retry synchronization to make the tag available locally.</source>
        <translation>La etiqueta se rehabilitó en línea, pero la sincronización RFID no ha terminado. Reintente la sincronización para que la etiqueta esté disponible localmente.</translation>
    </message>
    <message>
        <source>Tags whose branch is TRN (in transit) cannot be rehabilitated.</source>
        <translation>Las etiquetas cuya sucursal es TRN (en tránsito) no pueden rehabilitarse.</translation>
    </message>
    <message>
        <source>The RFID tag was not found.</source>
        <translation>No se encontró la etiqueta RFID.</translation>
    </message>
    <message>
        <source>The code is invalid or does not have RFID rehab permission.</source>
        <translation>El código no es válido o no tiene permiso de rehabilitación RFID.</translation>
    </message>
    <message>
        <source>Enter the RFID tag ID and authoriser code.</source>
        <translation>Ingrese el ID de etiqueta RFID y el código de autorización.</translation>
    </message>
    <message>
        <source>This tag was not found locally and requires an online connection to rehabilitate. Connect and try again.</source>
        <translation>Esta etiqueta no se encontró localmente y requiere una conexión en línea para rehabilitarla. Conéctese e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>The ERP refused to rehabilitate this tag.</source>
        <translation>El ERP se negó a rehabilitar esta etiqueta.</translation>
    </message>
    <message>
        <source>The ERP&apos;s answer could not be read. Try again.</source>
        <translation>No se pudo leer la respuesta del ERP. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Rehabilitated</source>
        <translation>Rehabilitada</translation>
    </message>
    <message>
        <source>Already active</source>
        <translation>Ya activa</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Deshabilitada</translation>
    </message>
    <message>
        <source>Already disabled</source>
        <translation>Ya deshabilitada</translation>
    </message>
    <message>
        <source>Tag %1: %2. Authorised by %3.</source>
        <translation>Etiqueta %1: %2. Autorizada por %3.</translation>
    </message>
    <message>
        <source>Tag action</source>
        <translation>Acción de etiqueta</translation>
    </message>
    <message>
        <source>Rehabilitate tag</source>
        <translation>Rehabilitar etiqueta</translation>
    </message>
    <message>
        <source>Disable tag</source>
        <translation>Deshabilitar etiqueta</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Acción</translation>
    </message>
    <message>
        <source>RFID tag ID</source>
        <translation>ID de etiqueta RFID</translation>
    </message>
    <message>
        <source>Authoriser code</source>
        <translation>Código de autorización</translation>
    </message>
    <message>
        <source>Requires a user with RFID rehab permission.</source>
        <translation>Requiere un usuario con permiso de rehabilitación RFID.</translation>
    </message>
    <message>
        <source>Optional; the standard reason is used when blank</source>
        <translation>Opcional; se usa el motivo estándar si queda vacío</translation>
    </message>
    <message>
        <source>Disable reason</source>
        <translation>Motivo de deshabilitación</translation>
    </message>
    <message>
        <source>Session history</source>
        <translation>Historial de la sesión</translation>
    </message>
    <message>
        <source>RFID tag control</source>
        <translation>Control de etiquetas RFID</translation>
    </message>
    <message>
        <source>Rehabilitate or disable RFID tags with POS function 33 authorisation. Rehabilitation tries locally first, then online if the tag is not found.</source>
        <translation>Rehabilite o deshabilite etiquetas RFID con autorización de la función POS 33. La rehabilitación se intenta primero localmente y luego en línea si no se encuentra la etiqueta.</translation>
    </message>
    <message>
        <source>Retry RFID sync</source>
        <translation>Reintentar sincronización RFID</translation>
    </message>
    <message>
        <source>No tag activity yet</source>
        <translation>Aún no hay actividad de etiquetas</translation>
    </message>
    <message>
        <source>RFID actions completed in this session will appear here.</source>
        <translation>Las acciones RFID de esta sesión aparecerán aquí.</translation>
    </message>
    <message>
        <source>EAN</source>
        <translation>EAN</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>Branch</source>
        <translation>Sucursal</translation>
    </message>
    <message>
        <source>Authorised by</source>
        <translation>Autorizado por</translation>
    </message>
</context>
<context>
    <name>valtora::RfidSelectionDialog</name>
    <message>
        <source>Select an RFID tag</source>
        <translation>Seleccionar etiqueta RFID</translation>
    </message>
    <message>
        <source>This RFID-enabled branch has active tags for the scanned EAN. Select the physical item being sold.</source>
        <translation>Esta sucursal RFID tiene etiquetas activas para el EAN. Seleccione el artículo físico.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>valtora::SalesPostedDialog</name>
    <message>
        <source>Change to give</source>
        <translation>Cambio a entregar</translation>
    </message>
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
    <name>valtora::SalesReportsPage</name>
    <message>
        <source>Sales and salesperson reports require a connection to the server. Connect and try again.</source>
        <translation>Los informes de ventas y vendedores requieren conexión con el servidor. Conéctese e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>The report filters could not be loaded. Retry to load categories and groups.</source>
        <translation>No se pudieron cargar los filtros del informe. Reintente para cargar las categorías y los grupos.</translation>
    </message>
    <message>
        <source>The sales report could not be loaded. Please try again.</source>
        <translation>No se pudo cargar el informe de ventas. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>The start date must be on or before the end date.</source>
        <translation>La fecha inicial debe ser anterior o igual a la fecha final.</translation>
    </message>
    <message>
        <source>Transactions</source>
        <translation>Transacciones</translation>
    </message>
    <message>
        <source>Total quantity</source>
        <translation>Cantidad total</translation>
    </message>
    <message>
        <source>Total excl. tax</source>
        <translation>Total sin impuesto</translation>
    </message>
    <message>
        <source>VAT</source>
        <translation>IVA</translation>
    </message>
    <message>
        <source>Total incl. tax</source>
        <translation>Total con impuesto</translation>
    </message>
    <message>
        <source>Discount</source>
        <translation>Descuento</translation>
    </message>
    <message>
        <source>No results found</source>
        <translation>No se encontraron resultados</translation>
    </message>
    <message>
        <source>No sales matched the selected branch, dates, and filters.</source>
        <translation>Ninguna venta coincide con la sucursal, fechas y filtros seleccionados.</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Categoría</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Grupo</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Cantidad</translation>
    </message>
    <message>
        <source>Salesperson</source>
        <translation>Vendedor</translation>
    </message>
    <message>
        <source>Sales by category</source>
        <translation>Ventas por categoría</translation>
    </message>
    <message>
        <source>Run report</source>
        <translation>Ejecutar informe</translation>
    </message>
    <message>
        <source>Current branch: </source>
        <translation>Sucursal actual: </translation>
    </message>
    <message>
        <source>Sales reports</source>
        <translation>Informes de ventas</translation>
    </message>
    <message>
        <source>Analyse current-branch sales from the ERP by category and group or by salesperson. These reports require an online connection.</source>
        <translation>Analice las ventas de la sucursal actual desde el ERP por categoría y grupo o por vendedor. Estos informes requieren conexión en línea.</translation>
    </message>
    <message>
        <source>From </source>
        <translation>Desde </translation>
    </message>
    <message>
        <source>To </source>
        <translation>Hasta </translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Categories</source>
        <translation>Categorías</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Grupos</translation>
    </message>
    <message>
        <source>Report criteria ready</source>
        <translation>Criterios del informe listos</translation>
    </message>
    <message>
        <source>Choose dates and optional filters, then run the report.</source>
        <translation>Elija fechas y filtros opcionales y ejecute el informe.</translation>
    </message>
</context>
<context>
    <name>valtora::SalesWorkspace</name>
    <message>
        <source>You stopped waiting for the card terminal&apos;s answer about the card payment of %1. It is kept under its own transaction id and is never taken twice: the next card payment first asks the card terminal whether it took this one.</source>
        <translation>Dejó de esperar la respuesta del terminal de tarjeta sobre el pago con tarjeta de %1. Se conserva con su propio identificador de transacción y nunca se cobra dos veces: el siguiente pago con tarjeta primero pregunta al terminal de tarjeta si cobró este.</translation>
    </message>
    <message>
        <source>The card terminal did not answer about the card payment of %1, so it is not known whether the card was charged. Do not take the card again. The payment is held: close this dialog, and a supervisor checks the card terminal&apos;s own journal and settles it beside the sale total with &quot;Terminal carried it out&quot; or &quot;Terminal did not carry it out&quot;.</source>
        <translation>El terminal de tarjeta no respondió sobre el pago con tarjeta de %1, así que no se sabe si se cobró la tarjeta. No vuelva a pasar la tarjeta. El pago queda retenido: cierre este diálogo, y un supervisor revisa el diario propio del terminal de tarjeta y lo resuelve junto al total de la venta con «El terminal la realizó» o «El terminal no la realizó».</translation>
    </message>
    <message>
        <source>RFID tag</source>
        <translation>Etiqueta RFID</translation>
    </message>
    <message>
        <source>Regular price</source>
        <translation>Precio normal</translation>
    </message>
    <message>
        <source>Promotion</source>
        <translation>Promoción</translation>
    </message>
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
        <source>Edit quantity: %1</source>
        <translation>Editar cantidad: %1</translation>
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
        <source>Settling a card operation the card terminal did not answer requires POS function 17.</source>
        <translation>Resolver una operación con tarjeta que el terminal de tarjeta no respondió requiere la función POS 17.</translation>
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
        <source>Line discount: %1</source>
        <translation>Descuento de línea: %1</translation>
    </message>
    <message>
        <source>The discount exceeds the authorising employee&apos;s limit of %1%.</source>
        <translation>El descuento supera el límite del %1 % del empleado que lo autoriza.</translation>
    </message>
    <message>
        <source>Complete lay-by</source>
        <translation>Completar venta a plazo</translation>
    </message>
    <message>
        <source>A card payment on this sale has a pay type that is no longer offered. Open the payments and remove it: it is refunded on the card terminal.</source>
        <translation>Un pago con tarjeta de esta venta tiene un tipo de pago que ya no se ofrece. Abra los pagos y quítelo: se reembolsará en el terminal de tarjeta.</translation>
    </message>
    <message>
        <source>The card terminal has not said whether it carried out a card operation of %1 for this sale. Try the card operation again to ask it, or have a supervisor check the card terminal&apos;s own journal.</source>
        <translation>El terminal de tarjeta no ha dicho si realizó una operación con tarjeta de %1 para esta venta. Vuelva a intentar la operación con tarjeta para preguntárselo, o pida a un supervisor que revise el diario propio del terminal de tarjeta.</translation>
    </message>
    <message>
        <source>Paid by card on the terminal: %1. Still due: %2.</source>
        <translation>Pagado con tarjeta en el terminal: %1. Por pagar: %2.</translation>
    </message>
    <message>
        <source>Paid by card on the terminal: %1.</source>
        <translation>Pagado con tarjeta en el terminal: %1.</translation>
    </message>
    <message>
        <source>The card terminal took %1 for this sale, which no payment carries yet. Take a card payment to add it to the sale.</source>
        <translation>El terminal de tarjeta cobró %1 para esta venta y todavía ningún pago lo incluye. Tome un pago con tarjeta para añadirlo a la venta.</translation>
    </message>
    <message>
        <source>The card terminal refunded %1 of a card payment that is still on this sale. Remove that card payment to finish its refund.</source>
        <translation>El terminal de tarjeta reembolsó %1 de un pago con tarjeta que sigue en esta venta. Quite ese pago con tarjeta para terminar su reembolso.</translation>
    </message>
    <message>
        <source>Terminal carried it out</source>
        <translation>El terminal la realizó</translation>
    </message>
    <message>
        <source>Terminal did not carry it out</source>
        <translation>El terminal no la realizó</translation>
    </message>
</context>
<context>
    <name>valtora::SalespersonDialog</name>
    <message>
        <source>Select salesperson</source>
        <translation>Seleccionar vendedor</translation>
    </message>
    <message>
        <source>Enter the salesperson&apos;s login name before completing this transaction.</source>
        <translation>Ingrese el nombre de inicio de sesión del vendedor antes de completar la transacción.</translation>
    </message>
    <message>
        <source>Salesperson login name</source>
        <translation>Usuario del vendedor</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Find salesperson</source>
        <translation>Buscar vendedor</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message>
        <source>Salesperson: </source>
        <translation>Vendedor: </translation>
    </message>
    <message>
        <source>No enabled salesperson with that login name exists at this branch.</source>
        <translation>No existe un vendedor habilitado con ese usuario en esta sucursal.</translation>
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
    <message>
        <source>Card refunds paid out</source>
        <translation>Reembolsos con tarjeta pagados</translation>
    </message>
    <message>
        <source>Refunds</source>
        <translation>Reembolsos</translation>
    </message>
</context>
<context>
    <name>valtora::StockLookupPage</name>
    <message>
        <source>Unable to load stock from the server. Please try again.</source>
        <translation>No se pudieron cargar las existencias del servidor. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Stock lookup requires a connection to the server. Connect and try again.</source>
        <translation>La consulta de existencias requiere conexión al servidor. Conéctese e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>EAN</source>
        <translation>EAN</translation>
    </message>
    <message>
        <source>Supplier reference</source>
        <translation>Referencia de proveedor</translation>
    </message>
    <message>
        <source>On hand</source>
        <translation>En existencia</translation>
    </message>
    <message>
        <source>Lay-by reserved</source>
        <translation>Reservado en ventas a plazo</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Disponible</translation>
    </message>
    <message>
        <source>On order</source>
        <translation>Pedido</translation>
    </message>
    <message>
        <source>Branch</source>
        <translation>Sucursal</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Talla</translation>
    </message>
    <message>
        <source>Price</source>
        <translation>Precio</translation>
    </message>
    <message>
        <source>Promo price</source>
        <translation>Precio promocional</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Stock lookup</source>
        <translation>Consulta de existencias</translation>
    </message>
    <message>
        <source>Check live stock, lay-by reserves, pricing, and orders across branches. An online connection is required.</source>
        <translation>Consulte existencias en tiempo real, reservas, precios y pedidos entre sucursales. Se requiere conexión al servidor.</translation>
    </message>
    <message>
        <source>Enter a value to search.</source>
        <translation>Ingrese un valor para buscar.</translation>
    </message>
    <message>
        <source>Search live stock</source>
        <translation>Buscar existencias en tiempo real</translation>
    </message>
    <message>
        <source>Search by an exact supplier reference or EAN.</source>
        <translation>Busque por referencia de proveedor o EAN exactos.</translation>
    </message>
    <message>
        <source>No results found</source>
        <translation>No se encontraron resultados</translation>
    </message>
    <message>
        <source>No inventory product matched the exact search value.</source>
        <translation>Ningún producto de inventario coincide con el valor exacto.</translation>
    </message>
    <message>
        <source>Branch stock summary</source>
        <translation>Resumen de existencias por sucursal</translation>
    </message>
    <message>
        <source>Select a branch to see its matching product detail.</source>
        <translation>Seleccione una sucursal para ver el detalle de los productos coincidentes.</translation>
    </message>
    <message>
        <source>Back to branch summary</source>
        <translation>Volver al resumen por sucursal</translation>
    </message>
</context>
<context>
    <name>valtora::SupervisorCodeDialog</name>
    <message>
        <source>Supervisor authorisation</source>
        <translation>Autorización del supervisor</translation>
    </message>
    <message>
        <source>Authoriser code</source>
        <translation>Código de autorización</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
</context>
<context>
    <name>valtora::SyncDashboardPage</name>
    <message>
        <source>Synchronization</source>
        <translation>Sincronización</translation>
    </message>
    <message>
        <source>Monitor and run workbook-directed synchronization with PostgreSQL as the source of truth.</source>
        <translation>Supervise y ejecute la sincronización definida por el libro, con PostgreSQL como fuente de verdad.</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>Procedure payloads queued</source>
        <translation>Cargas de procedimiento en cola</translation>
    </message>
    <message>
        <source>SQLite rows awaiting sync</source>
        <translation>Filas SQLite pendientes de sincronización</translation>
    </message>
    <message>
        <source>Download checkpoints</source>
        <translation>Puntos de control de descarga</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fallidos</translation>
    </message>
    <message>
        <source>Conflicts</source>
        <translation>Conflictos</translation>
    </message>
    <message>
        <source>Last successful synchronization</source>
        <translation>Última sincronización correcta</translation>
    </message>
    <message>
        <source>Re-download every configured DOWN or BOTH table. Local pending work is protected and reported as a conflict.</source>
        <translation>Vuelva a descargar todas las tablas configuradas como DOWN o BOTH. El trabajo local pendiente se protege y se informa como conflicto.</translation>
    </message>
    <message>
        <source>Historical payouts</source>
        <translation>Pagos históricos</translation>
    </message>
    <message>
        <source>Optional: download all historical payouts for the current branch to this device. This only runs when you choose to download.</source>
        <translation>Opcional: descargue todos los pagos históricos de la sucursal actual a este dispositivo. Solo se ejecuta cuando decide descargar.</translation>
    </message>
    <message>
        <source>Download historical payouts</source>
        <translation>Descargar pagos históricos</translation>
    </message>
    <message>
        <source>Downloading historical payouts…</source>
        <translation>Descargando pagos históricos…</translation>
    </message>
    <message>
        <source>Historical payout download could not finish. Try again.</source>
        <translation>No se pudo completar la descarga de pagos históricos. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Historical IBTs</source>
        <translation>Transferencias históricas</translation>
    </message>
    <message>
        <source>Optional: download all historical IBTs sent from or received by the current branch to this device. This only runs when you choose to download.</source>
        <translation>Opcional: descargue a este dispositivo todas las transferencias históricas enviadas o recibidas por la sucursal actual. Solo se ejecuta cuando decide descargar.</translation>
    </message>
    <message>
        <source>Download historical IBTs</source>
        <translation>Descargar transferencias históricas</translation>
    </message>
    <message>
        <source>Downloading historical IBTs…</source>
        <translation>Descargando transferencias históricas…</translation>
    </message>
    <message>
        <source>Historical IBT download could not finish. Try again.</source>
        <translation>No se pudo completar la descarga de transferencias históricas. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source> of </source>
        <translation> de </translation>
    </message>
    <message>
        <source>Not synchronized yet</source>
        <translation>Aún no sincronizado</translation>
    </message>
    <message>
        <source>Last run: </source>
        <translation>Última ejecución: </translation>
    </message>
    <message>
        <source> up, </source>
        <translation> subidos, </translation>
    </message>
    <message>
        <source> down</source>
        <translation> descargados</translation>
    </message>
    <message>
        <source>Synchronizing…</source>
        <translation>Sincronizando…</translation>
    </message>
    <message>
        <source>Synchronize now</source>
        <translation>Sincronizar ahora</translation>
    </message>
    <message>
        <source>Backfill from PostgreSQL</source>
        <translation>Recargar desde PostgreSQL</translation>
    </message>
</context>
<context>
    <name>valtora::SyncFailureText</name>
    <message>
        <source>Synchronization API returned HTTP %1: %2</source>
        <translation>La API de sincronización devolvió HTTP %1: %2</translation>
    </message>
    <message>
        <source>The ERP could not be reached, or its answer could not be read. Synchronization will try again.</source>
        <translation>No se pudo conectar con el ERP o no se pudo leer su respuesta. La sincronización lo intentará de nuevo.</translation>
    </message>
    <message>
        <source>The synchronization API is not ready for this tenant and terminal.</source>
        <translation>La API de sincronización no está lista para este cliente y este terminal.</translation>
    </message>
    <message>
        <source>The history API did not advance the %1 cursor.</source>
        <translation>La API de historial no avanzó el cursor de %1.</translation>
    </message>
    <message>
        <source>The synchronization API did not advance the %1 cursor.</source>
        <translation>La API de sincronización no avanzó el cursor de %1.</translation>
    </message>
    <message>
        <source>Synchronization could not finish. Try again; if it keeps failing, the details are in the terminal&apos;s log.</source>
        <translation>La sincronización no pudo terminar. Inténtelo de nuevo; si vuelve a fallar, los detalles están en el registro del terminal.</translation>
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
        <translation>En línea</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Sin conexión</translation>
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
<context>
    <name>valtora::TransactionPaymentDialog</name>
    <message>
        <source>The card terminal did not answer about the card payment of %1, so it is not known whether the card was charged. Do not charge the card again. The charge is held: close this dialog, and a supervisor checks the card terminal&apos;s own journal and settles it on the page with &quot;Terminal&apos;s journal: approved&quot; or &quot;Terminal&apos;s journal: declined&quot;.</source>
        <translation>La terminal de tarjetas no respondió sobre el pago con tarjeta de %1, así que no se sabe si se cobró la tarjeta. No vuelva a cobrar la tarjeta. El cargo queda retenido: cierre este diálogo, y un supervisor revisa el diario propio de la terminal de tarjetas y lo resuelve en la página con «Diario de la terminal: aprobada» o «Diario de la terminal: rechazada».</translation>
    </message>
    <message>
        <source>You stopped waiting for the card terminal&apos;s answer about the card payment of %1. It is kept under its own transaction id and is never charged twice: the next card payment first asks the card terminal whether it took this one.</source>
        <translation>Dejó de esperar la respuesta de la terminal de tarjetas sobre el pago con tarjeta de %1. Se conserva con su propio identificador de transacción y nunca se cobra dos veces: el siguiente pago con tarjeta primero pregunta a la terminal de tarjetas si cobró este.</translation>
    </message>
    <message>
        <source>The credit note could not be validated. Check the number and try again.</source>
        <translation>No se pudo validar la nota de crédito. Compruebe el número e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>The card terminal did not approve the payment. No sale was posted.</source>
        <translation>El terminal de tarjeta no aprobó el pago. No se registró la venta.</translation>
    </message>
</context>
<context>
    <name>valtora::DebtorReturnsPage</name>
    <message>
        <source>This debtor return was left open when the terminal stopped. Enter the supervisor authorisation code, then retry it; the ERP keeps it only once.</source>
        <translation>Esta devolución de deudor quedó abierta cuando la terminal se detuvo. Ingrese el código de autorización del supervisor y vuelva a intentarla; el ERP la conserva una sola vez.</translation>
    </message>
    <message>
        <source>Release the debtor return</source>
        <translation>Liberar la devolución de deudor</translation>
    </message>
    <message>
        <source>Debtor return %1 was posted and recorded, but the original invoice and customer could not be refreshed. Their balances will arrive with the next synchronisation.</source>
        <translation>La devolución de deudor %1 se contabilizó y registró, pero no se pudieron actualizar la factura original ni el cliente. Sus saldos llegarán con la próxima sincronización.</translation>
    </message>
    <message>
        <source>Release return</source>
        <translation>Liberar devolución</translation>
    </message>
    <message>
        <source>Enter a valid supervisor authorisation code.</source>
        <translation>Ingrese un código válido de autorización.</translation>
    </message>
    <message>
        <source>This terminal is missing required sales or currency configuration.</source>
        <translation>Falta configuración de ventas o moneda en este terminal.</translation>
    </message>
    <message>
        <source>Debtor returns require an online ERP connection.</source>
        <translation>Las devoluciones de deudores requieren una conexión en línea con ERP.</translation>
    </message>
    <message>
        <source>The requested transaction was not found or is no longer eligible.</source>
        <translation>La transacción no existe o ya no es elegible.</translation>
    </message>
    <message>
        <source>Select one or more lines to return.</source>
        <translation>Seleccione una o más líneas.</translation>
    </message>
    <message>
        <source>Enter a positive quantity with at most two decimal places, no greater than the available quantity on each selected line. RFID items require quantity one.</source>
        <translation>Introduzca una cantidad positiva con un máximo de dos decimales que no supere la cantidad disponible en cada línea seleccionada. Los artículos RFID requieren una unidad.</translation>
    </message>
    <message>
        <source>The transaction is safe, but the receipt could not be printed. Check the configured slip printer.</source>
        <translation>La transacción está segura, pero no se pudo imprimir. Revise la impresora configurada.</translation>
    </message>
    <message>
        <source>The debtor return was posted. Retry to refresh the original invoice and customer; the return will not be posted again.</source>
        <translation>La devolución se contabilizó. Reintente actualizar la factura original y el cliente; no se volverá a contabilizar.</translation>
    </message>
    <message>
        <source>The debtor return was accepted, but its local updates are incomplete. Retry using the same return.</source>
        <translation>Se aceptó la devolución, pero sus actualizaciones locales están incompletas. Reintente con la misma devolución.</translation>
    </message>
    <message>
        <source>The debtor return response could not be confirmed. Keep this return open and retry to check the same request before creating another return.</source>
        <translation>No se pudo confirmar la respuesta de la devolución. Manténgala abierta y reintente comprobar la misma solicitud antes de crear otra devolución.</translation>
    </message>
    <message>
        <source>Return invoice: </source>
        <translation>Factura de devolución: </translation>
    </message>
    <message>
        <source>Original invoice: </source>
        <translation>Factura original: </translation>
    </message>
    <message>
        <source>Transaction: </source>
        <translation>Transacción: </translation>
    </message>
    <message>
        <source>Debtor return %1 was released. The original invoice and customer balances will arrive with the next synchronisation.</source>
        <translation>Se liberó la devolución de deudor %1. Los saldos de la factura original y del cliente llegarán con la próxima sincronización.</translation>
    </message>
    <message>
        <source>Debtor return %1 was completed. The original invoice and customer have been refreshed.</source>
        <translation>Se completó la devolución de deudor %1. Se actualizaron la factura original y el cliente.</translation>
    </message>
    <message>
        <source>Start with the original invoice</source>
        <translation>Comience con la factura original</translation>
    </message>
    <message>
        <source>Invoice number</source>
        <translation>Número de factura</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Find an invoice to return</source>
        <translation>Buscar factura para devolver</translation>
    </message>
    <message>
        <source>Enter an invoice number. Returns are only available online.</source>
        <translation>Introduzca un número de factura. Las devoluciones solo están disponibles en línea.</translation>
    </message>
    <message>
        <source>Invoice no.</source>
        <translation>Factura</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Cliente</translation>
    </message>
    <message>
        <source>Selected total</source>
        <translation>Total seleccionado</translation>
    </message>
    <message>
        <source>Choose items to return</source>
        <translation>Elija los artículos para devolver</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Cantidad</translation>
    </message>
    <message>
        <source>Total incl. tax</source>
        <translation>Total con impuesto</translation>
    </message>
    <message>
        <source>This invoice has no lines available to return.</source>
        <translation>Esta factura no tiene líneas disponibles para devolver.</translation>
    </message>
    <message>
        <source>Supervisor approval</source>
        <translation>Aprobación del supervisor</translation>
    </message>
    <message>
        <source>Quantity to return per selected line</source>
        <translation>Cantidad a devolver por línea seleccionada</translation>
    </message>
    <message>
        <source>The same quantity is returned for each selected line.</source>
        <translation>Se devuelve la misma cantidad en cada línea seleccionada.</translation>
    </message>
    <message>
        <source>Supervisor authorisation code</source>
        <translation>Código de autorización del supervisor</translation>
    </message>
    <message>
        <source>Process return</source>
        <translation>Procesar devolución</translation>
    </message>
    <message>
        <source>Retry debtor return updates</source>
        <translation>Reintentar actualizaciones de devolución</translation>
    </message>
    <message>
        <source>Debtor returns</source>
        <translation>Devoluciones de deudores</translation>
    </message>
    <message>
        <source>Return items from a debtor invoice online. After posting, the original invoice and customer are refreshed from ERP.</source>
        <translation>Devuelva artículos de una factura de deudor en línea. Al contabilizar, se actualizan desde ERP la factura original y el cliente.</translation>
    </message>
</context>
<context>
    <name>valtora::DebtorPaymentsPage</name>
    <message>
        <source>A debtor payment was left unfinished when the terminal stopped, before it reached ERP. Enter the authorisation code and select Retry payment submission to send it; do not collect the money again.</source>
        <translation>Un pago de deudor quedó sin terminar cuando la terminal se detuvo, antes de llegar al ERP. Ingrese el código de autorización y seleccione Reintentar envío del pago para enviarlo; no vuelva a cobrar el dinero.</translation>
    </message>
    <message>
        <source>ERP&apos;s answer to a debtor payment was lost when the terminal stopped: ERP may have recorded it. Enter the authorisation code and select Retry payment submission to send the same payment again; ERP keeps it only once. Do not collect the money again.</source>
        <translation>La respuesta del ERP a un pago de deudor se perdió cuando la terminal se detuvo: es posible que el ERP lo haya registrado. Ingrese el código de autorización y seleccione Reintentar envío del pago para enviar el mismo pago otra vez; el ERP lo conserva una sola vez. No vuelva a cobrar el dinero.</translation>
    </message>
    <message>
        <source>ERP refused a debtor payment before the terminal stopped. Enter the authorisation code and select Retry payment submission to send it again, or ask a supervisor to release it; card charges are refunded on the card terminal first.</source>
        <translation>El ERP rechazó un pago de deudor antes de que la terminal se detuviera. Ingrese el código de autorización y seleccione Reintentar envío del pago para enviarlo otra vez, o pida a un supervisor que lo libere; antes se reembolsan los cargos de tarjeta en la terminal de tarjetas.</translation>
    </message>
    <message>
        <source>ERP recorded a debtor payment without a card charge that was taken for it: another tender took its place. Check the card terminal&apos;s own journal with a supervisor; a charge the terminal approved is refunded on the card terminal.</source>
        <translation>El ERP registró un pago de deudor sin un cargo con tarjeta que se cobró para él: otro medio de pago ocupó su lugar. Revise con un supervisor el diario propio del terminal de tarjeta; un cargo que el terminal aprobó se reembolsa en el terminal de tarjeta.</translation>
    </message>
    <message>
        <source>Card charges of a debtor payment are held, and ERP&apos;s answer to the payment is not known: ERP may have recorded it. Check the debtor&apos;s ERP payment history and the card terminal&apos;s own journal with a supervisor; the charges cannot be released while ERP may hold the payment.</source>
        <translation>Hay cargos de tarjeta retenidos de un pago de deudor y no se conoce la respuesta del ERP al pago: es posible que el ERP lo haya registrado. Revise con un supervisor el historial de pagos del deudor en el ERP y el diario propio de la terminal de tarjetas; los cargos no se pueden liberar mientras el ERP pueda tener el pago.</translation>
    </message>
    <message>
        <source>Card charges of a debtor payment that ERP refused or never received were kept before the terminal restarted. A supervisor can release them; the card charges are refunded on the card terminal first.</source>
        <translation>Se conservaron, antes de que la terminal se reiniciara, cargos de tarjeta de un pago de deudor que el ERP rechazó o nunca recibió. Un supervisor puede liberarlos; antes se reembolsan los cargos en la terminal de tarjetas.</translation>
    </message>
    <message>
        <source>ERP refused this debtor payment or never received it. Its card charges are refunded on the card terminal before it is released.</source>
        <translation>El ERP rechazó este pago de deudor o nunca lo recibió. Sus cargos de tarjeta se reembolsan en la terminal de tarjetas antes de liberarlo.</translation>
    </message>
    <message>
        <source>Enter a valid supervisor authorisation code.</source>
        <translation>Ingrese un código válido de autorización.</translation>
    </message>
    <message>
        <source>Enter a valid exchange rate greater than zero.</source>
        <translation>Introduzca un tipo de cambio válido mayor que cero.</translation>
    </message>
    <message>
        <source>No payment methods are enabled for this terminal. Enable and sync the payment methods before capturing a payment.</source>
        <translation>No hay métodos de pago habilitados para esta terminal. Habilítelos y sincronícelos antes de capturar un pago.</translation>
    </message>
    <message>
        <source>Could not load debtor payment information from ERP. Try refreshing.</source>
        <translation>No se pudo cargar la información del pago desde ERP. Actualice e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Payment authorisation failed. Use a code permitted to authorise debtor payments (function 39).</source>
        <translation>Falló la autorización. Use un código con permiso para autorizar pagos de deudores (función 39).</translation>
    </message>
    <message>
        <source>Payment capture could not be completed. Check the payment setup and try again.</source>
        <translation>No se pudo completar la captura. Revise la configuración de pagos e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Payment submission failed. Captured tenders are retained. Retry submission without collecting payment again.</source>
        <translation>No se pudo enviar el pago. Los importes cobrados se conservan. Reintente el envío sin volver a cobrar.</translation>
    </message>
    <message>
        <source>The code is invalid or is not linked to the required POS function.</source>
        <translation>El código no es válido o no tiene la función POS requerida.</translation>
    </message>
    <message>
        <source>Debtor payments are disabled until external synchronisation is online.</source>
        <translation>Los pagos de deudores están deshabilitados sin sincronización en línea.</translation>
    </message>
    <message>
        <source>The server response was lost. Check this customer&apos;s online payment history before collecting or posting another payment.</source>
        <translation>Se perdió la respuesta del servidor. Revise el historial de pagos en línea de este cliente antes de cobrar o registrar otro pago.</translation>
    </message>
    <message>
        <source>Select Retry payment submission to ask ERP about the same payment again; ERP keeps it only once. Do not collect the money again.</source>
        <translation>Seleccione Reintentar envío del pago para consultar a ERP de nuevo por el mismo pago; ERP lo conserva una sola vez. No vuelva a cobrar el dinero.</translation>
    </message>
    <message>
        <source>Payment posted to ERP, but its local receipt could not be saved. Retry local updates; do not collect or post the payment again.</source>
        <translation>Pago contabilizado en ERP, pero no se pudo guardar el recibo local. Reintente la actualización local; no vuelva a cobrar ni contabilizar el pago.</translation>
    </message>
    <message>
        <source>Payment posted and saved locally, but balances could not finish refreshing. Retry local updates; do not collect or post the payment again.</source>
        <translation>Pago contabilizado y guardado localmente, pero no se completó la actualización de saldos. Reintente la actualización local; no vuelva a cobrar ni contabilizar.</translation>
    </message>
    <message>
        <source>Payment posted. The receipt could not be printed. Use the receipt button to try again.</source>
        <translation>Pago registrado. No se pudo imprimir el recibo. Use el botón de recibo para reintentarlo.</translation>
    </message>
    <message>
        <source>Debtor receipt reprints require a connection to the server. Connect and try again.</source>
        <translation>La reimpresión de recibos de deudores requiere conexión al servidor. Conéctese e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>The payment shift is closed or unavailable. Resolve the shift before posting; captured payments are retained.</source>
        <translation>El turno está cerrado o no está disponible. Resuelva el turno antes de contabilizar; los pagos capturados se conservan.</translation>
    </message>
    <message>
        <source>Debtor payments are not enabled for this terminal. Enable them in ERP and sync the terminal settings.</source>
        <translation>Los pagos de deudores no están habilitados para esta terminal. Habilítelos en ERP y sincronice la configuración.</translation>
    </message>
    <message>
        <source>This customer or its invoices have unsynced changes or conflicts. Resolve them in Synchronization, then retry posting the captured payments.</source>
        <translation>Este cliente o sus facturas tienen cambios sin sincronizar o conflictos. Resuélvalos en Sincronización y reintente contabilizar los pagos capturados.</translation>
    </message>
    <message>
        <source>The selected invoices or payment amounts are no longer valid. Refresh the invoices before capturing a new payment.</source>
        <translation>Las facturas seleccionadas o los importes ya no son válidos. Actualice las facturas antes de capturar otro pago.</translation>
    </message>
    <message>
        <source>ERP authentication failed. Sign in again before continuing.</source>
        <translation>Falló la autenticación con ERP. Inicie sesión de nuevo para continuar.</translation>
    </message>
    <message>
        <source>ERP denied access. Check the authorisation permission and the registered POS terminal.</source>
        <translation>ERP denegó el acceso. Revise el permiso de autorización y el registro de la terminal POS.</translation>
    </message>
    <message>
        <source>The ERP payment service was not found. Check that the debtor-payment API update is deployed.</source>
        <translation>No se encontró el servicio de pagos de ERP. Compruebe que esté instalada la actualización de la API de pagos de deudores.</translation>
    </message>
    <message>
        <source>The ERP payment service returned an error. Try again after the service is available.</source>
        <translation>El servicio de pagos de ERP devolvió un error. Inténtelo de nuevo cuando esté disponible.</translation>
    </message>
    <message>
        <source>ERP rejected the payment. Captured payments are retained; do not collect them again.</source>
        <translation>ERP rechazó el pago. Los pagos capturados se conservan; no los cobre de nuevo.</translation>
    </message>
    <message>
        <source>The supervisor code does not allow releasing this debtor payment.</source>
        <translation>El código de supervisor no permite liberar este pago de deudor.</translation>
    </message>
    <message>
        <source>The card terminal did not approve the refund of the card charge. Nothing was released.</source>
        <translation>El terminal de tarjeta no aprobó el reembolso del cargo. No se liberó nada.</translation>
    </message>
    <message>
        <source>The debtor payment was allocated successfully.</source>
        <translation>El pago deudor se asignó correctamente.</translation>
    </message>
    <message>
        <source>The unrecorded payment was released. Card charges it held were refunded on the card terminal.</source>
        <translation>Se liberó el pago no registrado. Los cargos con tarjeta que tenía se reembolsaron en el terminal de tarjeta.</translation>
    </message>
    <message>
        <source>A card charge that the recorded payment does not carry was refunded on the card terminal.</source>
        <translation>Se reembolsó en el terminal de tarjeta un cargo con tarjeta que el pago registrado no incluye.</translation>
    </message>
    <message>
        <source>ERP response: </source>
        <translation>Respuesta de ERP: </translation>
    </message>
    <message>
        <source>Card charge %1 for %2: %3</source>
        <translation>Cargo con tarjeta %1 de %2: %3</translation>
    </message>
    <message>
        <source>Debtor number, name, company, or phone</source>
        <translation>Número, nombre, empresa o teléfono del deudor</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Retry local updates</source>
        <translation>Reintentar actualización local</translation>
    </message>
    <message>
        <source>Print A4 receipt</source>
        <translation>Imprimir recibo A4</translation>
    </message>
    <message>
        <source>Release unrecorded payment</source>
        <translation>Liberar pago no registrado</translation>
    </message>
    <message>
        <source>Find a debtor</source>
        <translation>Buscar un deudor</translation>
    </message>
    <message>
        <source>Debtor payments require online external synchronisation.</source>
        <translation>Los pagos de deudores requieren sincronización externa en línea.</translation>
    </message>
    <message>
        <source>Debtor</source>
        <translation>Deudor</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Detalles</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Saldo</translation>
    </message>
    <message>
        <source>Outstanding debtor invoices</source>
        <translation>Facturas deudoras pendientes</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Seleccionar todo</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Tipo de cambio</translation>
    </message>
    <message>
        <source>Payment authorisation code</source>
        <translation>Código de autorización del pago</translation>
    </message>
    <message>
        <source>Select invoices, enter an authorisation code, then capture one or more payments. Review the amounts before posting.</source>
        <translation>Seleccione facturas, introduzca un código de autorización y capture uno o más pagos. Revise los importes antes de contabilizar.</translation>
    </message>
    <message>
        <source>Captured payments</source>
        <translation>Pagos capturados</translation>
    </message>
    <message>
        <source>Selected outstanding</source>
        <translation>Pendiente seleccionado</translation>
    </message>
    <message>
        <source>Capture payments</source>
        <translation>Capturar pagos</translation>
    </message>
    <message>
        <source>Payment history</source>
        <translation>Historial de pagos</translation>
    </message>
    <message>
        <source>Refresh invoices</source>
        <translation>Actualizar facturas</translation>
    </message>
    <message>
        <source>Debtor payments</source>
        <translation>Pagos de deudores</translation>
    </message>
    <message>
        <source>Select a debtor and allocate an online payment to one or more outstanding invoices.</source>
        <translation>Seleccione un deudor y asigne un pago en línea a facturas pendientes.</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>En línea</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Sin conexión</translation>
    </message>
    <message>
        <source>The captured payment was refused. Retry the submission, or ask a supervisor to release it; card charges are refunded on the card terminal first.</source>
        <translation>Se rechazó el pago capturado. Reintente el envío o pida a un supervisor que lo libere; los cargos con tarjeta se reembolsan primero en el terminal de tarjeta.</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Cliente</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Retry payment submission</source>
        <translation>Reintentar envío del pago</translation>
    </message>
    <message>
        <source>Post debtor payment</source>
        <translation>Registrar pago deudor</translation>
    </message>
    <message>
        <source>Review payments</source>
        <translation>Revisar pagos</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>Liberar</translation>
    </message>
    <message>
        <source>This terminal is missing required sales or currency configuration.</source>
        <translation>Falta configuración de ventas o moneda en este terminal.</translation>
    </message>
    <message>
        <source>ERP gave the payment no number: it is kept as %1.</source>
        <translation>ERP no dio número al pago: se conserva como %1.</translation>
    </message>
    <message>
        <source>Search for a debtor by number, name, company or phone.</source>
        <translation>Busque un deudor por número, nombre, empresa o teléfono.</translation>
    </message>
    <message>
        <source>Invoice %1</source>
        <translation>Factura %1</translation>
    </message>
</context>
<context>
    <name>valtora::MoneyPageShape</name>
    <message>
        <source>A card operation kept by this till cannot be read: check the card terminal&apos;s own journal for the money it moved.</source>
        <translation>No se puede leer una operación de tarjeta que conserva esta caja: revise en el diario propio de la terminal de tarjetas el dinero que movió.</translation>
    </message>
    <message>
        <source>Card operation %1 cannot be read: check the card terminal&apos;s own journal for the money it moved.</source>
        <translation>No se puede leer la operación de tarjeta %1: revise en el diario propio de la terminal de tarjetas el dinero que movió.</translation>
    </message>
    <message>
        <source>Card money kept by this till cannot be read, so it stays held: check the card terminal&apos;s own journal for the money it moved. It cannot be released here.</source>
        <translation>No se puede leer dinero de tarjeta que conserva esta caja, por lo que sigue retenido: revise en el diario propio de la terminal de tarjetas el dinero que movió. No se puede liberar aquí.</translation>
    </message>
</context>
</TS>
