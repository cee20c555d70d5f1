"""SMTP test server for the mail tests: one process, three listeners.

  starttls  plain start, STARTTLS offered, AUTH only after TLS, size limit
  tls       implicit TLS from the first byte, AUTH, size limit
  klar      plain only, no STARTTLS, no AUTH, no size limit (a server that cannot protect a login)

Every accepted message is kept as <n>.eml (the bytes as received) beside <n>.json (envelope), written under a
temporary name first, so a reader never sees half a message.
"""
import argparse
import asyncio
import json
import os
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, SMTP


class Ablage:
    def __init__(self, ordner):
        self.ordner = ordner
        self.lock = threading.Lock()
        self.nummer = 0

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.nummer += 1
            name = "%d-%06d" % (os.getpid(), self.nummer)
        inhalt = envelope.original_content or envelope.content
        if isinstance(inhalt, str):
            inhalt = inhalt.encode("utf-8", "surrogateescape")
        tmp = os.path.join(self.ordner, "." + name + ".tmp")
        with open(tmp, "wb") as f:
            f.write(inhalt)
        os.rename(tmp, os.path.join(self.ordner, name + ".eml"))
        umschlag = {"mail_from": envelope.mail_from, "rcpt_tos": list(envelope.rcpt_tos),
                    "angemeldet": session.authenticated or False}
        tmp = os.path.join(self.ordner, "." + name + ".jtmp")
        with open(tmp, "w") as f:
            json.dump(umschlag, f)
        os.rename(tmp, os.path.join(self.ordner, name + ".json"))
        return "250 OK"


def pruefer(benutzer, passwort):
    def pruefen(server, session, envelope, mechanism, auth_data):
        ok = (auth_data.login.decode() == benutzer and auth_data.password.decode() == passwort)
        return AuthResult(success=ok, handled=False)
    return pruefen


class TlsController(Controller):
    """A controller whose factory passes the listener's own options to every session."""

    def __init__(self, handler, smtp_optionen, **kw):
        self.smtp_optionen = smtp_optionen
        super().__init__(handler, **kw)

    def factory(self):
        return SMTP(self.handler, **self.smtp_optionen)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--ordner", required=True)
    p.add_argument("--zert", required=True)
    p.add_argument("--schluessel", required=True)
    p.add_argument("--benutzer", required=True)
    p.add_argument("--passwort", required=True)
    p.add_argument("--limit", type=int, required=True)
    p.add_argument("--starttls", type=int, required=True)
    p.add_argument("--tls", type=int, required=True)
    p.add_argument("--klar", type=int, required=True)
    a = p.parse_args()
    os.makedirs(a.ordner, exist_ok=True)
    kontext = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    kontext.load_cert_chain(a.zert, a.schluessel)
    ablage = Ablage(a.ordner)
    auth = dict(authenticator=pruefer(a.benutzer, a.passwort), auth_require_tls=True,
                data_size_limit=a.limit, hostname="localhost")
    controller = [
        TlsController(ablage, dict(auth, tls_context=kontext), hostname="127.0.0.1", port=a.starttls),
        TlsController(ablage, dict(auth, auth_require_tls=False), hostname="127.0.0.1", port=a.tls,
                      ssl_context=kontext),
        TlsController(ablage, dict(data_size_limit=0, hostname="localhost"), hostname="127.0.0.1",
                      port=a.klar),
    ]
    for c in controller:
        c.start()
    print("bereit", flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        for c in controller:
            c.stop()


if __name__ == "__main__":
    sys.exit(main())
