// The sale dialogs on their own, in English and Spanish; the sale screen's capture shows them too.

#include "captures/capture_session.h"
#include "captures/sale_dialogs/sale_dialog_scenes.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    valtora::capture::CaptureSession session;
    for (const QString& language : session.languages()) {
        session.useLanguage(language);
        valtora::capture::saveSaleDialogScenes(session);
    }
    return session.finish();
}
