#pragma once

#include "net/file_share_session.h"
#include "net/nice_stream.h"
#include "net/xmpp_task.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace net {

class NiceThread;
class Thread;

// The file-share sessions of one XMPP connection: it sends and receives their Jingle iqs,
// answers each, and routes them to the session of their sid, but only from that session's
// peer. Talk thread; it lives as a listener task of the client.
class FileShareSessionClient : public XmppTask {
 public:
  struct Options {
    NiceStream::Options stream;  // "controlling" is set per side
    // A transfer that hears nothing from its stream for this long fails.
    std::chrono::milliseconds silence_limit{30000};
  };

  // nice_thread runs the sessions' streams and must outlive this client.
  FileShareSessionClient(XmppTaskParentInterface* parent, NiceThread* nice_thread, Options options);
  ~FileShareSessionClient() override;

  // Decides whether an offer from `from` may be shown at all; a refused one is answered with
  // <service-unavailable/> before anything is made for it. Every offer passes when unset.
  std::function<bool(const Jid& from, const FileKey& key, const FileShareManifest& manifest)>
      offer_filter;

  // Offers items to `to` (a full address): paths[i] is the local file or folder of item i.
  // The session is announced at once and reaches state 1 once its offer went out; nullptr
  // when no stream could be made.
  FileShareSession* CreateSession(const Jid& to, FileKey key, FileShareManifest manifest,
                                  std::vector<std::string> paths);

  [[nodiscard]] const std::vector<FileShareSession*>& sessions() const { return sessions_; }

  sigslot::signal1<FileShareSession*> SignalSessionCreate;
  sigslot::signal1<FileShareSession*> SignalSessionDestroy;

 protected:
  int ProcessStart() override;
  bool HandleStanza(const XmlElement* stanza) override;

 private:
  friend class FileShareSession;

  void OnIq(const XmlElement& iq);
  // A peer that goes offline takes its sessions with it.
  void OnPresence(const XmlElement& presence);
  void OnInitiate(const XmlElement& iq, const JingleAction& action);
  void Answer(const XmlElement& iq);
  void AnswerError(const XmlElement& iq, const std::string& type, const std::string& condition,
                   const std::string& jingle_condition = {});
  void Send(FileShareSession* session, const JingleAction& action);
  // Ends the session's life after its last state: announced, then deleted on a later turn.
  void Retire(FileShareSession* session);

  FileShareSession* Find(const std::string& sid) const;

  NiceThread* nice_thread_;
  Thread* talk_thread_;
  Options options_;
  std::vector<FileShareSession*> sessions_;          // owned
  std::map<std::string, std::string> initiate_ids_;  // our session-initiate iq id → sid

  class Reaper;
  std::unique_ptr<Reaper> reaper_;
  class PresenceWatch;
};

}  // namespace net
