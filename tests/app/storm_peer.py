"""A standard client at the far end of the chat storm test.

It logs in, writes "online" to its status file, sends `count` numbered chat messages
("storm 0", "storm 1", ...) to `to`, one every `interval` seconds, then writes "sent all".
Every chat message body it receives goes to the received file, one a line. It logs out when
the stop file appears, or at the deadline.
"""

import argparse
import asyncio
import logging
import os
import signal
import sys
from pathlib import Path

import slixmpp


class StormPeer(slixmpp.ClientXMPP):
    def __init__(self, args):
        super().__init__(args.jid, args.password)
        self.args = args
        self.ca_certs = Path(args.ca)
        self.add_event_handler("session_start", self.on_start)
        self.add_event_handler("message", self.on_message)
        self.received = open(args.received, "a", encoding="utf-8")

    def status(self, line):
        with open(self.args.status, "a", encoding="utf-8") as out:
            out.write(line + "\n")

    async def on_start(self, _event):
        self.send_presence()
        await self.get_roster()
        self.status("online")
        for number in range(self.args.count):
            self.send_message(mto=self.args.to, mbody=f"storm {number}", mtype="chat")
            await asyncio.sleep(self.args.interval)
        self.status("sent all")
        while not os.path.exists(self.args.stop):
            await asyncio.sleep(0.1)
        self.disconnect()

    def on_message(self, message):
        if message["type"] in ("chat", "normal") and message["body"]:
            self.received.write(message["body"] + "\n")
            self.received.flush()


def main():
    parser = argparse.ArgumentParser()
    for name in ("jid", "password", "host", "port", "ca", "to", "received", "status", "stop"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--interval", type=float, default=0.2)
    parser.add_argument("--deadline", type=int, default=300)
    args = parser.parse_args()
    signal.alarm(args.deadline)  # never outlives a test that went wrong
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    peer = StormPeer(args)
    peer.connect(address=(args.host, int(args.port)))
    peer.loop.run_until_complete(peer.disconnected)


if __name__ == "__main__":
    main()
