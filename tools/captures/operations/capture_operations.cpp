// The back-office operation screens in English and Spanish, over the tests' scripted stand-ins:
// no database or ERP is needed.

#include "capture_operations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    valtora::capture::CaptureSession session;
    for (const QString& language : session.languages()) {
        session.useLanguage(language);
        valtora::capture::captureOperationsStoreScenes(session);
        valtora::capture::captureOperationsReportScenes(session);
    }
    return session.finish();
}
