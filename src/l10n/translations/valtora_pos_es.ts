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
</TS>
