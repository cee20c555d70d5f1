// Anchor of the start benchmarks: a bare Qt widget program that shows one window (or one dialog) and ends.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool dialog = argc > 1 && QByteArray(argv[1]) == "dialog";
    QWidget fenster;
    QDialog dlg;
    if (dialog)
        dlg.show();
    else
        fenster.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
