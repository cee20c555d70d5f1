#pragma once

#include <QString>

// German month and weekday names of the program's own, so that no system locale changes what the calendar
// shows.

// 1 = Januar .. 12 = Dezember; empty outside.
QString MonatsName(int monat);
// 1 = "Mo" .. 7 = "So"; empty outside.
QString WochentagKurz(int wochentag);
