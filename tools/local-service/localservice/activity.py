"""The friend activities of the data set (sub-types 201 to 206): what a story says, whom it
tags and what it leads to. The chat feed, the web stream and the Graph API all give a story in
these terms, so that a story tells the same on every road."""

# The word of the story text after the actor's name, by sub-type; 205 and 206 say "is now
# friends with".
WORDS = {201: "likes", 202: "played", 203: "updated", 204: "changed"}
BEFRIEND = (205, 206)
# How many new friends a story of several (206) names: the stream tags the actor and each of
# them, more than four tags in all.
SEVERAL_FRIENDS = 4


def new_friends(row):
    """The ids of the people a befriend story names, in its order (its object id lists them,
    "uid,uid,...")."""
    return [int(uid) for uid in (row["object_id"] or "").split(",") if uid]


def _utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


def story_text(row, actor_name, name_of):
    """The story's text and its tags, [(offset, uid, name)]: the actor at 0, then each new
    friend where the text names them. `name_of(uid)` gives a person's name."""
    tags = [(0, row["actor"], actor_name)]
    if row["stype"] not in BEFRIEND:
        return f"{actor_name} {WORDS[row['stype']]} {row['name']}.", tags
    text = f"{actor_name} is now friends with "
    friends = new_friends(row)
    for index, uid in enumerate(friends):
        if index > 0:
            text += " and " if index == len(friends) - 1 else ", "
        tags.append((_utf16_length(text), uid, name_of(uid)))
        text += name_of(uid)
    return text + ".", tags


def tag_runs(tags):
    """The tags as the stream sends them: runs keyed by their offset in the text."""
    return {str(offset): [{"id": uid, "name": name, "offset": offset,
                           "length": _utf16_length(name), "type": "user"}]
            for offset, uid, name in tags}


def target(row, name_of, base):
    """(page, title, picture) of what the activity is about: for new friends the first one's
    page and all their names; else the liked link, the played game, the updated profile or the
    changed picture, whole addresses under `base`."""
    if row["stype"] in BEFRIEND:
        friends = new_friends(row)
        page = f"{base}www/{friends[0]}" if friends else ""
        return page, ", ".join(name_of(uid) for uid in friends), ""

    def link(value):
        return value if not value or "://" in value else base + value
    return link(row["link"]), row["name"] or "", link(row["picture"])
