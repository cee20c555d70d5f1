#pragma once

#include "tirvo/tirvoverbindung.h"

// A TIRVO database file opened by the program itself (no server) starts the database engine with its first
// attachment: the engine's libraries, character sets and lock files, the file's header and metadata, some 30 ms.
// Begun on a thread of its own as soon as the settings database is open, while the main window is shown and
// painted, it lets the start's connection check find the engine and the database open and attach in a few
// milliseconds. Only one attachment starts at a time: two that start the engine together make one of them wait a
// second.
namespace tirvo {

// The stored target of the connection check when it opens a database file itself (an own string, or a server and
// path given, no search needed); nothing for a server, an ODBC string, or a file that is not there.
std::optional<Verbindungsziel> EingebettetesZiel();

// Attaches to `ziel` on a thread of its own; a failure is left to the connection check to find and tell.
void VorwaermungStarten(const Verbindungsziel& ziel);
// Before the program's own attachment: waits until the warm-up has attached, at most `fristMs`.
void VorwaermungAbwarten(int fristMs);
// After it: the warm-up's attachment goes (the database stays open with the program's own). Also at the end.
void VorwaermungBeenden();

} // namespace tirvo
