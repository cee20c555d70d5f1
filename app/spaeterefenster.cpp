/*
 * Gives a window without behaviour of its own its caption.
 */
#include "app/spaeterefenster.h"

Platzhalterfenster::Platzhalterfenster(const QString& titel, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(titel);
}
