#!/usr/bin/env python3
"""The service's component for the engine tests, attached to the test server over XEP-0114.

Usage: rpc_component.py HOST PORT COMPONENT SECRET NS [--service | --demo [PACE]]

It answers every "jabber:iq:rpc" call with a methodResponse holding the struct
{time: 7, result: <the call's first parameter>} (or a bare "ok" string without parameters), and
obeys one command per line on stdin:

  notify JID XML           a message to JID whose "data" child (namespace NS) holds XML
  raw XML                  XML sent to the server as it stands
  presence-error JID       a presence error with the service-unavailable condition to JID
  replies on|off           whether calls are answered (on at start)
  quit

It prints "ready" once attached, "call FROM ID METHOD" for every call it receives and "done" after
each command.

With --service it plays the hosted service instead (seller_service.py beside this file): each call
gets the service's own answer and follow-up notifications, each call is printed as
"call FROM ID METHOD PARAMS" with its parameters as a JSON list, and the world commands of
seller_service.py are obeyed as well (an unknown command prints "unknown"); when the server
goes, it attaches again as soon as the server is back, keeping its world. With --demo it plays
the service with a stream of visitors (PACE scales its delays, 1 by default) and reads no commands. Everything it writes to the server is compact XML: no white-space text between
elements, since the client counts every child node.
"""

import hashlib
import json
import socket
import sys
import threading
import time
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape, quoteattr

out_lock = threading.Lock()


def say(line):
    with out_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def local(tag):
    return tag.rsplit("}", 1)[-1]


def strip_namespaces(element):
    for e in element.iter():
        e.tag = local(e.tag)
    return element


def compact(element):
    return ET.tostring(strip_namespaces(element), encoding="unicode", short_empty_elements=True)


class Component:
    def __init__(self, host, port, name, secret, ns):
        self.name, self.ns = name, ns
        self.address, self.secret = (host, int(port)), secret
        self.replies = True
        self.service = None
        self.send_lock = threading.Lock()
        self.attach()

    def attach(self):
        self.sock = socket.create_connection(self.address, timeout=10)
        self.sock.settimeout(None)
        self.parser = ET.XMLPullParser(events=("start", "end"))
        self.depth = 0
        self.stream_id = None
        self.send("<stream:stream xmlns='jabber:component:accept' "
                  "xmlns:stream='http://etherx.jabber.org/streams' to=%s>" % quoteattr(self.name))
        while self.stream_id is None:
            self.feed()
        digest = hashlib.sha1((self.stream_id + self.secret).encode()).hexdigest()
        self.send("<handshake>%s</handshake>" % digest)
        self.pending = []
        while not any(local(e.tag) == "handshake" for e in self.pending):
            self.feed()
        self.pending.clear()

    def send(self, text):
        with self.send_lock:
            try:
                self.sock.sendall(text.encode())
            except OSError:
                # The played service loses what it sends while the server is away, as the real
                # one does; the plain component reports it.
                if self.service is None:
                    raise

    def feed(self):
        data = self.sock.recv(65536)
        if not data:
            raise EOFError("server closed the connection")
        self.parser.feed(data)
        for event, element in self.parser.read_events():
            if event == "start":
                self.depth += 1
                if self.depth == 1:
                    self.stream_id = element.get("id")
            else:
                self.depth -= 1
                if self.depth == 1:
                    self.pending.append(element)
                elif self.depth == 0:
                    raise EOFError("server closed its stream")

    def serve(self):
        try:
            while True:
                self.feed()
                stanzas, self.pending = self.pending, []
                for stanza in stanzas:
                    self.handle(stanza)
        except (EOFError, OSError):
            say("closed")

    def serve_always(self):
        """Serves, and attaches again whenever the server comes back: the service outlives it."""
        while True:
            self.serve()
            self.sock.close()
            while True:
                time.sleep(0.2)
                try:
                    self.attach()
                    break
                except (EOFError, OSError):
                    pass
            say("attached")

    def handle(self, stanza):
        if local(stanza.tag) != "iq" or stanza.get("type") != "set":
            return
        query = stanza.find("{jabber:iq:rpc}query")
        call = query.find("{jabber:iq:rpc}methodCall") if query is not None else None
        if call is None:
            return
        method = call.findtext("{jabber:iq:rpc}methodName", "")
        if self.service is not None:
            self.answer_as_service(stanza, method, call)
            return
        say("call %s %s %s" % (stanza.get("from"), stanza.get("id"), method))
        if not self.replies:
            return
        first = call.find("{jabber:iq:rpc}params/{jabber:iq:rpc}param/{jabber:iq:rpc}value")
        result = compact(first) if first is not None else "<value><string>ok</string></value>"
        response = ("<methodResponse><params><param><value><struct>"
                    "<member><name>time</name><value><int>7</int></value></member>"
                    "<member><name>result</name>%s</member>"
                    "</struct></value></param></params></methodResponse>" % result)
        self.send("<iq from=%s to=%s type='result' id=%s><query xmlns='jabber:iq:rpc'>%s</query></iq>"
                  % (quoteattr(self.name), quoteattr(stanza.get("from", "")),
                     quoteattr(stanza.get("id", "")), response))

    def answer_as_service(self, stanza, method, call):
        import seller_service
        params = seller_service.params_of(call)
        say("call %s %s %s %s" % (stanza.get("from"), stanza.get("id"), method,
                                  json.dumps(params, default=str)))
        with self.service.lock:
            result = self.service.answer(stanza.get("from", ""), method, params)
            if not self.replies:
                self.service.after.clear()
                return
            self.send("<iq from=%s to=%s type='result' id=%s><query xmlns='jabber:iq:rpc'>"
                      "<methodResponse><params><param><value><struct>"
                      "<member><name>time</name><value><int>7</int></value></member>"
                      "<member><name>result</name>%s</member>"
                      "</struct></value></param></params></methodResponse></query></iq>"
                      % (quoteattr(self.name), quoteattr(stanza.get("from", "")),
                         quoteattr(stanza.get("id", "")), seller_service.to_xml(result)))
            self.service.flush()

    def notify(self, jid, payload):
        self.send("<message from=%s to=%s><data xmlns=%s>%s</data></message>"
                  % (quoteattr(self.name), quoteattr(jid), quoteattr(self.ns), payload))

    def command(self, line):
        verb, _, rest = line.partition(" ")
        if verb == "notify":
            jid, _, payload = rest.partition(" ")
            self.notify(jid, payload)
        elif verb == "raw":
            self.send(rest)
        elif verb == "presence-error":
            self.send("<presence from=%s to=%s type='error'><error type='cancel'>"
                      "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                      "</error></presence>" % (quoteattr(self.name), quoteattr(rest)))
        elif verb == "replies":
            self.replies = rest.strip() == "on"
        elif verb == "quit":
            return False
        elif self.service is not None and not self.service.command(verb, rest):
            say("unknown")
            return True
        say("done")
        return True


def main():
    host, port, name, secret, ns = sys.argv[1:6]
    mode = sys.argv[6:]
    component = Component(host, port, name, secret, ns)
    if mode:
        import seller_service
        component.service = seller_service.SellerService(component.notify)
    serving = threading.Thread(target=component.serve_always if mode else component.serve,
                               daemon=True)
    serving.start()
    say("ready")
    if mode and mode[0] == "--demo":
        seller_service.Demo(component.service, float(mode[1]) if len(mode) > 1 else 1.0).start()
        serving.join()
        return
    for line in sys.stdin:
        if not component.command(line.rstrip("\n")):
            break


if __name__ == "__main__":
    main()
