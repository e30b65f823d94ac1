"""The service behind the component, played on loopback: one seller's world of entities,
categories, colleagues, visitors, rooms and bills.

It answers the client's calls as the hosted service does (with the follow-up notifications the
service sends after them) and changes the world on commands, sending the matching notifications to
the signed-in seller. The end-to-end scenario drives it one command at a time; the demo drives it
from a timer (demo_step), so a newcomer sees visitors arrive, write, pay and leave.

World commands (one line each, ids are integers):
  arrive ENT CAT CLI NAME       a visitor comes to the site
  offer ENT CAT CLI             the visitor asks for a seller: the room is offered
  open ENT CAT CLI              the seller is put into the visitor's room (as a colleague's
                                transfer would), which opens at once
  write ENT CAT CLI TEXT        the visitor writes
  peer-write ENT CAT CLI SEL TEXT  a colleague in the room writes
  claim ENT CAT CLI BILL INFO   the visitor declares a bill paid
  settle ENT CAT CLI BILL       the payment processor reports a bill paid (credit-card bills,
                                which the seller has no payment of the visitor's to confirm)
  cancel ENT CAT CLI BILL       the visitor cancels a bill
  leave ENT CAT CLI             the visitor closes the room and goes
  event METHOD JSON             any notification, its struct given as a JSON object
"""

import base64
import json
import random
import threading
import time
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

RPC = "{jabber:iq:rpc}"

ACCOUNT_ID = 9
COLLEAGUE = (12, "Boris")

# (entId, name, the seller's nick there, categories, colleagues online)
ENTITIES = [
    (5, "Tea House", "Anna", [[(1, 1, "Sales")], [(1, 1, "Sales"), (2, 1, "Green tea")]],
     [COLLEAGUE]),
    (6, "Book Corner", "Anna", [[(3, 1, "Orders")]], []),
]


# XML-RPC values to and from plain Python values (int, bool, float, str, bytes, list, dict).

def to_python(value):
    kids = list(value)
    if not kids:
        return value.text or ""
    node = kids[0]
    tag = node.tag.replace(RPC, "")
    if tag in ("int", "i4"):
        return int(node.text)
    if tag == "boolean":
        return node.text.strip() == "1"
    if tag == "double":
        return float(node.text)
    if tag == "string":
        return node.text or ""
    if tag == "base64":
        return base64.b64decode(node.text or "")
    if tag == "dateTime.iso8601":
        return node.text
    if tag == "array":
        data = node.find(RPC + "data")
        return [to_python(v) for v in data.findall(RPC + "value")] if data is not None else []
    if tag == "struct":
        return {m.findtext(RPC + "name"): to_python(m.find(RPC + "value"))
                for m in node.findall(RPC + "member")}
    return None


def to_xml(value):
    if isinstance(value, bool):
        return "<value><boolean>%d</boolean></value>" % value
    if isinstance(value, int):
        return "<value><int>%d</int></value>" % value
    if isinstance(value, float):
        return "<value><double>%r</double></value>" % value
    if isinstance(value, (list, tuple)):
        return "<value><array><data>%s</data></array></value>" % "".join(map(to_xml, value))
    if isinstance(value, dict):
        return "<value><struct>%s</struct></value>" % "".join(
            "<member><name>%s</name>%s</member>" % (escape(k), to_xml(v)) for k, v in value.items())
    return "<value><string>%s</string></value>" % escape(str(value))


def call_xml(method, struct):
    return ("<methodCall><methodName>%s</methodName><params><param>%s</param></params>"
            "</methodCall>" % (escape(method), to_xml(struct)))


def params_of(call):
    return [to_python(v) for v in call.findall(RPC + "params/" + RPC + "param/" + RPC + "value")]


def now():
    return int(time.time())


class Visitor:
    def __init__(self, ent, cat, cli, name):
        self.ent, self.cat, self.cli, self.name = ent, cat, cli, name
        self.pending = False
        self.sellers = []
        self.history = []  # (selId or None, nick, text)

    def ids(self):
        return {"cliId": self.cli, "catId": self.cat, "entId": self.ent}


class SellerService:
    def __init__(self, notify):
        # notify(jid, payload_xml) sends one notification message to a seller.
        self.notify = notify
        self.lock = threading.RLock()
        self.seller = None          # full address of the signed-in seller
        self.visitors = {}          # (ent, cat, cli) -> Visitor
        self.bills = {}             # billId -> dict
        self.next_bill = 41
        self.after = []             # follow-ups of the call being answered
        self.demo = None

    # --- calls from the client -------------------------------------------------------------

    def answer(self, sender, method, params):
        """The result value of a call, with follow-up notifications queued to go after it."""
        with self.lock:
            arg = params[0] if params and isinstance(params[0], dict) else {}
            handler = getattr(self, "call_" + method, None)
            if handler is None:
                return False
            return handler(sender, arg)

    def send(self, method, struct, jid=None):
        jid = jid or self.seller
        if jid:
            self.after.append((jid, call_xml(method, struct)))

    def flush(self):
        """Sends the queued notifications; called with the lock held, after a call's reply."""
        out, self.after = self.after, []
        for jid, payload in out:
            self.notify(jid, payload)

    def visitor(self, arg):
        return self.visitors.get((arg.get("entId"), arg.get("catId"), arg.get("cliId")))

    def call_clientOnline(self, sender, arg):
        self.seller = sender
        self.send("userSellers", {"accountId": ACCOUNT_ID, "sellers": [
            {"entId": e, "entName": name, "nick": nick} for e, name, nick, _, _ in ENTITIES]})
        return True

    def call_sellerOnline(self, sender, arg):
        ent = arg.get("entId")
        for e, _, _, categories, colleagues in ENTITIES:
            if e != ent:
                continue
            for path in categories:
                self.send("sellerAddCategory", {"entId": e, "cat": [
                    {"id": i, "ordernum": o, "title": t} for i, o, t in path]})
            for sel, nick in colleagues:
                self.send("sellerPeerOnline", {"entId": e, "selId": sel, "nick": nick})
            for v in self.visitors.values():
                if v.ent == e:
                    self.send("sellerClientOnline", dict(v.ids(), name=v.name))
                    if v.pending or v.sellers:
                        self.send_room(v)
            return True
        return False

    def call_sellerRoomAccept(self, sender, arg):
        v = self.visitor(arg)
        if v is None or ACCOUNT_ID in v.sellers:
            return False
        v.pending = False
        v.sellers = [ACCOUNT_ID] + v.sellers
        if self.demo:
            self.demo.accepted(v)
        return True

    def call_sellerMessage(self, sender, arg):
        v = self.visitor(arg)
        if v is None:
            return False
        v.history.append((ACCOUNT_ID, "Anna", arg.get("text", "")))
        if self.demo:
            self.demo.seller_wrote(v)
        return True

    def call_sellerRoomInvitePeer(self, sender, arg):
        v = self.visitor(arg)
        peer = arg.get("peerId")
        nick = dict(c for e in ENTITIES if e[0] == arg.get("entId") for c in e[4]).get(peer)
        if v is None or nick is None:
            return False
        # The colleague takes the invitation at once and greets the visitor.
        v.sellers.append(peer)
        self.send("sellerRoomPeerJoined", dict(v.ids(), time=now(), selId=peer))
        text = "Hello, %s here: I will help with this." % nick
        v.history.append((peer, nick, text))
        self.send("sellerPeerMessage", dict(v.ids(), time=now(), selId=peer, text=text, priv=False))
        return True

    def call_sellerRoomLeave(self, sender, arg):
        v = self.visitor(arg)
        if v is None or ACCOUNT_ID not in v.sellers:
            return False
        v.sellers = [s for s in v.sellers if s != ACCOUNT_ID]
        if self.demo:
            self.demo.seller_left(v)
        return True

    def call_sellerBillNew(self, sender, arg):
        v = self.visitor(arg)
        if v is None:
            return False
        bill = self.next_bill
        self.next_bill += 1
        self.bills[bill] = dict(v.ids(), billId=bill, status="new", price=float(arg.get("price", 0)),
                                paymentType=arg.get("paymentType", "other"),
                                shortdescr=arg.get("shortdescr", ""), descr=arg.get("descr", ""))
        if self.demo:
            self.demo.billed(v, bill)
        return bill

    def call_sellerBillDone(self, sender, arg):
        bill = self.bills.get(arg.get("billId"))
        if bill is None or bill["entId"] != arg.get("entId") or bill["status"] in ("done", "cancelled"):
            return False
        bill["status"] = "done"
        if self.demo:
            self.demo.paid(bill)
        return True

    def call_sellerGetBills(self, sender, arg):
        v = self.visitor(arg)
        if v is None:
            return False
        for b in self.bills.values():
            if (b["entId"], b["catId"], b["cliId"]) == (v.ent, v.cat, v.cli):
                self.send("sellerBillInfo", {k: b[k] for k in (
                    "cliId", "catId", "entId", "billId", "status", "price", "paymentType",
                    "shortdescr", "descr", "info") if k in b})
        return True

    def call_sellerRoomHistory(self, sender, arg):
        v = self.visitor(arg)
        if v is None:
            return False
        for sel, nick, text in v.history:
            line = dict(v.ids(), time=now(), nick=nick, text=text, priv=False)
            if sel is not None:
                line["selId"] = sel
            self.send("sellerHistoryMessage", line)
        return True

    def send_room(self, v):
        room = dict(v.ids(), pending=v.pending, selId=(v.sellers or [0])[0],
                    sellerIds=list(v.sellers))
        self.send("sellerRoom", room)

    # --- the world changing: visitors and colleagues -----------------------------------------

    def command(self, verb, rest):
        """Carries out one world command; False for an unknown verb."""
        with self.lock:
            ok = self.world(verb, rest)
            self.flush()
            return ok

    def world(self, verb, rest):
        words = rest.split(" ")
        if verb == "event":
            method, _, struct = rest.partition(" ")
            self.send(method, json.loads(struct))
            return True
        if verb not in ("arrive", "offer", "open", "write", "peer-write", "claim", "settle", "cancel",
                        "leave"):
            return False
        key = tuple(int(w) for w in words[:3])
        tail = " ".join(words[3:])
        if verb == "arrive":
            v = Visitor(key[0], key[1], key[2], tail)
            self.visitors[key] = v
            self.send("sellerClientOnline", dict(v.ids(), name=v.name))
            return True
        v = self.visitors.get(key)
        if v is None:
            return True
        if verb == "offer":
            v.pending = True
            self.send_room(v)
        elif verb == "open":
            v.pending = False
            v.sellers = [ACCOUNT_ID] + [s for s in v.sellers if s != ACCOUNT_ID]
            self.send_room(v)
        elif verb == "write":
            v.history.append((None, v.name.split("@")[0], tail))
            self.send("sellerClientMessage", dict(v.ids(), time=now(), text=tail))
        elif verb == "peer-write":
            sel, _, text = tail.partition(" ")
            nick = COLLEAGUE[1] if int(sel) == COLLEAGUE[0] else sel
            v.history.append((int(sel), nick, text))
            self.send("sellerPeerMessage", dict(v.ids(), time=now(), selId=int(sel), text=text,
                                                priv=False))
        elif verb == "claim":
            bill, _, info = tail.partition(" ")
            b = self.bills.get(int(bill))
            if b is not None:
                b["status"], b["info"] = "claimed", info
            self.send("sellerClientClaimedBill", dict(v.ids(), time=now(), billId=int(bill), info=info))
        elif verb == "settle":
            b = self.bills.get(int(tail))
            if b is not None and b["status"] not in ("done", "cancelled"):
                b["status"] = "done"
                self.send("sellerBillDone", dict(v.ids(), time=now(), billId=int(tail)))
                if self.demo:
                    self.demo.paid(b)
        elif verb == "cancel":
            b = self.bills.get(int(tail))
            if b is not None:
                b["status"] = "cancelled"
            self.send("sellerClientCancelledBill", dict(v.ids(), time=now(), billId=int(tail)))
        elif verb == "leave":
            del self.visitors[key]
            if v.pending or v.sellers:
                self.send("sellerRoomClientClosed", dict(v.ids(), time=now()))
            self.send("sellerClientOffline", dict(v.ids(), time=now()))
        return True


# --- the demo: a stream of visitors --------------------------------------------------------

NAMES = ["Mia", "Noah", "Lena", "Omar", "Sofia", "Jonas", "Ines", "Ravi", "Clara", "Tomas",
         "Yuki", "Paula"]
QUESTIONS = {
    5: ["Hello! Which green tea is good for the evening?",
        "Hi, do you ship loose-leaf tea abroad?",
        "Good day, I would like a gift box of three teas."],
    6: ["Hello, is the new atlas in stock?",
        "Hi! I ordered a book last week: can you check the order?",
        "Do you have second-hand copies of the poetry collection?"],
}
REPLIES = ["Thank you, that sounds good.", "How much would that be?",
           "Could you send me a bill, please?", "Great, I will take it.",
           "And how long does delivery take?"]


class Demo:
    """Visitors arriving every few seconds, writing, answering the seller, paying and leaving."""

    def __init__(self, service, pace=1.0, seed=None):
        self.service = service
        self.pace = pace
        self.random = random.Random(seed)
        self.next_cli = 100
        self.timers = []
        self.stopped = False
        service.demo = self

    def later(self, seconds, action):
        if self.stopped:
            return
        t = threading.Timer(seconds * self.pace, self.run, (action,))
        t.daemon = True
        self.timers.append(t)
        t.start()

    def run(self, action):
        if not self.stopped:
            action()

    def start(self):
        self.later(3, self.arrival)

    def stop(self):
        self.stopped = True
        for t in self.timers:
            t.cancel()

    def arrival(self):
        s = self.service
        if len(s.visitors) < 6:
            ent, _, _, categories, _ = self.random.choice(ENTITIES)
            cat = self.random.choice(categories)[-1][0]
            self.next_cli += 1
            cli = self.next_cli
            name = "%s@visitor" % NAMES[cli % len(NAMES)]
            s.command("arrive", "%d %d %d %s" % (ent, cat, cli, name))
            self.later(self.random.uniform(2, 5), lambda: self.ask(ent, cat, cli))
        self.later(self.random.uniform(10, 20), self.arrival)

    def ask(self, ent, cat, cli):
        v = self.service.visitors.get((ent, cat, cli))
        if v is None:
            return
        self.service.command("offer", "%d %d %d" % (ent, cat, cli))
        # Nobody came: the visitor gives up after a while; nobody stays for ever.
        self.later(120, lambda: self.give_up(v))
        self.later(400, lambda: self.go(v))

    def give_up(self, v):
        if v.pending and ACCOUNT_ID not in v.sellers:
            self.go(v)

    def write(self, v, text):
        if (v.ent, v.cat, v.cli) in self.service.visitors:
            self.service.command("write", "%d %d %d %s" % (v.ent, v.cat, v.cli, text))

    def accepted(self, v):
        text = self.random.choice(QUESTIONS[v.ent])
        self.later(self.random.uniform(1.5, 3), lambda: self.write(v, text))

    def seller_wrote(self, v):
        if sum(1 for h in v.history if h[0] is None) < 4:
            text = self.random.choice(REPLIES)
            self.later(self.random.uniform(2, 5), lambda: self.write(v, text))

    def billed(self, v, bill):
        def settle():
            b = self.service.bills.get(bill)
            if b is None or b["status"] != "new" or (v.ent, v.cat, v.cli) not in self.service.visitors:
                return
            ids = "%d %d %d %d" % (v.ent, v.cat, v.cli, bill)
            if self.random.random() < 0.8:
                # A credit-card payment is settled by the payment processor, so the seller has
                # nothing to confirm; for the other types the visitor declares the payment and
                # the seller confirms it from the bill's row.
                if b["paymentType"] == "cc":
                    self.service.command("settle", ids)
                else:
                    info = "transfer %d" % self.random.randint(100000, 999999)
                    self.service.command("claim", "%s %s" % (ids, info))
            else:
                self.service.command("cancel", ids)
                self.later(4, lambda: self.write(v, "Sorry, I changed my mind."))
                self.later(12, lambda: self.go(v))
        self.later(self.random.uniform(4, 8), settle)

    def paid(self, bill):
        v = self.service.visitors.get((bill["entId"], bill["catId"], bill["cliId"]))
        if v is None:
            return
        self.later(2, lambda: self.write(v, "Thank you, goodbye!"))
        self.later(self.random.uniform(6, 10), lambda: self.go(v))

    def seller_left(self, v):
        self.later(3, lambda: self.go(v))

    def go(self, v):
        if (v.ent, v.cat, v.cli) in self.service.visitors:
            self.service.command("leave", "%d %d %d" % (v.ent, v.cat, v.cli))
