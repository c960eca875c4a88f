"""Demo peers: a few friends online with statuses, who answer a chat message after a moment
and now and then write on their own, take the files they are offered and say what arrived,
offer one when asked "send me a file" and send a picture when asked "send me a picture"; a
stranger who asks to be friends; two friends talking in a room. Run as its own process: python3 -m localservice.peers STATE_FOLDER."""
import asyncio
import json
import logging
import random
import sys
import xml.etree.ElementTree as ET

import slixmpp

from .fileshare import FileShare, GLibThread

REPLIES = ["Sounds good!", "哈哈，好的", "Let me check and get back to you.", "没问题 👍",
           "Really? Tell me more.", "Sure, see you then."]
CHATTER = ["Anyone free for lunch?", "我在路上了", "The demo went well today.",
           "Did you see the new photos?", "周末有空吗？"]
ANSWER_DELAY = 0.4  # seconds: "a moment" that a test still waits for comfortably


class Peer(slixmpp.ClientXMPP):
    def __init__(self, profile, plan):
        super().__init__(profile["jid"], profile["password"])
        self.profile, self.plan = profile, plan
        self.ca_certs = plan["ca"]
        self.register_plugin("xep_0045")
        self.add_event_handler("session_start", self.on_start)
        self.add_event_handler("message", self.on_message)
        self.rng = random.Random(profile["jid"])
        node = profile["jid"].split("@")[0]
        self.files = FileShare(self, plan["glib"], f"{plan['state']}/fileshare/{node}",
                               plan["namespace_prefix"])

    async def on_start(self, _):
        self.plan["started"](self)
        presence = self.make_presence(pshow=self.profile.get("show") or None,
                                      pstatus=self.profile.get("status") or None)
        # The capabilities of the client's own kind, with file transfer ("share-v1").
        presence.append(ET.Element("{http://jabber.org/protocol/caps}c", {
            "node": self.plan["caps_node"], "ver": "1.0", "ext": "share-v1"}))
        presence.send()
        await self.get_roster()
        if self.profile.get("befriend"):
            self.send_presence(pto=self.plan["demo_jid"], ptype="subscribe")
        for room in self.profile.get("rooms", []):
            self.plugin["xep_0045"].join_muc(room, self.profile["nick"])
        if self.profile.get("chatty"):
            asyncio.ensure_future(self.chatter())

    def on_message(self, msg):
        if msg["type"] not in ("chat", "normal") or not msg["body"]:
            return
        asked = msg["body"].strip().lower()
        if asked == "send me a file":
            self.files.offer_file(msg["from"].full)
            return
        if asked == "send me a picture":
            self.files.send_picture(msg["from"].full)
            return
        reply = self.rng.choice(REPLIES)
        self.loop.call_later(ANSWER_DELAY, lambda: self.send_message(
            mto=msg["from"], mbody=reply, mtype="chat"))

    async def chatter(self):
        """Now and then a line to the demo user and one in each room."""
        while True:
            await asyncio.sleep(self.rng.uniform(45, 120))
            for room in self.profile.get("rooms", []):
                self.send_message(mto=room, mbody=self.rng.choice(CHATTER), mtype="groupchat")
            if self.rng.random() < 0.3:
                self.send_message(mto=self.plan["demo_jid"], mbody=self.rng.choice(CHATTER),
                                  mtype="chat")


def main(state):
    logging.basicConfig(level=logging.WARNING)
    with open(f"{state}/peers.json", encoding="utf-8") as source:
        plan = json.load(source)
    started = set()

    def on_started(peer):
        started.add(peer.profile["jid"])
        if len(started) == len(plan["peers"]):
            print("ready", flush=True)  # the service's own "ready" waits for this line

    plan["started"] = on_started
    plan["glib"] = GLibThread()
    plan["state"] = state
    peers = [Peer(profile, plan) for profile in plan["peers"]]
    for peer in peers:
        peer.connect(address=("127.0.0.1", plan["port"]))
    asyncio.get_event_loop().run_forever()


if __name__ == "__main__":
    main(sys.argv[1])
