"""Files between a demo peer and the client, written apart from the client's own code so that
each side checks the other: a Jingle offer (urn:xmpp:jingle:1) whose description lists the items
and whose ICE-UDP transport carries the candidates, then HTTP/1.1 GETs, one at a time, over
libnice's reliable stream. The receiver asks for "/{index}" (a picture: "?width=W&height=H"
too) and ends the session with "success" after the last one. A demo peer takes files and
pictures; it declines folders. A picture in a chat message travels as clients send screen clips:
the message names it by the SHA-1 of its stored form, and the receiver asks for it by that name
(an IQ get of "{prefix}/transfer"), which is answered and then offered as "{name}.png".

The GLib loop that runs the streams has a thread of its own; what reaches the XMPP side goes
through the asyncio loop."""
import asyncio
import hashlib
import os
import re
import secrets
import struct
import threading
import urllib.parse
import xml.etree.ElementTree as ET
import zlib

import gi

gi.require_version("Nice", "0.1")
from gi.repository import GLib, Nice  # noqa: E402

NS_JINGLE = "urn:xmpp:jingle:1"
NS_ICE = "urn:xmpp:jingle:transports:ice-udp:1"
NS_SHARE = "jw:talk/fileshare"
NS_EXT = "jw:ext"
CHUNK = 64 * 1024
MAX_HEAD = 8 * 1024


class GLibThread:
    """The loop every agent call, read and write runs on."""

    def __init__(self):
        self.context = GLib.MainContext.new()
        self.loop = GLib.MainLoop(self.context)
        started = threading.Event()
        threading.Thread(target=self._run, args=(started,), daemon=True).start()
        started.wait()

    def _run(self, started):
        self.context.push_thread_default()  # async I/O calls complete on this thread
        started.set()
        self.loop.run()

    def call(self, fn, *args):
        source = GLib.idle_source_new()
        source.set_callback(lambda *_: fn(*args) and False)
        source.attach(self.context)


def _transport_xml(sdp):
    """The ICE-UDP transport element of an agent's SDP (credentials and UDP candidates)."""
    transport = ET.Element(f"{{{NS_ICE}}}transport")
    index = 0
    for line in sdp.splitlines():
        if line.startswith("a=ice-ufrag:"):
            transport.set("ufrag", line.split(":", 1)[1])
        elif line.startswith("a=ice-pwd:"):
            transport.set("pwd", line.split(":", 1)[1])
        elif line.startswith("a=candidate:"):
            fields = line[len("a=candidate:"):].split()
            if len(fields) < 8 or fields[2].upper() != "UDP":
                continue
            ET.SubElement(transport, f"{{{NS_ICE}}}candidate", {
                "component": fields[1], "foundation": fields[0], "generation": "0",
                "id": f"c{index}", "ip": fields[4], "port": fields[5], "priority": fields[3],
                "protocol": "udp", "type": fields[7]})
            index += 1
    return transport


def _transport_sdp(transport):
    """The SDP that nice_agent_parse_remote_sdp takes for a transport element."""
    lines = ["m=application 0 ICE/SDP", "c=IN IP4 0.0.0.0",
             f"a=ice-ufrag:{transport.get('ufrag', '')}", f"a=ice-pwd:{transport.get('pwd', '')}"]
    for c in transport.findall(f"{{{NS_ICE}}}candidate"):
        if c.get("protocol", "udp").lower() == "udp" and c.get("component") == "1":
            lines.append(f"a=candidate:{c.get('foundation')} 1 UDP {c.get('priority')} "
                         f"{c.get('ip')} {c.get('port')} typ {c.get('type', 'host')}")
    return "\n".join(lines) + "\n"


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as source:
        for block in iter(lambda: source.read(CHUNK), b""):
            digest.update(block)
    return digest.hexdigest()


def picture_pixels(width, height, number):
    """An opaque picture of four coloured quarters, its rows of RGB bytes; the number shades the
    first quarter, so that each picture a peer sends is a new one."""
    quarters = [(150 + number * 7 % 100, 0, 0), (0, 160, 0), (0, 0, 220), (240, 200, 0)]
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes(quarters[(x >= width // 2) + 2 * (y >= height // 2)])
        rows.append(bytes(row))
    return rows


def clip_name(width, height, rows):
    """The name clients give a picture: the SHA-1 of its stored form (kind 3 for an opaque
    picture, six little-endian 16-bit numbers: the size, then four 0s; the RGB pixels row by row,
    zlib-compressed at the default level)."""
    form = b"\x03" + struct.pack("<6H", width, height, 0, 0, 0, 0)
    return hashlib.sha1(form + zlib.compress(b"".join(rows))).hexdigest()


def write_png(path, width, height, rows):
    """An 8-bit RGB PNG of the rows."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)  # filter type 0 on every row
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n"
                  + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Session:
    """One session's stream, on the GLib thread. `on_event` gets "ready", "done" (with what was
    stored) and "failed" (with a reason) on the asyncio loop."""

    def __init__(self, glib, controlling, on_event, aioloop):
        self.glib, self.on_event, self.aioloop = glib, on_event, aioloop
        self.agent = Nice.Agent.new_reliable(glib.context, Nice.Compatibility.RFC5245)
        self.agent.set_property("controlling-mode", controlling)
        self.agent.set_property("upnp", False)
        self.agent.set_property("ice-tcp", False)
        address = Nice.Address.new()
        address.set_from_string("127.0.0.1")  # the local service stays on loopback
        self.agent.add_local_address(address)
        self.stream = self.agent.add_stream(1)
        self.agent.set_stream_name(self.stream, "application")
        self.agent.connect("candidate-gathering-done", self._gathered)
        self.agent.connect("component-state-changed", self._state)
        io = self.agent.get_io_stream(self.stream, 1)
        self.input, self.output = io.get_input_stream(), io.get_output_stream()
        self.received = bytearray()
        self.read_total = 0
        self.writes = []
        self.writing = False
        self.ended = False
        self.local = asyncio.Future(loop=aioloop)
        self.input.read_bytes_async(CHUNK, GLib.PRIORITY_DEFAULT, None, self._read)
        self.agent.gather_candidates(self.stream)

    def _emit(self, *event):
        if not self.ended:
            self.aioloop.call_soon_threadsafe(self.on_event, *event)

    def _gathered(self, agent, _stream):
        sdp = agent.generate_local_sdp()
        self.aioloop.call_soon_threadsafe(
            lambda: self.local.done() or self.local.set_result(sdp))

    def _state(self, _agent, _stream, _component, state):
        if state == Nice.ComponentState.READY:
            self._emit("ready")
        elif state == Nice.ComponentState.FAILED:
            self._emit("failed", "failed-transport")

    def set_remote(self, transport):
        self.glib.call(self.agent.parse_remote_sdp, _transport_sdp(transport))

    def _read(self, stream, result):
        try:
            data = stream.read_bytes_finish(result).get_data()
        except GLib.Error:
            return
        if not data:
            return
        self.received += data
        self.read_total += len(data)
        self.on_bytes()
        if self.wants_more():
            stream.read_bytes_async(CHUNK, GLib.PRIORITY_DEFAULT, None, self._read)

    def on_bytes(self):
        """GLib thread: what arrived is in self.received."""

    def wants_more(self):
        """GLib thread: whether to read on after the bytes that just arrived."""
        return not self.ended

    def write(self, data):
        """GLib thread: queued and written in order, under the stream's flow control."""
        self.writes.append(bytes(data))
        if not self.writing:
            self._write_next()

    def _write_next(self):
        if not self.writes or self.ended:
            self.writing = False
            return
        self.writing = True
        head = self.writes[0]
        self.output.write_bytes_async(GLib.Bytes.new(head), GLib.PRIORITY_DEFAULT, None,
                                      self._written)

    def _written(self, stream, result):
        try:
            count = stream.write_bytes_finish(result)
        except GLib.Error:
            self._emit("failed", "connectivity-error")
            return
        head = self.writes[0]
        if count < len(head):
            self.writes[0] = head[count:]
        else:
            self.writes.pop(0)
        self._write_next()

    def close(self):
        self.ended = True
        self.glib.call(lambda: self.agent.remove_stream(self.stream))


class Sending(Session):
    """Serves the offered files: each GET of "/{index}" gets that item's bytes, all else 404."""

    def __init__(self, glib, paths, on_event, aioloop):
        self.paths = paths
        super().__init__(glib, True, on_event, aioloop)

    def on_bytes(self):
        end = self.received.find(b"\r\n\r\n")
        if end < 0:
            if len(self.received) > MAX_HEAD:
                self._emit("failed", "general-error")
            return
        head = bytes(self.received[:end]).decode("latin-1")
        del self.received[:end + 4]
        parts = head.split("\r\n")[0].split(" ")
        target = urllib.parse.urlsplit(parts[1] if len(parts) == 3 else "").path.lstrip("/")
        if parts[0] != "GET":
            self.write(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
        elif target.isdigit() and int(target) < len(self.paths):
            path = self.paths[int(target)]
            self.write(f"HTTP/1.1 200 OK\r\nContent-Length: {os.path.getsize(path)}\r\n\r\n"
                       .encode())
            with open(path, "rb") as source:
                for block in iter(lambda: source.read(CHUNK), b""):
                    self.write(block)
        else:
            self.write(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
        if self.received:
            self.on_bytes()


class Receiving(Session):
    """Asks for the offered items one by one and stores them below `folder`."""

    def __init__(self, glib, items, folder, on_event, aioloop):
        self.items, self.folder = items, folder
        self.queue = []  # (request target, local path, expected size)
        self.current = None
        self.left = 0
        self.file = None
        self.stored = []  # (item name, local path)
        super().__init__(glib, False, on_event, aioloop)

    def start(self):
        for index, item in enumerate(self.items):
            name = os.path.basename(item["name"].replace("\\", "/"))
            if name in ("", ".", ".."):  # a peer's name never leaves the session's folder
                name = f"item-{index}"
            if item["type"] == "image":
                self.queue.append((f"/{index}?width={item['width']}&height={item['height']}",
                                   os.path.join(self.folder, name), item["size"]))
            else:
                self.queue.append((f"/{index}", os.path.join(self.folder, name), item["size"]))
            self.stored.append((name, os.path.join(self.folder, name)))
        self._next()

    def _next(self):
        if not self.queue:
            self.current = None
            self._emit("done", self.stored)
            return
        self.current = self.queue.pop(0)
        self.head = None
        self.write(f"GET {self.current[0]} HTTP/1.1\r\nHost: peer\r\n\r\n".encode())

    def on_bytes(self):
        while self.current is not None and self.received:
            if self.head is None:
                end = self.received.find(b"\r\n\r\n")
                if end < 0:
                    return
                head = bytes(self.received[:end]).decode("latin-1").split("\r\n")
                del self.received[:end + 4]
                length = [int(line.split(":", 1)[1]) for line in head[1:]
                          if line.lower().startswith("content-length:")]
                if not head[0].startswith("HTTP/1.1 200") or len(length) != 1:
                    self._emit("failed", "general-error")
                    self.current = None
                    return
                self.head, self.left = head, length[0]
                _, path, size = self.current
                if size != self.left:
                    self._emit("failed", "general-error")
                    self.current = None
                    return
                self.file = open(path, "wb")
            take = bytes(self.received[:self.left])
            del self.received[:len(take)]
            self.left -= len(take)
            self.file.write(take)
            if self.left == 0:
                self.file.close()
                self.file = None
                self._next()


class FileShare:
    """A peer's transfers: it accepts every offer into `inbox` and tells the sender what arrived;
    it offers a made-up file or sends a picture when asked. `xmpp` is its slixmpp client,
    `prefix` the service's namespace prefix. Subclasses change what is reported and how the
    sessions' streams behave through the methods marked as hooks."""

    def __init__(self, xmpp, glib, inbox, prefix):
        self.xmpp, self.glib, self.inbox = xmpp, glib, inbox
        self.ns_transfer = f"{prefix}/transfer"
        self.sessions = {}  # sid -> (peer jid text, Session)
        self.pictures = {}  # clip name -> path of each picture sent in a message
        self.sent = 0
        os.makedirs(inbox, exist_ok=True)
        self.outbox = os.path.join(inbox, "..", f"outbox-{xmpp.boundjid.user}")
        from slixmpp.xmlstream.handler import Callback
        from slixmpp.xmlstream.matcher import MatchXPath
        xmpp.register_handler(Callback(
            "jingle", MatchXPath(f"{{jabber:client}}iq/{{{NS_JINGLE}}}jingle"), self.on_jingle))
        xmpp.register_handler(Callback(
            "clip request", MatchXPath(f"{{jabber:client}}iq/{{{self.ns_transfer}}}query"),
            self.on_clip_request))

    # Hooks.
    def sending(self, sid, paths, on_event, aioloop):
        """The stream that serves an offer of `paths`; made on the GLib thread."""
        return Sending(self.glib, paths, on_event, aioloop)

    def receiving(self, sid, items, folder, on_event, aioloop):
        """The stream that takes an accepted offer; made on the GLib thread."""
        return Receiving(self.glib, items, folder, on_event, aioloop)

    def on_offer(self, sid, sender, items):
        """An offer arrived, which is being accepted."""

    def on_received(self, sender, stored):
        """Every item of a session arrived: `stored` lists (name, local path)."""
        lines = [f"received {name} {os.path.getsize(path)} sha256 {sha256_of(path)}"
                 for name, path in stored]
        self.xmpp.send_message(mto=sender, mbody="\n".join(lines), mtype="chat")

    def on_ended(self, sid, reason):
        """A session ended: the reason this side sent, or the peer's terminate ("peer ...")."""

    def _send_jingle(self, to, jingle):
        iq = self.xmpp.make_iq_set(ito=to)
        iq.append(jingle)

        async def send():
            try:
                await iq.send(timeout=30)
            except Exception:  # an error or no answer: the session's own end says the rest
                pass
        asyncio.ensure_future(send())

    @staticmethod
    def _error(iq, kind, condition):
        reply = iq.reply(clear=True)
        reply["type"] = "error"
        reply["error"]["type"] = kind
        reply["error"]["condition"] = condition
        reply.send()

    def _jingle(self, action, sid, initiator=None):
        jingle = ET.Element(f"{{{NS_JINGLE}}}jingle", {"action": action, "sid": sid})
        if initiator:
            jingle.set("initiator", initiator)
        return jingle

    def _terminate(self, sid, reason):
        peer, session = self.sessions.pop(sid, (None, None))
        if session is None:
            return
        session.close()
        jingle = self._jingle("session-terminate", sid)
        ET.SubElement(ET.SubElement(jingle, f"{{{NS_JINGLE}}}reason"), f"{{{NS_JINGLE}}}{reason}")
        self._send_jingle(peer, jingle)
        self.on_ended(sid, reason)

    def on_jingle(self, iq):
        jingle = iq.xml.find(f"{{{NS_JINGLE}}}jingle")
        action, sid, sender = jingle.get("action"), jingle.get("sid", ""), iq["from"].full
        if action == "session-initiate":
            # The sid names the session's folder: letters, digits and "-" only.
            if (jingle.get("initiator") != sender or not re.fullmatch(r"[A-Za-z0-9-]{1,64}", sid)
                    or sid in self.sessions):
                self._error(iq, "modify", "bad-request")
                return
            iq.reply().send()
            self._receive(sid, sender, jingle)
            return
        known = self.sessions.get(sid)
        if known is None or known[0] != sender:
            self._error(iq, "cancel", "item-not-found")
            return
        iq.reply().send()
        session = known[1]
        if action in ("session-accept", "transport-info"):
            transport = jingle.find(f".//{{{NS_ICE}}}transport")
            if transport is not None:
                session.set_remote(transport)
        elif action == "session-terminate":
            self.sessions.pop(sid, None)
            session.close()
            reason = jingle.find(f"{{{NS_JINGLE}}}reason")
            name = (reason[0].tag.split("}")[-1] if reason is not None and len(reason)
                    else "none")
            self.on_ended(sid, f"peer {name}")

    def _receive(self, sid, sender, jingle):
        description = jingle.find(f".//{{{NS_SHARE}}}description")
        transport = jingle.find(f".//{{{NS_ICE}}}transport")
        if description is None or transport is None:
            return
        items = [{"type": x.get("type"), "name": x.get("name", ""), "size": int(x.get("size", 0)),
                  "width": x.get("width", "0"), "height": x.get("height", "0")}
                 for x in description.findall(f"{{{NS_SHARE}}}item")]
        if any(item["type"] not in ("file", "image") for item in items):
            decline = self._jingle("session-terminate", sid)
            reason = ET.SubElement(decline, f"{{{NS_JINGLE}}}reason")
            ET.SubElement(reason, f"{{{NS_JINGLE}}}decline")
            self._send_jingle(sender, decline)
            return
        self.on_offer(sid, sender, items)
        folder = os.path.join(self.inbox, sid)
        os.makedirs(folder, exist_ok=True)
        loop = asyncio.get_event_loop()

        def on_event(event, *args):
            session = self.sessions.get(sid, (None, None))[1]
            if session is None:
                return
            if event == "ready":
                self.glib.call(session.start)
            elif event == "done":
                self._terminate(sid, "success")
                self.on_received(sender, args[0])
            elif event == "failed":
                self._terminate(sid, args[0])

        async def answer():
            session = await self._make(lambda: self.receiving(sid, items, folder, on_event, loop))
            self.sessions[sid] = (sender, session)
            session.set_remote(transport)
            sdp = await session.local
            accept = self._jingle("session-accept", sid)
            content = ET.SubElement(accept, f"{{{NS_JINGLE}}}content",
                                    {"creator": "initiator", "name": "fileshare"})
            content.append(_transport_xml(sdp))
            self._send_jingle(sender, accept)
        asyncio.ensure_future(answer())

    async def _make(self, make):
        """The session `make` builds on the GLib thread, once it is there."""
        loop = asyncio.get_event_loop()
        made = loop.create_future()
        self.glib.call(lambda: loop.call_soon_threadsafe(made.set_result, make()))
        return await made

    def offer(self, to, paths, key, number):
        """Offers the files at `paths` to `to` (a full address) as one session; its sid."""
        sid = secrets.token_hex(16)
        loop = asyncio.get_event_loop()

        def on_event(event, *args):
            if event == "failed":
                self._terminate(sid, args[0])

        async def initiate():
            session = await self._make(lambda: self.sending(sid, paths, on_event, loop))
            self.sessions[sid] = (to, session)
            sdp = await session.local
            jingle = self._jingle("session-initiate", sid, self.xmpp.boundjid.full)
            content = ET.SubElement(jingle, f"{{{NS_JINGLE}}}content",
                                    {"creator": "initiator", "name": "fileshare"})
            description = ET.SubElement(content, f"{{{NS_SHARE}}}description",
                                        {"key": key, "number": str(number)})
            for path in paths:
                ET.SubElement(description, f"{{{NS_SHARE}}}item",
                              {"type": "file", "name": os.path.basename(path),
                               "size": str(os.path.getsize(path))})
            content.append(_transport_xml(sdp))
            self._send_jingle(to, jingle)
        asyncio.ensure_future(initiate())
        return sid

    def offer_file(self, to):
        """Makes a file and offers it to `to` (a full address), after a line naming it."""
        self.sent += 1
        name = f"demo-{self.sent}.bin"
        path = os.path.join(self.outbox, name)
        os.makedirs(self.outbox, exist_ok=True)
        with open(path, "wb") as out:
            out.write(secrets.token_bytes(300 * 1024 + self.sent))
        self.xmpp.send_message(
            mto=to, mtype="chat",
            mbody=f"sending {name} {os.path.getsize(path)} sha256 {sha256_of(path)}")
        self.offer(to, [path], self.xmpp.boundjid.bare, self.sent)

    def send_picture(self, to):
        """Sends `to` a chat message with a new picture in it. Only its name and size travel in
        the message; `to` then asks for the picture itself (on_clip_request)."""
        self.sent += 1
        width, height = 96, 64
        rows = picture_pixels(width, height, self.sent)
        name = clip_name(width, height, rows)
        os.makedirs(self.outbox, exist_ok=True)
        path = os.path.join(self.outbox, f"{name}.png")
        write_png(path, width, height, rows)
        self.pictures[name] = path
        text = "Here is a picture: "
        message = self.xmpp.make_message(mto=to, mbody=text + "/clip-image", mtype="chat")
        usrdata = ET.Element(f"{{{NS_EXT}}}usrdata")
        # The picture's place in the body, in UTF-16 units (the text is ASCII).
        usrdata.text = f"/clip-image:pos={len(text)},len=11,sha1={name},x={width},y={height}"
        message.append(usrdata)
        message.send()

    def on_clip_request(self, iq):
        """A client asks for pictures of this peer's messages by name: answered, then offered
        in one session, or refused (a conflict) when one of them was never sent."""
        if iq["type"] != "get":
            return
        query = iq.xml.find(f"{{{self.ns_transfer}}}query")
        names = [(f.text or "").strip() for f in query.findall(f"{{{self.ns_transfer}}}file")]
        paths = [self.pictures.get(name) for name in names]
        if not names or None in paths:
            self._error(iq, "cancel", "conflict")
            return
        reply = iq.reply(clear=True)
        reply.append(ET.Element(f"{{{self.ns_transfer}}}query"))
        reply.send()
        self.offer(iq["from"].full, paths, iq["id"], 0)
