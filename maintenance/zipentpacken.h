#pragma once

#include <QString>

namespace wartung {

// Unpacks an update archive into `zielOrdner` after checking every entry: no absolute, UNC or drive paths, no
// ".." (also after "\" became "/"), no links or other special entries, no two names that differ only in letter
// case — all before anything is written. Inflated bytes are counted while unpacking, not taken from the headers;
// past the limit unpacking stops (the caller unpacks into a staging folder it discards). fehler names the entry in
// German.
bool ZipEntpacken(const QString& archiv, const QString& zielOrdner, qint64 hoechstGroesse, QString* fehler);

} // namespace wartung
