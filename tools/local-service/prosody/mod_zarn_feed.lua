-- The news feed over the chat connection: the feed request (items and notices from two start
-- ids) with the demo set's stories and notices pushed from the feed domain after its answer,
-- comment lists and counts, the read marks (each one passed on to the account's other
-- sessions, as the feed domain's push), and the comments the client sends. Stories and notices
-- come from "zarn_feed_data", which the service writes at start; every feed request the client
-- sends is appended to "zarn_feed_log" (stanza name, type and payload with sorted attributes,
-- one line each) for the tests to read. After a session's first presence the feed domain pushes
-- the greeting reminder whose page is "zarn_greeting_url" (none when that is empty).
local st = require "util.stanza";

local prefix = module:get_option_string("zarn_namespace_prefix");
local feed_domain = module:get_option_string("zarn_feed_domain");
local log_file = module:get_option_string("zarn_feed_log");
local greeting_url = module:get_option_string("zarn_greeting_url", "");
local feed_ns = prefix .. "/xfeed";
local count_ns = prefix .. "/xfeed/replycount";
local list_ns = prefix .. "/xfeed/reply";
local remove_ns = prefix .. "/removenotify";

local data = assert(loadfile(module:get_option_string("zarn_feed_data")))();
local stories, notices = data.stories, data.notices;
local by_id = {};
for _, story in ipairs(stories) do by_id[story.id] = story; end

local type_names = { [1] = "share", [2] = "friend", [5] = "status", [6] = "blog", [7] = "photo" };

-- The element as text with its attributes in name order, so that a log line does not depend on
-- the order of a Lua table; a namespace is written only where it changes, as the client wrote it.
local function canonical(element, parent_ns)
	if type(element) == "string" then return st.xml_escape(element); end
	local names = {};
	for name in pairs(element.attr) do
		if name ~= "xmlns" or element.attr.xmlns ~= parent_ns then names[#names + 1] = name; end
	end
	table.sort(names);
	local out = { "<", element.name };
	for _, name in ipairs(names) do
		out[#out + 1] = " " .. name .. "='" .. st.xml_escape(element.attr[name]) .. "'";
	end
	if #element == 0 then
		out[#out + 1] = "/>";
		return table.concat(out);
	end
	out[#out + 1] = ">";
	for _, child in ipairs(element) do out[#out + 1] = canonical(child, element.attr.xmlns); end
	out[#out + 1] = "</" .. element.name .. ">";
	return table.concat(out);
end

local function record(stanza)
	local file = log_file and io.open(log_file, "a");
	if not file then return; end
	local payload = stanza.tags[1];
	file:write(stanza.name, " ", stanza.attr.type or "", " ",
		(payload and canonical(payload) or ""):gsub("\n", "&#10;"), "\n");
	file:close();
end

-- The elements of a story's kind (its "fields": a text each, or children) into the open tag.
local function add_fields(item, fields)
	for _, field in ipairs(fields or {}) do
		if field.children then
			item:tag(field.name);
			add_fields(item, field.children);
			item:up();
		else
			item:text_tag(field.name, field.text);
		end
	end
end

-- One story in the feed item format: header, template, the reply template and one "f" with
-- the author, the counts, what the story's kind shows and, for a comment list, the comments
-- (all of them, or those that `wanted` holds by rid). The feed itself carries only the count:
-- an item whose "f" holds comments is taken by the client as a comment update of its story,
-- not as the story.
local function story_element(story, with_comments, wanted)
	local kind = type_names[story.type] or "story";
	local item = st.stanza("xfeed", { xmlns = feed_ns })
		:text_tag("id", tostring(story.id)):text_tag("actor", tostring(story.actor))
		:text_tag("time", tostring(story.time)):text_tag("type", tostring(story.type))
		:text_tag("stype", tostring(story.stype)):text_tag("typen", kind)
		:text_tag("stypen", kind):text_tag("resource", story.resource)
		:tag("tpl"):text_tag("src", "{{#from}}{{name}}{{/from}}: {{title}}")
			:text_tag("icon", kind .. ".png"):up()
		:text_tag("reply_tpl", "{{#reply}}{{content}}{{/reply}}")
		:tag("f")
			:text_tag("biz", story.biz)
			:text_tag("type", tostring(story.stype))
			:text_tag("fromname", story.actor_name)
			:text_tag("count", tostring(#story.comments))
			:tag("from"):text_tag("fID", tostring(story.actor)):text_tag("id", tostring(-story.actor))
				:text_tag("name", story.actor_name):up()
			:text_tag("title", story.title);
	add_fields(item, story.fields);
	for _, comment in ipairs(with_comments and story.comments or {}) do
		if not wanted or wanted[comment.rid] then item:tag("reply"):text_tag("rid", tostring(comment.rid))
			:text_tag("ui", tostring(comment.fromid))
			:text_tag("time", os.date("!%H:%M", comment.time))
			:text_tag("content", comment.text):up(); end
	end
	return item:up();
end

-- One notice: id -n, kind 0, and an "f" whose link names the story it is about.
local function notice_element(notice)
	return st.stanza("xfeed", { xmlns = feed_ns })
		:text_tag("id", tostring(-notice.number)):text_tag("actor", tostring(notice.actor))
		:text_tag("time", tostring(notice.time)):text_tag("type", "0")
		:text_tag("stype", "0"):text_tag("typen", "notice"):text_tag("stypen", "notice")
		:text_tag("resource", notice.resource):text_tag("stypei", "502")
		:text_tag("share_type", "0")
		:tag("tpl"):text_tag("src", "{{fromname}} {{title}}"):text_tag("icon", "notice.png"):up()
		:tag("f")
			:text_tag("fromname", notice.actor_name)
			:tag("from"):text_tag("fID", tostring(notice.actor))
				:text_tag("name", notice.actor_name):up()
			:text_tag("title", notice.title):text_tag("link", notice.link);
end

local function push(origin, element)
	origin.send(st.message({ type = "common", from = feed_domain, to = origin.full_jid })
		:add_child(element));
end

-- Items after "begin" on xfeed; notices after "begin" on reply (the notice number, the id
-- negated), of the asking account only. The answer carries the last item id and the last notice
-- number ("begin" when there is none newer); the newer stories and notices follow it.
local function feed_request(event)
	local origin, stanza = event.origin, event.stanza;
	record(stanza);
	local query = stanza.tags[1];
	local xfeed, reply = query:get_child("xfeed"), query:get_child("reply");
	local item_begin = xfeed and tonumber(xfeed.attr.begin);
	local notice_begin = reply and tonumber(reply.attr.begin);
	if not item_begin or not notice_begin then
		origin.send(st.error_reply(stanza, "modify", "bad-request"));
		return true;
	end
	local item_end = item_begin;
	for _, story in ipairs(stories) do
		if story.id > item_end then item_end = story.id; end
	end
	local own_notices = {};
	local notice_end = notice_begin;
	for _, notice in ipairs(notices) do
		if notice.recipient == origin.username and notice.number > notice_begin then
			own_notices[#own_notices + 1] = notice;
			if notice.number > notice_end then notice_end = notice.number; end
		end
	end
	origin.send(st.reply(stanza):tag("query", { xmlns = feed_ns })
		:tag("xfeed", { ["end"] = tostring(item_end) }):up()
		:tag("reply", { ["end"] = tostring(notice_end) }));
	for _, story in ipairs(stories) do
		if story.id > item_begin then push(origin, story_element(story)); end
	end
	for _, notice in ipairs(own_notices) do push(origin, notice_element(notice)); end
	return true;
end
module:hook("iq-get/self/" .. feed_ns .. ":query", feed_request);
module:hook("iq-get/host/" .. feed_ns .. ":query", feed_request);

-- The comment counts of the listed item ids, in their order; an unknown item counts 0.
local function count_request(event)
	local origin, stanza = event.origin, event.stanza;
	record(stanza);
	local item = stanza.tags[1]:get_child("feedreply");
	local ids = item and item:get_child_text("feedid");
	if not ids then
		origin.send(st.error_reply(stanza, "modify", "bad-request"));
		return true;
	end
	local answer = st.reply(stanza):tag("query", { xmlns = count_ns });
	for id in ids:gmatch("[^,]+") do
		local story = by_id[tonumber(id)];
		answer:tag("feedreply", { id = id, count = tostring(story and #story.comments or 0) }):up();
	end
	origin.send(answer);
	return true;
end
module:hook("iq-get/self/" .. count_ns .. ":query", count_request);
module:hook("iq-get/host/" .. count_ns .. ":query", count_request);

-- The comments of one story, named by stype, actor and resource: answered with an empty
-- result, then pushed as the story with the listed comments (all of them when none is listed).
local function list_request(event)
	local origin, stanza = event.origin, event.stanza;
	record(stanza);
	local item = stanza.tags[1]:get_child("feedreply");
	local story;
	for _, candidate in ipairs(stories) do
		if item and tostring(candidate.stype) == item.attr.stype
			and tostring(candidate.actor) == item.attr.actor
			and candidate.resource == item.attr.resource then
			story = candidate;
			break;
		end
	end
	if not story then
		origin.send(st.error_reply(stanza, "cancel", "item-not-found"));
		return true;
	end
	local wanted;
	for rid in (item:get_text() or ""):gmatch("[^,]+") do
		wanted = wanted or {};
		if tonumber(rid) then wanted[tonumber(rid)] = true; end
	end
	origin.send(st.reply(stanza));
	push(origin, story_element(story, true, wanted));
	return true;
end
module:hook("iq-get/self/" .. list_ns .. ":query", list_request);
module:hook("iq-get/host/" .. list_ns .. ":query", list_request);

-- A read mark by id (a "notifyid") or by source ("stype" then "resource"): acknowledged, then
-- sent on from the feed domain to the account's other sessions so that they mark it read too.
local marks_sent = 0;
local function read_mark(event)
	local origin, stanza = event.origin, event.stanza;
	record(stanza);
	local query = stanza.tags[1];
	local by_id = query.attr.type == "removebyid" and query:get_child_text("notifyid");
	local by_source = query.attr.type == "removebysource" and query:get_child_text("stype")
		and query:get_child("resource");
	if not by_id and not by_source then
		origin.send(st.error_reply(stanza, "modify", "bad-request"));
		return true;
	end
	origin.send(st.reply(stanza));
	local sessions = prosody.full_sessions;
	for jid, session in pairs(sessions) do
		if session ~= origin and session.username == origin.username
			and session.host == origin.host then
			marks_sent = marks_sent + 1;
			session.send(st.iq({ type = "set", from = feed_domain, to = jid,
				id = "mark" .. marks_sent })
				:add_child(st.clone(query)));
		end
	end
	return true;
end
module:hook("iq-set/self/" .. remove_ns .. ":query", read_mark);
module:hook("iq-set/host/" .. remove_ns .. ":query", read_mark);

-- What a client sends to the feed domain (the acknowledgements of the passed-on read marks):
-- recorded and kept here, as there is no server-to-server link to the feed domain.
module:hook("route/remote", function(event)
	if event.to_host ~= feed_domain then return; end
	record(event.stanza);
	return true;
end);

-- A comment or a share the client sends to its own account: recorded, and not delivered to
-- the account's other resources.
module:hook("message/bare", function(event)
	local origin, stanza = event.origin, event.stanza;
	if not event.to_self or stanza.attr.type ~= "common" or not stanza:get_child("xfeed", feed_ns) then
		return;
	end
	if origin.type ~= "c2s" then return; end
	record(stanza);
	return true;
end, 10);

-- The greeting: kind 1 (the client titles it by the hour), shown for 20 seconds, on top.
module:hook("presence/initial", function(event)
	local origin = event.origin;
	if greeting_url == "" or origin.type ~= "c2s" then return; end
	origin.send(st.message({ type = "headline", from = feed_domain, to = origin.full_jid })
		:tag("reminder", { xmlns = prefix .. "/reminder", kind = "1", width = "300",
			height = "180", url = greeting_url, delay = "20000", topmost = "1" })
		:text("Welcome back"));
end);
