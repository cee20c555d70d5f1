#pragma once

#include <QDate>
#include <QString>

// Small routines for files, folders, text and dates that many parts of the program use. They keep no state.

// ISO 8601 week number (weeks begin on Monday; week 1 holds the year's first Thursday), 1 to 53.
int KalenderWoche(const QDate& t);
