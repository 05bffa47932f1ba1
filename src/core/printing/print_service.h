#pragma once

// The platform's printing service, as the slip print job uses it. Printer names and job names that
// come from the ERP or the database only ever travel through this interface: implementations hand
// them to the printing system's own API and never into a command line or a file path.

#include "core/printing/page_format.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace valtora {

struct PrinterEntry {
    QString name;
    bool available = false; // the printer accepts jobs now
    bool isDefault = false; // the system's default printer

    friend bool operator==(const PrinterEntry&, const PrinterEntry&) = default;
};

class PrintService {
public:
    virtual ~PrintService() = default;

    // Whether this platform can tell which printers exist. When it cannot, the print job lets the
    // person choose in the system print dialog.
    virtual bool canListPrinters() = 0;
    // The printers known to the platform. A failure of the printing system is thrown.
    virtual QList<PrinterEntry> listPrinters() = 0;

    // Prints every page of the PDF on the named printer, on paper of `format`, with the printer's
    // own other settings. Answers whether the job was handed to the printer.
    virtual QCoro::Task<bool> printDirect(QByteArray pdf, QString printerName, QString jobName, PageFormat format) = 0;
    // Lets the person pick a printer in the system print dialog and prints there. Answers true when
    // it printed, false when the dialog was cancelled.
    virtual QCoro::Task<bool> printWithDialog(QByteArray pdf, QString jobName, PageFormat format) = 0;

protected:
    PrintService() = default;
    PrintService(const PrintService&) = default;
    PrintService& operator=(const PrintService&) = default;
};

} // namespace valtora
