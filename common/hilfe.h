#pragma once

#include <QString>
#include <functional>

// The program's help: HTML pages built into the program, found by the help keywords and context numbers the
// windows and messages name. The file "av.chm" beside the program stays the place the online update delivers
// a newer help file to ("avbak.chm"); AppHelp moves it into place before every help request.
namespace hilfe {

inline constexpr auto HilfeDatei = "av.chm";
inline constexpr auto NeueHilfeDatei = "avbak.chm";
inline constexpr auto Inhalt = "qrc:/hilfe/index.html";

// Resource address of the page for a keyword or a context number; the contents page for one not known.
QString SeiteZuSchluesselwort(const QString& schluesselwort);
QString SeiteZuKontext(int kontext);

// Shows the page of a context number or keyword through the program's one help routine (AppHelp, then the
// help window), which the main window installs with ZeigenUeber; every window asks here, so none bypasses it.
// Nothing happens while no routine is installed.
void KontextZeigen(int kontext);
void SchluesselwortZeigen(const QString& schluesselwort);
void ZeigenUeber(std::function<void(const QString& adresse)> anzeige);

// Moves a newer help file delivered by the update into place (deleting the old one, retrying for up to six
// seconds while a viewer holds it) and returns the absolute path of "av.chm" in `programmordner`.
QString AppHelp(const QString& programmordner);

} // namespace hilfe
