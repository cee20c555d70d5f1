// Stands in for the main program in the updater's tests: notes each start in "starts.log" beside itself and, with
// ABLAVO_ATTRAPPE_WARTEN_MS, stays alive that long.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QFile log(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("starts.log")));
    if (log.open(QIODevice::Append))
        log.write(QCoreApplication::applicationFilePath().toUtf8() + '\n');
    log.close();
    QThread::msleep(qEnvironmentVariableIntValue("ABLAVO_ATTRAPPE_WARTEN_MS"));
    return 0;
}
