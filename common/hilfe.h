#pragma once

#include <QString>

// The program's help: HTML pages built into the program, found by the help keywords and context numbers the
// windows and messages name. The file "av.chm" beside the program stays the place the online update delivers a
// newer help file to ("avbak.chm"); AppHelp moves it into place before every help request.
namespace hilfe {

inline constexpr auto HilfeDatei = "av.chm";
inline constexpr auto NeueHilfeDatei = "avbak.chm";
inline constexpr auto Inhalt = "qrc:/hilfe/index.html";

// Resource address of the page for a keyword or a context number; the contents page for one not known.
QString SeiteZuSchluesselwort(const QString& schluesselwort);
QString SeiteZuKontext(int kontext);

// Moves a newer help file delivered by the update into place (deleting the old one, retrying for up to six
// seconds while a viewer holds it) and returns the absolute path of "av.chm" in `programmordner`.
QString AppHelp(const QString& programmordner);

} // namespace hilfe
