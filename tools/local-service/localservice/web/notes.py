"""Notes and the resource host. A note's HTML is what a note page of the network holds: text, a
picture, a link, a video and an audio placeholder (a picture whose class names the player and
whose alt text ends in the address to play), and what a reader must never run: a script and an
onerror handler. The resource host ("<base>/res") serves the note page's style sheets and
script, and the two player pages the placeholders become."""
import html

from .. import data, images
from .http import Response

# The photo the demo notes show: the first friend's first album, first photo.
NOTE_PHOTO = f"{data.FIRST_FRIEND_UID * 1000 + 1}01"


def note_html(ctx, row):
    """The HTML of the note of blog story `row`. The placeholders' addresses are http, as the
    network writes them; the players find what to play in them."""
    e = html.escape
    plain = "http://" + ctx.base_url.split("://", 1)[-1]
    return (f"<p>{e(row['description'] or '')}</p>"
            "<p>We walked from the old bridge to the lighthouse and back. "
            "我们从老桥一直走到灯塔，又走了回来。</p>"
            f'<p><img src="{ctx.base_url}photo/{NOTE_PHOTO}.png" alt="The river at dusk" '
            'class="photo" /></p>'
            f'<p><img class="video" alt="A minute by the river {plain}video/{NOTE_PHOTO}" '
            f'src="{ctx.base_url}photo/{NOTE_PHOTO}_small.png" /></p>'
            f'<p><img alt="The water at night {plain}res/audio/river.mp3" class="audio" '
            f'src="{ctx.base_url}res/audio.png" /></p>'
            '<p>More walks: <a href="http://www.example.org/walks">walks by the water</a>.</p>'
            '<script type="text/javascript">document.body.innerHTML = "SCRIPT RAN";</script>'
            f'<p><img src="{ctx.base_url}res/missing.png" alt="" '
            'onerror="document.body.style.background = \'red\'" /></p>')


STYLE_SHEETS = {
    "blog_reset.css": "html, body, div, p, img, ul, li, table, td { margin: 0; padding: 0; "
                      "border: 0; }\n",
    "layout.css": "body { padding: 12px 16px; background: #fff; }\n"
                  "#blogContent { margin: 0 auto; }\n",
    "blog.css": "#blogContent { font: 14px/1.6 sans-serif; color: #222; }\n"
                "#blogContent p { margin: 0 0 10px; }\n"
                "#blogContent img { max-width: 100%; }\n"
                "#blogContent img.photo { float: right; width: 160px; margin: 0 0 8px 12px; }\n"
                "#blogContent a { color: #0968cd; }\n",
}

# Opens the note's links in the user's browser and fits its pictures into the column.
SCRIPT = """function blog_reset() {
  var content = document.getElementById("blogContent");
  if (!content) return;
  var links = content.getElementsByTagName("a");
  for (var i = 0; i < links.length; ++i) links[i].target = "_blank";
  var pictures = content.getElementsByTagName("img");
  for (var j = 0; j < pictures.length; ++j) pictures[j].style.maxWidth = "510px";
}
"""

# A player: what to play is the address after "#". The video player shows the picture of the
# photo the address names and runs its time bar; the audio player runs its bar under the file's
# name.
PLAYER = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>{title}</title><style>
body {{ margin: 0; background: #111; color: #eee; font: 12px sans-serif; overflow: hidden }}
#stage {{ display: block; width: 100%; height: {stage}px; object-fit: cover }}
#bar {{ margin: 6px 10px 4px; height: 5px; background: #444 }}
#done {{ height: 5px; width: 0; background: #0968cd }}
#time {{ margin: 0 10px }}
</style></head><body>{top}<div id="bar"><div id="done"></div></div>
<div id="time">0:00</div><script>
var address = decodeURIComponent(location.hash.substring(1));
var video = /\\/video\\/([0-9]+)/.exec(address);
var stage = document.getElementById("stage");
if (stage && video) stage.src = "/photo/" + video[1] + ".png";
var name = document.getElementById("name");
if (name) name.textContent = address.substring(address.lastIndexOf("/") + 1);
var s = 0;
setInterval(function () {{
  s = (s + 1) % 120;
  document.getElementById("done").style.width = (s / 1.2) + "%";
  document.getElementById("time").textContent = Math.floor(s / 60) + ":" +
      String(s % 60).padStart(2, "0");
}}, 1000);
</script></body></html>"""

PAGES = {
    "showflash.html": PLAYER.format(title="Video", stage=250,
                                    top='<img id="stage" alt="">'),
    "showaudio.html": PLAYER.format(title="Audio", stage=0,
                                    top='<div id="name" style="margin:8px 10px 0">&#9835;</div>'),
}


def add_routes(router, ctx):
    def sheet(request, match):
        return Response(200, STYLE_SHEETS[match.group(1)].encode(), "text/css; charset=utf-8")

    def script(request, _):
        return Response(200, SCRIPT.encode(), "text/javascript; charset=utf-8")

    def page(request, match):
        return Response(200, PAGES[match.group(1)].encode(), "text/html; charset=utf-8")

    router.add("GET", r"/res/(blog_reset\.css|layout\.css|blog\.css)", sheet)
    router.add("GET", r"/res/blog_reset\.js", script)
    router.add("GET", r"/res/(showflash\.html|showaudio\.html)", page)
    router.add("GET", r"/res/audio\.png",
               lambda request, match: Response(200, images.avatar("note-audio", 64), "image/png"))
