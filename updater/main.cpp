/*
 * Ties the swap object for the updater's own folder to the waiting window and runs the event loop
 * until that window closes.
 */
#include "platform/einzelinstanz.h"
#include "platform/meldungen.h"
#include "platform/meldungendialoge.h"
#include "updater/dateitausch.h"
#include "updater/updatefenster.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("AblavoUpdateMgr"));
    MeldungenEinsetzen(std::make_unique<MeldungenDialoge>());
    // The program folder is the updater's own, whichever folder is current.
    updmgr::Dateitausch tausch(QCoreApplication::applicationDirPath());
    const ZweiteInstanz hauptprogramm;
    // The window keeps a reference to tausch and the lambda captures both locals by reference, so
    // they must outlive it.
    Updatefenster fenster(tausch, [&] { return tausch.HauptprogrammBelegt() || hauptprogramm.Antwortet(); });
    fenster.show();
    return QApplication::exec();
}
