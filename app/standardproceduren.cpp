/*
 * Calendar week of a date by Qt's ISO numbering; an invalid date gives 0.
 */
#include "app/standardproceduren.h"

int KalenderWoche(const QDate& t)
{
    return t.weekNumber();
}
