#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

namespace valtora::erpsim {

class ErpSimStore;
class ErpSimSync;

// A close or slip request the ERP refuses, with the status and message it answers.
class ErpSimShiftRefusal : public std::runtime_error {
public:
    ErpSimShiftRefusal(int status, const QString& message);
    int status() const noexcept { return status_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    int status_;
};

// The ERP's shift closes. A shift closes once: the summary is computed from the rows uploaded for
// its number and the counted amounts sent, and kept; a later close request for the same number
// answers the same kept close again (the ERP answers a repeated close, it does not close twice).
// Thread-safe.
class ErpSimShifts {
public:
    using Clock = std::function<QDateTime()>;

    ErpSimShifts(const ErpSimSync& sync, Clock clock);

    // The store the shifts read, shared with the areas built on them.
    const ErpSimStore& store() const;

    // POST /api/shift/close. ErpSimShiftRefusal(400) without a shift number.
    QJsonObject close(const QJsonObject& body);
    // POST /api/slip-print/print-shift-close. ErpSimShiftRefusal(404) for a shift not closed here.
    QJsonObject closeSlip(const QJsonObject& body) const;

    // The kept close of a shift number (its summary and end time), if the ERP closed it.
    std::optional<QJsonObject> closed(const QString& shiftNo) const;
    // How many close requests for the shift number were answered with success.
    int closeAnswers(const QString& shiftNo) const;
    // How many distinct shifts the ERP closed.
    int closedShiftCount() const;
    // The printer the close slips name (their "printerNameContains"); none by default.
    void setSlipPrinter(const QString& name);

    // Reprints: a close kept as if the ERP had made it (demo and tests), and every kept close's
    // number with its end time, by number.
    void keepClose(const QString& shiftNo, const QJsonObject& summary, const QDateTime& endUtc);
    QList<std::pair<QString, QDateTime>> closedShifts() const;

private:
    struct Close {
        QJsonObject summary;
        QDateTime endUtc;
        int payOutCount = 0;
        int answers = 0;
    };

    QJsonObject answerOf(const QString& shiftNo, const Close& close) const;

    const ErpSimSync& sync_;
    Clock clock_;
    // The store's one lock.
    QRecursiveMutex& mutex_;
    std::map<QString, Close> closes_;
    QString slipPrinter_;
};

class ErpSimulator;
// POST /api/shift/close and /api/slip-print/print-shift-close, served from `shifts`.
void addShiftEndpoints(ErpSimulator& simulator, ErpSimShifts& shifts);

} // namespace valtora::erpsim
