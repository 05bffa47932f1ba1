#pragma once

// Shared by the tests of the payment documents: the terminal's zone switched for one case, and
// the text of each page of a PDF.

#include "core/printing/pdf_inspection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <ctime>

namespace valtora::test {

// Sets the process's time zone (as the terminal's TZ would) and restores it when it goes.
class ZoneScope {
public:
    explicit ZoneScope(const QByteArray& zone) : wasSet_(qEnvironmentVariableIsSet("TZ")), previous_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        if (wasSet_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    bool wasSet_;
    QByteArray previous_;
};

// The text of every page, in reading order.
inline QStringList pageTexts(const QByteArray& pdf)
{
    QStringList pages = PdfInspection::text(pdf).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The first line of the text that contains `marker`, its blanks folded.
inline QString lineWith(const QString& text, const QString& marker)
{
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.simplified().contains(marker)) return line.simplified();
    }
    return {};
}

} // namespace valtora::test
