/*
 * Turns widgets into PNG files and keeps the tally that becomes a capture program's exit status.
 * The constructor sets the theme, folder and first language; after that each save shows a view,
 * waits for it to settle, grabs it and hides it again. The current language goes into each file
 * name, so useLanguage must come before the saves it is meant for.
 */
#include "captures/capture_session.h"

#include "l10n/app_translations.h"
#include "ui/theme/company_theme.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace valtora::capture {

namespace {

// Until the window is on the screen and nothing is pending, or the time is up (an offscreen
// platform never exposes anything; the grab still renders).
void settle(QWidget& view)
{
    QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QWindow* window = view.windowHandle();
        if (window && window->isExposed()) break;
    }
    // Applies layout changes still queued, so the grab does not show widgets at their old
    // positions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

} // namespace

CaptureSession::CaptureSession()
{
    applyCompanyTheme(*qApp, buildCompanyTheme());
    folder_ = qEnvironmentVariable("VALTORA_CAPTURE_DIR", QStringLiteral("captures"));
    if (!QDir().mkpath(folder_)) {
        std::fprintf(stderr, "capture: cannot create the folder %s\n", qPrintable(folder_));
        // Counted as a failure, so finish returns 1 whatever is saved later.
        ++failed_;
    }
    // Installs the default "en", so a program may save without choosing a language.
    useLanguage(language_);
}

QStringList CaptureSession::languages()
{
    return {QStringLiteral("en"), QStringLiteral("es")};
}

void CaptureSession::useLanguage(const QString& language)
{
    installAppLocalization(QLocale(language));
    language_ = language;
    QCoreApplication::processEvents(); // delivers LanguageChange
}

bool CaptureSession::save(QWidget& view, const QSize& size, const QString& name)
{
    view.resize(size);
    view.show();
    settle(view);
    const QString file = QDir(folder_).filePath(name + QLatin1Char('_') + language_ + QStringLiteral(".png"));
    const bool saved = view.grab().save(file);
    view.hide();
    if (!saved) {
        std::fprintf(stderr, "capture: could not write %s\n", qPrintable(file));
        ++failed_;
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    ++written_;
    return true;
}

void CaptureSession::noteWritten(const QString& file)
{
    std::printf("%s\n", qPrintable(file));
    ++written_;
}

int CaptureSession::finish() const
{
    if (written_ == 0) std::fprintf(stderr, "capture: nothing was captured\n");
    // Having no failures is not enough: 0 written and 0 failed gives 1, as do 39 written and 1
    // failed.
    return failed_ == 0 && written_ > 0 ? 0 : 1;
}

} // namespace valtora::capture
