#pragma once

#include <QString>

// The statements of the claim and process pages and the look-ups behind a selected row (the customer, contract,
// plate and insurer searches are the TIRVO link's, tirvo/suchtext.h). Every text enters a statement only as a
// string literal with quotes doubled, through the TIRVO link's one routine.
namespace suchbefehle {

QString Schaeden(const QString& kunde, const QString& snr, const QString& snrEigen);
QString Vorgaenge(const QString& vonr, const QString& betreff, const QString& vsnr);
// Processes of one record: art is "Kunde" or "Vertrag".
QString VorgaengeZu(const QString& art, const QString& key);
QString VorgangKunde(const QString& key);
QString VorgangVertrag(const QString& key);
QString VorgangGesellschaft(const QString& key);
QString KfzNachschlagen(const QString& vertragsId);

} // namespace suchbefehle
