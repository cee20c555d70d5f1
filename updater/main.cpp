#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

// The updater swaps in downloaded program files. Until the online update exists there is never anything to swap.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget fenster;
    fenster.setWindowTitle(QStringLiteral("AblavoUpdMgr"));
    auto* layout = new QVBoxLayout(&fenster);
    layout->addWidget(new QLabel(QStringLiteral("Es liegt kein heruntergeladenes Update vor.\n"
                                                "Es gibt nichts zu aktualisieren."),
                                 &fenster));
    auto* balken = new QProgressBar(&fenster);
    balken->setRange(0, 1);
    balken->setValue(0);
    layout->addWidget(balken);
    auto* schliessen = new QPushButton(QStringLiteral("Schließen"), &fenster);
    QObject::connect(schliessen, &QPushButton::clicked, &fenster, &QWidget::close);
    layout->addWidget(schliessen);
    fenster.show();
    return QApplication::exec();
}
