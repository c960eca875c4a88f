-- Log-ins of the local service: the service's token mechanism X-FACEBOOK-PLATFORM against the
-- access tokens that the web side issued, and PLAIN against the accounts store. The web side
-- keeps the tokens in the file named by "zarn_auth_file" (lines "token TOKEN UID"). A user's
-- account is named by the chat node of the service: the user id with a leading "-".
--
-- A client that is offered both picks PLAIN, so each port offers one: the client port the token
-- mechanism, as the service does, and the port "zarn_plain_port" PLAIN for password log-ins.
local new_sasl = require "util.sasl".new;
local register_mechanism = require "util.sasl".registerMechanism;
local saslprep = require "util.encodings".stringprep.saslprep;
local secure_equals = require "util.hashes".equals;
local generate_id = require "util.id".medium;
local formdecode = require "util.http".formdecode;

local accounts = module:open_store("accounts");
local auth_file = module:get_option_string("zarn_auth_file");
local app_id = module:get_option_string("zarn_app_id");
local plain_port = module:get_option_number("zarn_plain_port");

-- The user id that an access token stands for, or nil.
local function token_owner(token)
	local file = auth_file and io.open(auth_file, "r");
	if not file then return nil; end
	local owner;
	for line in file:lines() do
		local kind, value, uid = line:match("^(%S+) (%S+) (%S+)$");
		if kind == "token" and secure_equals(value, token) then owner = uid; end
	end
	file:close();
	return owner;
end

-- The exchange: an empty "auth", a challenge with version, method and nonce, and a response
-- that must name the method, echo the nonce and carry a token the web side issued.
local function fbpf(self, message)
	if not self.state then
		self.state = { nonce = generate_id() };
		return "challenge", "version=1&method=auth.xmpp_login&nonce=" .. self.state.nonce;
	end
	local fields = formdecode(message or "");
	if type(fields) ~= "table" then fields = {}; end
	if fields.method ~= "auth.xmpp_login" or fields.v ~= "1.0" or not fields.call_id then
		return "failure", "malformed-request", "Unexpected method or version";
	end
	if fields.nonce ~= self.state.nonce then
		return "failure", "not-authorized", "Stale or unknown nonce";
	end
	if app_id and fields.api_key ~= app_id then
		return "failure", "not-authorized", "Unknown application";
	end
	local uid = fields.access_token and token_owner(fields.access_token);
	if not uid then
		return "failure", "not-authorized", "Invalid access token";
	end
	self.username = "-" .. uid;
	return "success";
end
register_mechanism("X-FACEBOOK-PLATFORM", { "zarn_token" }, fbpf);

local provider = {};

function provider.test_password(username, password)
	local account = accounts:get(username);
	password = saslprep(password);
	if account and password and secure_equals(password, saslprep(account.password)) then
		return true;
	end
	return nil, "Auth failed. Invalid username or password.";
end

function provider.get_password(username)
	return (accounts:get(username) or {}).password;
end

function provider.set_password()
	return nil, "Passwords are set by the demo data set.";
end

function provider.user_exists(username)
	return accounts:get(username) ~= nil;
end

function provider.users()
	return accounts:users();
end

function provider.create_user()
	return nil, "Accounts come from the demo data set.";
end

function provider.delete_user()
	return nil, "Accounts come from the demo data set.";
end

function provider.get_sasl_handler(session)
	local port = session and session.conn and tonumber(session.conn:serverport());
	if port == plain_port then
		return new_sasl(module.host, {
			plain_test = function(_, username, password)
				return provider.test_password(username, password), true;
			end;
		});
	end
	return new_sasl(module.host, { zarn_token = true });
end

module:provides("auth", provider);
