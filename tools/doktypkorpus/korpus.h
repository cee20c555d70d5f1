#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Letters of ten document types an agency receives, generated from varied German templates with a fixed seed:
// the same corpus on every run and machine.
namespace doktypkorpus {

struct Dokument
{
    QString typ;
    QString text;
};

QStringList Typen();
// `jeTyp` letters of every type, mixed; `saat` chooses the corpus.
QList<Dokument> Erzeugen(int jeTyp, quint32 saat);

} // namespace doktypkorpus
