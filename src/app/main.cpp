#include "core/database/operational/operational_database.h"
#include "core/database/operational/operational_database_provisioner.h"
#include "core/support/logging.h"

#include <QApplication>
#include <QLabel>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace {

QCoro::Task<QString> applicationSupportFolder()
{
    co_return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QCoro::Task<> start(QLabel* status)
{
    QPointer<QLabel> guard(status);
    try {
        valtora::OperationalDatabaseProvisioner provisioner(QStringLiteral(VALTORA_OPERATIONAL_DATABASE_PATH),
                                                            applicationSupportFolder,
                                                            valtora::OperationalDatabaseProvisioner::loadEmbeddedAsset);
        const QString path = co_await provisioner.resolve();
        auto database = valtora::OperationalDatabaseFactory(path).open();
        if (guard) guard->setText(QObject::tr("Operational database ready: %1").arg(path));
        database->close();
    } catch (const std::exception& e) {
        qCCritical(valtora::logging::app) << "start-up failed:" << e.what();
        if (guard) guard->setText(QObject::tr("Local database unavailable"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("valtora_pos"));
    QApplication::setOrganizationName(QStringLiteral("Valtora"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Valtora POS"));
    auto* layout = new QVBoxLayout(&window);
    auto* status = new QLabel(QObject::tr("Opening the operational database..."), &window);
    layout->addWidget(status);
    window.resize(800, 600);
    window.show();

    QMetaObject::invokeMethod(&app, [status] { start(status); }, Qt::QueuedConnection);
    return app.exec();
}
