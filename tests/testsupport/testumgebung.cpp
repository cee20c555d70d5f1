#include "tests/testsupport/testumgebung.h"

#include "platform/programmordner.h"
#include "platform/registry.h"

#include <QDir>
#include <QUuid>

Testumgebung::Testumgebung()
{
    programmordner::Festlegen(m_ordner.path());
    const QString registryDatei = Datei(QStringLiteral("registry.ini"));
    registry::SpeicherortUmlenken(registryDatei);
    qputenv("ABLAVO_PROGRAMMORDNER", QFile::encodeName(m_ordner.path()));
    qputenv("ABLAVO_REGISTRY_DATEI", QFile::encodeName(registryDatei));
    // A program started by this test guards its single instance under a name of its own, so it neither hands over
    // to nor receives from another test or a running program.
    qputenv("ABLAVO_EINZELINSTANZ", "ablavotest-" + QUuid::createUuid().toString(QUuid::Id128).left(16).toLatin1());
    auto dienst = std::make_unique<GeskripteteMeldungen>();
    m_meldungen = dienst.get();
    MeldungenEinsetzen(std::move(dienst));
}

Testumgebung::~Testumgebung()
{
    MeldungenEinsetzen(std::make_unique<GeskripteteMeldungen>());
}

QString Testumgebung::Datei(const QString& name) const
{
    return QDir(m_ordner.path()).filePath(name);
}

QString QuellDatei(const QString& relativ)
{
    return QDir(qEnvironmentVariable("ABLAVO_SOURCE_DIR")).filePath(relativ);
}

QString Programm(const QString& name)
{
    return QDir(qEnvironmentVariable("ABLAVO_BUILD_DIR")).filePath(QStringLiteral("bin/") + name);
}
