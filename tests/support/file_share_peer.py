"""A file-share peer for tests, as a process of its own: the local service's independent side of
file transfer (localservice/fileshare.py) signed on to a test's chat server, following the plan
on its command line. It accepts every offer into --inbox; with --offer it offers that file to
--to as soon as it is online; with --stall-after N the bytes of each session stop after about N
(its connection and its streams stay, it only stops reading and writing). What happens is told
on stdout, a line each:

  online                     signed on and available
  offer SID NAME SIZE        an offer arrived (it is being accepted)
  offered SID                its own offer went out
  stalled SID                the bytes of the session stopped
  stored NAME SIZE SHA256    an item arrived whole
  ended SID REASON           a session ended (REASON "peer X" when the other side ended it)"""
import argparse
import asyncio
import logging
import os
import sys
import threading
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "tools",
                                "local-service"))

import slixmpp  # noqa: E402

from localservice.fileshare import FileShare, GLibThread, Receiving, Sending, sha256_of  # noqa

_told = threading.Lock()


def tell(*words):
    with _told:
        print(*words, flush=True)


class StallingSending(Sending):
    """Serves as the demo peer does, but writes no byte past the budget."""

    def __init__(self, sid, budget, *args):
        self.sid, self.budget = sid, budget
        super().__init__(*args)

    def write(self, data):
        if self.budget <= 0:
            return
        if len(data) >= self.budget:
            data = data[:self.budget]
            tell("stalled", self.sid)
        self.budget -= len(data)
        super().write(data)


class StallingReceiving(Receiving):
    """Takes an offer as the demo peer does, but reads no more once the budget is used up, so
    that the stream's window closes and the sender has to wait."""

    def __init__(self, sid, budget, *args):
        self.sid, self.budget = sid, budget
        super().__init__(*args)

    def wants_more(self):
        if self.read_total < self.budget:
            return super().wants_more()
        tell("stalled", self.sid)
        return False


class PlannedShare(FileShare):
    def __init__(self, xmpp, glib, inbox, prefix, stall_after):
        super().__init__(xmpp, glib, inbox, prefix)
        self.stall_after = stall_after

    def sending(self, sid, paths, on_event, aioloop):
        if self.stall_after:
            return StallingSending(sid, self.stall_after, self.glib, paths, on_event, aioloop)
        return super().sending(sid, paths, on_event, aioloop)

    def receiving(self, sid, items, folder, on_event, aioloop):
        if self.stall_after:
            return StallingReceiving(sid, self.stall_after, self.glib, items, folder, on_event,
                                     aioloop)
        return super().receiving(sid, items, folder, on_event, aioloop)

    def on_offer(self, sid, sender, items):
        for item in items:
            tell("offer", sid, item["name"], item["size"])

    def on_received(self, sender, stored):
        for name, path in stored:
            tell("stored", name, os.path.getsize(path), sha256_of(path))

    def on_ended(self, sid, reason):
        tell("ended", sid, reason)


class Peer(slixmpp.ClientXMPP):
    def __init__(self, args):
        super().__init__(args.jid, args.password)
        self.args = args
        self.ca_certs = args.ca
        self.files = PlannedShare(self, GLibThread(), args.inbox, args.prefix, args.stall_after)
        self.add_event_handler("session_start", self.on_start)

    async def on_start(self, _):
        presence = self.make_presence()
        presence.append(ET.Element("{http://jabber.org/protocol/caps}c", {
            "node": self.args.prefix + "/xmpp/client/caps", "ver": "1.0", "ext": "share-v1"}))
        presence.send()
        await self.get_roster()
        tell("online")
        if self.args.offer:
            tell("offered", self.files.offer(self.args.to, [self.args.offer],
                                             self.boundjid.bare, 1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port", type=int, required=True, help="the server's port on 127.0.0.1")
    parser.add_argument("--ca", required=True, help="the server's certificate authority")
    parser.add_argument("--jid", required=True, help="the full address to sign on as")
    parser.add_argument("--password", required=True)
    parser.add_argument("--prefix", default="jw:talk", help="the service's namespace prefix")
    parser.add_argument("--inbox", required=True, help="where accepted offers are stored")
    parser.add_argument("--offer", help="a file to offer at once")
    parser.add_argument("--to", help="whom to offer it to (a full address)")
    parser.add_argument("--stall-after", type=int, default=0, metavar="BYTES")
    args = parser.parse_args()
    logging.basicConfig(level=logging.WARNING)
    peer = Peer(args)
    peer.connect(address=("127.0.0.1", args.port))
    asyncio.get_event_loop().run_forever()


if __name__ == "__main__":
    main()
