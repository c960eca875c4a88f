"""The web pages that the client reads: a person's hover card, the user's own applications
and the application centre's pages and icons, the applications tab's recommendations, the main panel's friend suggestions and people browsing,
the web site under "/www/" (profile pages "/www/UID" and story pages "/www/UID/posts/N"), the
greeting reminder's page and the notification icons. The chat sidebar's hover card and the
organization directory have modules of their own."""
import html

from .. import data, images
from .http import Response, html_response

APPS = [("photos", "Photos", "Share and browse albums"),
        ("events", "Events", "Plan get-togethers with friends"),
        ("notes", "Notes", "Write longer posts"),
        ("games", "游戏", "Play with your friends")]
# The application centre's numbers of APPS, in the same order.
APP_NUMBERS = [110001, 110002, 110003, 110004]


def add_routes(router, ctx):
    def hovercard(request, _):
        uid = request.param("id")
        row = ctx.one("SELECT * FROM users WHERE CAST(uid AS TEXT) = ?", (uid,))
        if not row:
            return html_response("<div class=\"hovercard\">Unknown person</div>", 404)
        friends = ctx.one("SELECT COUNT(*) AS n FROM friends WHERE uid = ?", (row["uid"],))["n"]
        e = html.escape
        return html_response(
            f"""<div class="hovercard" data-uid="{row['uid']}">
<img class="pic" src="{ctx.base_url}picture/{row['uid']}.png" alt="">
<a class="name" href="{ctx.base_url}www/{row['uid']}">{e(row['name'])}</a>
<div class="signature">{e(row['signature'])}</div>
<div class="work">{e(row['title'])}, {e(row['company'])}</div>
<div class="hometown">{e(row['hometown'])}</div>
<div class="friends">{friends} friends</div></div>""")

    def my_applications(request, _):
        """The application centre's list of the user's own applications, the HTML fragment its
        page's scripts fetch: one "appsListItem" per application. Only for the signed-in user's
        token, sent as a bearer header."""
        uid = ctx.token_owner(request.access_token())
        if uid is None:
            return html_response("<h1>Sign in first</h1>", 401)
        e = html.escape
        items = "".join(
            f"""<li class="appsListItem"><a class="icon" href="{ctx.base_url}appcenter/{number}" """
            f"""id="app{number}"><img class="img" src="{ctx.base_url}appicon/{number}.png" """
            f"""alt=""></a><a class="name" href="{ctx.base_url}appcenter/{number}">{e(name)}</a>"""
            f""" 。 <span class="about">{e(text)}</span></li>"""
            for number, (_, name, text) in zip(APP_NUMBERS, APPS))
        return html_response(f"""<ul class="uiList">{items}</ul>""")

    def application_centre(request, match):
        """An application's page in the application centre, or the centre's own front page."""
        if not match.group(1):
            e = html.escape
            cards = "".join(f"""<li><a href="{ctx.base_url}appcenter/{number}">{e(name)}</a></li>"""
                            for number, (_, name, _text) in zip(APP_NUMBERS, APPS))
            return simple_page("Application centre", f"<ul class=\"apps\">{cards}</ul>")
        for number, (_, name, text) in zip(APP_NUMBERS, APPS):
            if str(number) == match.group(1):
                return simple_page(name, f"<p>{html.escape(text)}</p>")
        return html_response("<h1>Page not found</h1>", 404)

    def app_icon(request, match):
        number = int(match.group(1))
        if number not in APP_NUMBERS:
            return html_response("<h1>Page not found</h1>", 404)
        return Response(200, images.app_icon(APP_NUMBERS.index(number)), "image/png")

    def recommended_applications(request, _):
        """The applications tab's page: every application as a card with its link."""
        e = html.escape
        cards = "".join(
            f"""<a class="app" href="{ctx.base_url}apps/{key}" target="_blank">"""
            f"""<b>{e(name)}</b><span>{e(text)}</span></a>"""
            for key, name, text in APPS)
        return html_response(f"""<!DOCTYPE html><html><head><meta charset="utf-8">
<title>Recommended applications</title><style>
body {{ margin: 0; padding: 8px; font: 13px sans-serif; background: #f4f7fb; color: #1d2a3a }}
h1 {{ font-size: 14px; margin: 4px 2px 10px }}
.app {{ display: block; margin: 0 0 8px; padding: 10px 12px; background: #fff;
        border: 1px solid #c9d6e8; border-radius: 4px; text-decoration: none; color: inherit }}
.app b {{ display: block; color: #0968cd; font-size: 14px; margin-bottom: 3px }}
</style></head><body><h1>Recommended applications</h1>{cards}</body></html>""")

    def people_page(title, rows):
        e = html.escape
        items = "".join(
            f"""<li><a href="{ctx.base_url}www/{row['uid']}">{e(row['name'])}</a>"""
            f"""<span>{e(row['hometown'] or '')}</span></li>""" for row in rows)
        return html_response(f"""<!DOCTYPE html><html><head><meta charset="utf-8">
<title>{e(title)}</title></head><body style="font-family: sans-serif"><h1>{e(title)}</h1>
<ul class="people">{items}</ul></body></html>""")

    def friend_suggestions(request, _):
        """People the demo user may know: everyone who is not a friend yet."""
        return people_page("People you may know", ctx.query(
            "SELECT uid, name, hometown FROM users WHERE uid != ? AND uid NOT IN "
            "(SELECT friend_uid FROM friends WHERE uid = ?) ORDER BY uid",
            (data.DEMO_UID, data.DEMO_UID)))

    def browse_people(request, _):
        return people_page("Find friends", ctx.query(
            "SELECT uid, name, hometown FROM users WHERE uid != ? ORDER BY name",
            (data.DEMO_UID,)))

    def profile(request, match):
        row = ctx.one("SELECT * FROM users WHERE uid = ?", (int(match.group(1)),))
        if not row:
            return html_response("<h1>Page not found</h1>", 404)
        e = html.escape
        return html_response(f"""<!DOCTYPE html><html><head><meta charset="utf-8">
<title>{e(row['name'])}</title></head><body style="font-family: sans-serif">
<img src="/picture/{row['uid']}.png" alt="" style="width:96px"><h1>{e(row['name'])}</h1>
<p>{e(row['signature'])}</p></body></html>""")

    def story(request, match):
        """A story's page: its author, text and comments (what a notification links to)."""
        row = ctx.one("SELECT s.*, u.name AS actor_name FROM stories s JOIN users u "
                      "ON u.uid = s.actor WHERE s.post_id = ?",
                      (f"{match.group(1)}_{match.group(2)}",))
        if not row:
            return profile(request, match)
        e = html.escape
        comments = "".join(
            f"<li><b>{e(c['name'] or '')}</b> {e(c['text'])}</li>" for c in ctx.query(
                "SELECT c.text, u.name FROM comments c LEFT JOIN users u ON u.uid = c.fromid "
                "WHERE c.post_id = ? ORDER BY c.time", (row["post_id"],)))
        text = row["message"] or row["name"] or row["description"] or ""
        return html_response(f"""<!DOCTYPE html><html><head><meta charset="utf-8">
<title>{e(row['actor_name'])}</title></head><body style="font-family: sans-serif">
<article class="story" data-post="{e(row['post_id'])}">
<a href="{ctx.base_url}www/{row['actor']}"><img src="/picture/{row['actor']}.png" alt=""
 style="width:48px"> {e(row['actor_name'])}</a><p>{e(text)}</p>
<ul class="comments">{comments}</ul></article></body></html>""")

    def greeting(request, _):
        """The page of the greeting reminder the chat half pushes after sign-on."""
        return html_response(f"""<!DOCTYPE html><html><head><meta charset="utf-8">
<title>Welcome back</title><style>
body {{ margin: 0; padding: 10px 12px; font: 13px sans-serif; color: #1d2a3a;
        background: linear-gradient(#fdfdff, #e4eefa) }}
h1 {{ font-size: 15px; margin: 0 0 6px; color: #0968cd }}
a {{ color: #0968cd }}
</style></head><body><h1>Welcome back!</h1>
<p>Your friends have shared new stories since you were last here.</p>
<p><a href="{ctx.base_url}www/" target="_blank">See what is new</a></p></body></html>""")

    def icon(request, match):
        return Response(200, images.avatar("icon-" + match.group(1)), "image/png")

    def simple_page(title, body):
        e = html.escape
        return html_response(f"""<!DOCTYPE html><html><head><meta charset="utf-8">
<title>{e(title)}</title></head><body style="font-family: sans-serif"><h1>{e(title)}</h1>
{body}</body></html>""")

    def send_gift(request, _):
        """The gift page of the actor menu: whom the gift is for ("fid")."""
        row = ctx.one("SELECT name FROM users WHERE CAST(uid AS TEXT) = ?",
                      (request.param("fid").lstrip("-"),))
        name = row["name"] if row else "a friend"
        return simple_page(f"Send a gift to {name}", '<ul class="gifts"><li>Flowers</li>'
                           '<li>Cake</li><li>一杯咖啡</li></ul>')

    def application(request, match):
        for key, name, text in APPS:
            if key == match.group(1):
                return simple_page(name, f"<p>{html.escape(text)}</p>")
        return html_response("<h1>Page not found</h1>", 404)

    def video(request, match):
        """The page a video story plays in the video panel: a dark stage with the video's
        picture, a progress bar that runs and the time."""
        pid = match.group(1)
        return html_response(f"""<!DOCTYPE html><html><head><meta charset="utf-8">
<title>Video</title></head><body style="margin:0;background:#111;color:#eee;font-family:sans-serif">
<div style="text-align:center;padding-top:40px"><img src="/photo/{pid}.png" alt=""
 style="width:640px;height:480px;object-fit:cover"></div>
<div style="margin:16px 45px;height:6px;background:#444"><div id="bar"
 style="height:6px;width:0;background:#0968cd"></div></div>
<div id="time" style="margin:0 45px">0:00</div>
<script>let s = 0; setInterval(() => {{ s = (s + 1) % 120;
document.getElementById("bar").style.width = (s / 1.2) + "%";
document.getElementById("time").textContent = Math.floor(s / 60) + ":" +
String(s % 60).padStart(2, "0"); }}, 1000);</script></body></html>""")

    router.add("GET", r"/ajax/hovercard/user\.php", hovercard)
    router.add("GET", r"/send\.do", send_gift)
    router.add("GET", r"/apps/(photos|events|notes|games)", application)
    router.add("GET", r"/video/([0-9]+)", video)
    router.add("GET", r"/ajax/appcenter/my", my_applications)
    router.add("GET", r"/appcenter/([0-9]*)/?", application_centre)
    router.add("GET", r"/appicon/([0-9]+)\.png", app_icon)
    router.add("GET", r"/apps/recommend", recommended_applications)
    router.add("GET", r"/myrelationperson\.do", friend_suggestions)
    router.add("GET", r"/os\.do", browse_people)
    router.add("GET", r"/www/([0-9]+)", profile)
    router.add("GET", r"/www/([0-9]+)/posts/([0-9]+)", story)
    router.add("GET", r"/reminder/greeting", greeting)
    router.add("GET", r"/icons/([a-z_]+)\.png", icon)
