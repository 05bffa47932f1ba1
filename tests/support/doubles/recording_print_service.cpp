/*
 * Both ways of printing wrap their arguments in a Job and hand it to record, which applies the
 * scripted failure and answer and then keeps the job. The query methods filter that one list, so
 * their results keep the order in which the jobs came.
 */
#include "support/doubles/recording_print_service.h"

#include <QStringList>

#include <utility>

namespace valtora {

bool RecordingPrintService::canListPrinters()
{
    return listable;
}

QList<PrinterEntry> RecordingPrintService::listPrinters()
{
    ++listCalls;
    if (listFailure) std::rethrow_exception(listFailure);
    return printers;
}

QCoro::Task<bool> RecordingPrintService::printDirect(QByteArray pdf, QString printerName, QString jobName,
                                                     PageFormat format)
{
    co_return record(Job{Job::Route::direct, std::move(printerName), std::move(jobName), format, std::move(pdf)});
}

QCoro::Task<bool> RecordingPrintService::printWithDialog(QByteArray pdf, QString jobName, PageFormat format)
{
    co_return record(Job{Job::Route::dialog, QString(), std::move(jobName), format, std::move(pdf)});
}

bool RecordingPrintService::record(Job job)
{
    // A scripted failure leaves no trace in jobs, while a job answered with false is still
    // recorded.
    if (printFailure) std::rethrow_exception(printFailure);
    // Asked before the append, because the move below empties job.
    const bool printed = answer(job);
    jobs.append(std::move(job));
    return printed;
}

QList<RecordingPrintService::Job> RecordingPrintService::directJobs() const
{
    QList<Job> found;
    for (const Job& job : jobs) {
        if (job.route == Job::Route::direct) found.append(job);
    }
    return found;
}

QList<RecordingPrintService::Job> RecordingPrintService::dialogJobs() const
{
    QList<Job> found;
    for (const Job& job : jobs) {
        if (job.route == Job::Route::dialog) found.append(job);
    }
    return found;
}

QStringList RecordingPrintService::jobNames() const
{
    QStringList names;
    for (const Job& job : jobs)
        names.append(job.jobName);
    return names;
}

} // namespace valtora
