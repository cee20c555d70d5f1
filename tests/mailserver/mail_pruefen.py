"""Reads a received message the way a mail program does (Python's email parser) and prints what the tests
compare, as JSON: decoded headers, whether every line ends in CR LF, and each part with its decoded content
(texts as text, attachments as SHA-256 and size)."""
import email
import email.policy
import hashlib
import json
import sys

roh = open(sys.argv[1], "rb").read()
m = email.message_from_bytes(roh, policy=email.policy.default)
teile = []
for teil in m.walk():
    if teil.is_multipart():
        continue
    inhalt = teil.get_payload(decode=True) or b""
    eintrag = {
        "typ": teil.get_content_type(),
        "charset": teil.get_content_charset(),
        "cte": teil.get("Content-Transfer-Encoding", ""),
        "dateiname": teil.get_filename(),
        "sha256": hashlib.sha256(inhalt).hexdigest(),
        "groesse": len(inhalt),
    }
    if teil.get_content_maintype() == "text":
        eintrag["text"] = teil.get_content().replace("\r\n", "\n")
    teile.append(eintrag)
absender = m["From"]
print(json.dumps({
    "betreff": str(m["Subject"] or ""),
    "absender_name": absender.addresses[0].display_name if absender else "",
    "absender": absender.addresses[0].addr_spec if absender else "",
    "an": [a.addr_spec for a in m["To"].addresses] if m["To"] else [],
    "antwort_an": str(m["Reply-To"] or ""),
    "prioritaet": str(m["X-Priority"] or ""),
    "datum": bool(m["Date"]),
    "message_id": str(m["Message-ID"] or ""),
    "kopfnamen": [k for k in m.keys()],
    "nur_crlf": b"\n" not in roh.replace(b"\r\n", b""),
    "typ": m.get_content_type(),
    "teile": teile,
}, ensure_ascii=False))
