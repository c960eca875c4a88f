-- The service's own stanzas: the session ticket on a successful authentication, the REST
-- session key, the count of open friend requests after log-in, and the account's privacy lists. Values come from the file
-- that the web side keeps ("zarn_auth_file": lines "session UID KEY" and "applycount UID N"),
-- by user id; the account names are the chat nodes, the user id with a leading "-".
local st = require "util.stanza";
local generate_id = require "util.id".medium;
local hashes = require "util.hashes";

local auth_file = module:get_option_string("zarn_auth_file");
local prefix = module:get_option_string("zarn_namespace_prefix");
local ticket_ns = prefix .. "/ticket";
local session_key_ns = prefix .. "/getsessionkey";
local apply_count_ns = prefix .. "/buddyapplycount";

local function user_id(node)
	return (node:gsub("^%-", ""));
end

local function lookup(kind, node)
	local uid = user_id(node);
	local file = auth_file and io.open(auth_file, "r");
	if not file then return nil; end
	local found;
	for line in file:lines() do
		local k, who, value = line:match("^(%S+) (%S+) (%S+)$");
		if k == kind and who == uid then found = value; end
	end
	file:close();
	return found;
end

-- "$"-separated fields, the first the user id, which the web side checks; the second-to-last is
-- the server's clock in seconds.
local function make_ticket(uid)
	local clock = tostring(os.time());
	local nonce = generate_id();
	return table.concat({ uid, nonce, clock, hashes.sha1(uid .. nonce .. clock, true) }, "$");
end

module:hook("authentication-success", function(event)
	local session = event.session;
	local uid = user_id(session.username);
	local send = session.send;
	-- The "success" element goes out right after this event: give it the ticket.
	session.send = function(stanza, ...)
		session.send = send;
		if st.is_stanza(stanza) and stanza.name == "success" then
			stanza.attr["xmlns:jw"] = ticket_ns;
			stanza.attr["jw:ticket"] = make_ticket(uid);
		end
		return send(stanza, ...);
	end
end);

-- Asked without a "to" (the client's own account) or of the server.
local function session_key(event)
	local origin, stanza = event.origin, event.stanza;
	local key = lookup("session", origin.username);
	if not key then
		origin.send(st.error_reply(stanza, "cancel", "item-not-found"));
		return true;
	end
	origin.send(st.reply(stanza):tag("query", { xmlns = session_key_ns })
		:text_tag("sessionkey", key));
	return true;
end
module:hook("iq-get/self/" .. session_key_ns .. ":query", session_key);
module:hook("iq-get/host/" .. session_key_ns .. ":query", session_key);

module:hook("presence/initial", function(event)
	local session = event.origin;
	local count = lookup("applycount", session.username) or "0";
	session.send(st.iq({ type = "set", id = generate_id(), to = session.full_jid,
		from = module.host }):tag("query", { xmlns = apply_count_ns })
		:text_tag("applycount", count));
end);


-- Privacy lists as the client keeps its blocked list in them: each list stored whole per account
-- and handed back on request, a list never set as an empty one. Kept, not enforced.
local privacy_ns = "jabber:iq:privacy";
local privacy_store = module:open_store("zarn_privacy");

-- The list the request names, or nil once the request has been refused.
local function requested_list(event)
	local list = event.stanza.tags[1]:get_child("list");
	if not (list and list.attr.name) then
		event.origin.send(st.error_reply(event.stanza, "cancel", "feature-not-implemented"));
		return nil;
	end
	return list;
end

module:hook("iq-get/self/" .. privacy_ns .. ":query", function(event)
	local list = requested_list(event);
	if not list then return true; end
	local lists = privacy_store:get(event.origin.username) or {};
	local reply = st.reply(event.stanza):tag("query", { xmlns = privacy_ns })
		:tag("list", { name = list.attr.name });
	for _, item in ipairs(lists[list.attr.name] or {}) do
		reply:tag("item", item):up();
	end
	event.origin.send(reply);
	return true;
end);

module:hook("iq-set/self/" .. privacy_ns .. ":query", function(event)
	local list = requested_list(event);
	if not list then return true; end
	local items = {};
	for item in list:childtags("item") do
		items[#items + 1] = { action = item.attr.action, type = item.attr.type,
			order = item.attr.order, value = item.attr.value };
	end
	local lists = privacy_store:get(event.origin.username) or {};
	lists[list.attr.name] = items;
	privacy_store:set(event.origin.username, lists);
	event.origin.send(st.reply(event.stanza));
	return true;
end);
