#pragma once

#include <QDialog>
#include <QString>

#include "scan/formbeleganzeige.h"
#include "scan/formscaninfo.h"
#include "scan/formscannen.h"
#include "scan/formwordocr.h"

// Windows whose behaviour is not built yet. Each exists under its own class and caption, so the window table has
// its full order and the menus have their windows to open; until it is built a window stays empty.
class Platzhalterfenster : public QDialog
{
    Q_OBJECT
public:
    Platzhalterfenster(const QString& titel, QWidget* parent);
};

#define ABLAVO_PLATZHALTER(Klasse, Titel)                                                                              \
    class Klasse final : public Platzhalterfenster                                                                     \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit Klasse(QWidget* parent = nullptr) : Platzhalterfenster(QStringLiteral(Titel), parent) {}              \
    };

ABLAVO_PLATZHALTER(TformHTTP_Test, "HTTP-Test")
ABLAVO_PLATZHALTER(TformMaklerportalTest, "Maklerportal-Test")

#undef ABLAVO_PLATZHALTER
