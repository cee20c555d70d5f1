/*
 * Sets the names and version that Qt keeps for the program and wraps event delivery in a catch, so
 * that exceptions from handlers become messages.
 */
#include "app/anwendung.h"

#include "app/sprache.h"

#include "platform/meldungen.h"
#include "settings/dm.h"

Anwendung::Anwendung(int& argc, char** argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Kestrova GmbH"));
    setApplicationName(QStringLiteral("AblavoTIRVO"));
    setApplicationVersion(QString::fromLatin1(TDM::sVersion));
    sprache::DeutschEinrichten(*this);
}

bool Anwendung::notify(QObject* empfaenger, QEvent* ereignis)
{
    try {
        return QApplication::notify(empfaenger, ereignis);
    } catch (const DatenbankFehler& e) {
        meldungen().Fehler(e.Text());
    } catch (const std::exception& e) {
        meldungen().Fehler(QStringLiteral("Unerwarteter Fehler: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    // Reached only after a caught exception: the event counts as not handled.
    return false;
}
