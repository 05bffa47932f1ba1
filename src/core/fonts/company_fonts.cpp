/*
 * Registers the embedded fonts with Qt from resource paths built out of asset names. The static
 * cuts and the two variable fonts go through one loop, whose combined result is kept for the life
 * of the process.
 */
#include "core/fonts/company_fonts.h"

#include "core/support/logging.h"

#include <QFontDatabase>

namespace valtora::company_fonts {

QString resourcePath(const char* assetName)
{
    return QStringLiteral(":/") + QString::fromLatin1(assetName);
}

QStringList staticFontAssets()
{
    return {
        QStringLiteral("assets/fonts/IBMPlexSans-Regular.ttf"), QStringLiteral("assets/fonts/IBMPlexSans-SemiBold.ttf"),
        QStringLiteral("assets/fonts/IBMPlexSans-Bold.ttf"),    QStringLiteral("assets/fonts/SpaceGrotesk-Regular.ttf"),
        QStringLiteral("assets/fonts/SpaceGrotesk-Bold.ttf"),
    };
}

bool registerCompanyFonts()
{
    // The first call runs the lambda and fixes the answer: a failure is not retried, so
    // QGuiApplication must already exist.
    static const bool registered = [] {
        QStringList assets = staticFontAssets();
        assets << QString::fromLatin1(regularFontAsset) << QString::fromLatin1(boldFontAsset);
        bool all = true;
        for (const QString& asset : assets) {
            const QString path = QStringLiteral(":/") + asset;
            // Qt answers -1 on failure; the loop carries on so that each failing font is logged.
            if (QFontDatabase::addApplicationFont(path) < 0) {
                qCCritical(logging::app) << "The embedded font" << path << "could not be registered.";
                all = false;
            }
        }
        return all;
    }();
    return registered;
}

} // namespace valtora::company_fonts
