#pragma once

// A printing service that prints nothing and records every job, for tests of the printers and the
// slip print job. The printers it lists and its answers are set by the test.

#include "core/printing/print_service.h"

#include <exception>
#include <functional>

namespace valtora {

class RecordingPrintService final : public PrintService {
public:
    struct Job {
        enum class Route { direct, dialog };
        Route route = Route::direct;
        QString printerName; // empty for the dialog
        QString jobName;
        PageFormat format;
        QByteArray bytes;
    };

    bool canListPrinters() override;
    QList<PrinterEntry> listPrinters() override;
    QCoro::Task<bool> printDirect(QByteArray pdf, QString printerName, QString jobName, PageFormat format) override;
    QCoro::Task<bool> printWithDialog(QByteArray pdf, QString jobName, PageFormat format) override;

    // What the test sets up.
    bool listable = true;
    QList<PrinterEntry> printers;
    std::exception_ptr listFailure;  // thrown by listPrinters when set
    std::exception_ptr printFailure; // thrown by both ways of printing when set
    // Whether a job printed; by default every direct job prints and the dialog is confirmed.
    std::function<bool(const Job&)> answer = [](const Job&) { return true; };

    // What happened.
    QList<Job> jobs;
    int listCalls = 0;

    QList<Job> directJobs() const;
    QList<Job> dialogJobs() const;
    QStringList jobNames() const;

private:
    bool record(Job job);
};

} // namespace valtora
