/*
 * Derives the inbox path from directory settings loaded on each call; without a login the user's
 * path is empty.
 */
#include "assignment/zuordnungshost.h"

#include "settings/benutzer.h"
#include "settings/verzeichnisse.h"

QString TirvoExpPfadFuer(const Anmeldestand* anmeldung)
{
    verzeichnisse::Felder felder;
    verzeichnisse::Laden(felder);
    return verzeichnisse::TirvoExpPfad(felder, anmeldung ? anmeldung->ExpPfad() : QString());
}
