"""The chat sidebar's hover card of a person, in the XML the client reads: networks, the latest
note and six albums. Album 2 is missing (404) and album 3 moves (302), so a client sees both
failures; the card of the stranger comes late, so a client sees a reply for someone it no longer
shows."""
import html
import time

from .. import data
from .http import html_response, redirect, xml_response

SLOW_CARD_UID = data.STRANGER_UID
SLOW_CARD_SECONDS = 1.5


def add_routes(router, ctx):
    def sidebar_hovercard(request, _):
        row = ctx.one("SELECT * FROM users WHERE CAST(uid AS TEXT) = ?", (request.param("ids[0]"),))
        if not row:
            return html_response("<h1>Page not found</h1>", 404)
        if row["uid"] == SLOW_CARD_UID:
            time.sleep(SLOW_CARD_SECONDS)  # the server runs a thread per request
        a = lambda text: html.escape(str(text), quote=True)
        uid = row["uid"]
        pictures = [f"picture/{uid}.png", "missing/album.png", "moved/album.png"] + \
            [f"picture/{uid}.png"] * 3
        albums = "".join(
            f'<album title="{a(f"Album {i + 1}")}" img="{a(ctx.base_url + pic)}" '
            f'page="{a(f"{ctx.base_url}www/{uid}/albums/{i + 1}")}"/>'
            for i, pic in enumerate(pictures))
        return xml_response(
            f'<card owner="{uid}"><networks><network name="{a(row["company"])}" '
            f'url="{a(ctx.base_url + "www/" + str(uid))}"/></networks>'
            f'<blog title="{a(row["title"])}" href="{a(f"{ctx.base_url}www/{uid}/posts/1")}">'
            f'<content>{html.escape(row["signature"])}</content></blog>'
            f'<albums>{albums}</albums></card>')

    def moved_album(request, _):
        return redirect(f"{ctx.base_url}picture/{request.param('to', '1')}.png")

    router.add("GET", r"/www/ajax/chat/hovercard/sidebar\.php", sidebar_hovercard)
    router.add("GET", r"/moved/album\.png", moved_album)
