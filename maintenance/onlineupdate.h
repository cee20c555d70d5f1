#pragma once

#include <QNetworkAccessManager>
#include <QObject>

class TformUpdateInfo;

// Asks the update server whether a newer version exists: manually from the menu (every answer is told) or
// automatically at start (only an available update is shown). The request runs in the background; the window
// never waits for the network.
class OnlineUpdate final : public QObject
{
    Q_OBJECT
public:
    OnlineUpdate(TformUpdateInfo& fenster, QObject* parent = nullptr);

    void Pruefen(bool manuell);
    bool Laeuft() const { return m_laeuft; }

    // The address of the check ("/Download/updatea.php" on the maker's server) and the key agreed with it.
    static QString PruefAdresse();
    static QByteArray Schluessel();

signals:
    void Fertig();

private:
    void auswerten(bool manuell, const QString& text);
    void aufraeumen();

    TformUpdateInfo& m_fenster;
    QNetworkAccessManager m_netz;
    bool m_laeuft = false;
};
