-- The service's "jabber:iq:auth" login for the test server: the client proves its password with
-- the SHA-1 hex digest of the login constant, the stream id and the stored password, in that order.
-- A login with a user and resource that are already signed in replaces the older session, which
-- gets the "conflict" stream error.

local st = require "util.stanza";
local sha1 = require "util.hashes".sha1;
local sessionmanager = require "core.sessionmanager";
local usermanager = require "core.usermanager";
local nodeprep = require "util.encodings".stringprep.nodeprep;
local resourceprep = require "util.encodings".stringprep.resourceprep;

local login_constant = "qm.digest.login";

-- Offered so that the server keeps the stream open for the login instead of closing it for want
-- of features.
module:add_feature("jabber:iq:auth");
module:hook("stream-features", function(event)
	if not event.origin.username then
		event.features:tag("auth", { xmlns = "http://jabber.org/features/iq-auth" }):up();
	end
end);

module:hook("stanza/iq/jabber:iq:auth:query", function(event)
	local session, stanza = event.origin, event.stanza;
	if session.type ~= "c2s_unauthed" then
		session.send(st.error_reply(stanza, "cancel", "service-unavailable"));
		return true;
	end

	local query = stanza.tags[1];
	local username = query:get_child("username");
	local digest = query:get_child("digest");
	local resource = query:get_child("resource");
	if stanza.attr.type == "get" or not (username and digest and resource) then
		session.send(st.reply(stanza):query("jabber:iq:auth")
			:tag("username"):up()
			:tag("digest"):up()
			:tag("resource"):up());
		return true;
	end

	username = nodeprep(username:get_text());
	resource = resourceprep(resource:get_text());
	if not (username and resource) then
		session.send(st.error_reply(stanza, "modify", "bad-request"));
		return true;
	end
	local stored = usermanager.get_password(username, session.host);
	local wanted = stored and sha1(login_constant .. (session.streamid or "") .. stored, true);
	if not wanted or digest:get_text():lower() ~= wanted then
		session.send(st.error_reply(stanza, "auth", "not-authorized"));
		return true;
	end

	local ok, err = sessionmanager.make_authenticated(session, username);
	if not ok then
		session.send(st.error_reply(stanza, "auth", "not-authorized", err));
		return true;
	end
	local bound, err_type, err_cond, err_msg = sessionmanager.bind_resource(session, resource);
	if not bound then
		session.send(st.error_reply(stanza, err_type, err_cond, err_msg));
		session.username, session.type = nil, "c2s_unauthed";
		return true;
	end
	session.send(st.reply(stanza));
	return true;
end);
