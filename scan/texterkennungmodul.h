#pragma once

#include "scan/texterkennung.h"

namespace texterkennung {

// The table of the program module "texterkennung"; the functions are those of texterkennung.h.
struct Modul
{
    Sprachdaten (*Verfuegbarkeit)();
    bool (*TextErkennen)(const QString& datei, QString* text, QString* fehler);
    QString (*BildErkennen)(const QImage& bild);
    bool (*SeiteErkennen)(QImage seite, QString* text);
    qint64 (*ErkannteSeiten)();
};

} // namespace texterkennung
