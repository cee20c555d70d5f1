#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QNetworkAccessManager;

class TformUpdateInfo;

// Asks the update server whether a newer version exists: manually from the menu (every answer is told) or
// automatically at start (only an available update is shown). The request runs in the background; the window
// never waits for the network.
class OnlineUpdate final : public QObject
{
    Q_OBJECT
public:
    // fenster: the update window, made only when an update is found.
    OnlineUpdate(std::function<TformUpdateInfo&()> fenster, QObject* parent = nullptr);
    ~OnlineUpdate() override;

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

    std::function<TformUpdateInfo&()> m_fenster;
    // Made at the first check: the network stack costs the start nothing.
    std::unique_ptr<QNetworkAccessManager> m_netz;
    bool m_laeuft = false;
};
