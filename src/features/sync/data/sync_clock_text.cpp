/*
 * Turns the given clock's time into text, rebuilding the second-resolution form only when the
 * second differs from the cached one.
 */
#include "features/sync/data/sync_clock_text.h"

#include <QDateTime>

namespace valtora {

std::string SyncClockText::databaseNow() const
{
    const QDateTime now = clock_.nowUtc();
    if (now.timeSpec() != Qt::UTC) return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    const qint64 second = now.toSecsSinceEpoch();
    // Compared by inequality, so a clock that was set back also refreshes the text.
    if (second != second_) {
        text_ = QDateTime::fromSecsSinceEpoch(second, Qt::UTC)
                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .toStdString();
        second_ = second;
    }
    return text_;
}

std::string SyncClockText::isoNow() const
{
    return clock_.nowUtc().toString(Qt::ISODateWithMs).toStdString();
}

const Clock& syncSystemClock()
{
    static const SystemClock clock;
    return clock;
}

} // namespace valtora
