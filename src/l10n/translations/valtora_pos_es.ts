<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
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
</TS>
