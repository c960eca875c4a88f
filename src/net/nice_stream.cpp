/*
 * Wraps a libnice agent with one stream of one component as a reliable byte stream. Create()
 * configures the agent, connects its signals, attaches the receive function and starts gathering
 * last. From then on libnice calls the static functions, which turn the user pointer back into the
 * stream and pass the event to the matching callback if one is set. The writable signal opens the
 * stream, and a failed component closes it for good. The destructor detaches the stream from the
 * agent before dropping its reference.
 */
#include "net/nice_stream.h"

#include "net/nice_thread.h"

#include <agent.h>

namespace net {
namespace {

// ICE numbers components from 1, and the stream is added with just one.
constexpr unsigned kComponent = 1;

const char* TypeName(NiceCandidateType type) {
  switch (type) {
    case NICE_CANDIDATE_TYPE_HOST:
      return "host";
    case NICE_CANDIDATE_TYPE_SERVER_REFLEXIVE:
      return "srflx";
    case NICE_CANDIDATE_TYPE_PEER_REFLEXIVE:
      return "prflx";
    case NICE_CANDIDATE_TYPE_RELAYED:
      return "relay";
  }
  return "host";
}

// The reverse of TypeName(), matching case exactly. An unknown name gives nullopt, which makes
// AddRemoteCandidates() skip that candidate.
std::optional<NiceCandidateType> TypeOf(const std::string& name) {
  if (name == "host") {
    return NICE_CANDIDATE_TYPE_HOST;
  }
  if (name == "srflx") {
    return NICE_CANDIDATE_TYPE_SERVER_REFLEXIVE;
  }
  if (name == "prflx") {
    return NICE_CANDIDATE_TYPE_PEER_REFLEXIVE;
  }
  if (name == "relay") {
    return NICE_CANDIDATE_TYPE_RELAYED;
  }
  return std::nullopt;
}

}  // namespace

NiceStream::NiceStream(NiceThread* thread, Callbacks callbacks)
    : thread_(thread), callbacks_(std::move(callbacks)) {}

std::unique_ptr<NiceStream> NiceStream::Create(NiceThread* thread, const Options& options,
                                               Callbacks callbacks) {
  // Owned from the start, so each early return below runs the destructor, which undoes as much as
  // agent_ and stream_id_ show was set up.
  std::unique_ptr<NiceStream> stream(new NiceStream(thread, std::move(callbacks)));
  // The agent gets the thread's context, so its timers and socket reads run on that loop.
  auto* agent = nice_agent_new_reliable(thread->context(), NICE_COMPATIBILITY_RFC5245);
  if (agent == nullptr) {
    return nullptr;
  }
  stream->agent_ = agent;
  // No UPnP port mapping: it would search the local network for routers. Candidates come
  // from the host's own addresses and, when a server is set, from STUN.
  g_object_set(agent, "controlling-mode", options.controlling ? TRUE : FALSE, "ice-tcp", FALSE,
               "upnp", FALSE, nullptr);
  if (!options.stun_host.empty()) {
    g_object_set(agent, "stun-server", options.stun_host.c_str(), "stun-server-port",
                 static_cast<guint>(options.stun_port), nullptr);
  }
  for (const auto& local : options.local_addresses) {
    NiceAddress address;
    nice_address_init(&address);
    // One address that cannot be parsed or added fails the whole creation. With none given,
    // libnice picks the interfaces itself.
    if (!nice_address_set_from_string(&address, local.c_str()) ||
        !nice_agent_add_local_address(agent, &address)) {
      return nullptr;
    }
  }
  // The signals are connected before gathering starts, or early candidates would be missed. The
  // raw pointer stays valid when the unique_ptr is returned, because the object itself does not
  // move.
  g_signal_connect(agent, "new-candidate-full", G_CALLBACK(OnCandidate), stream.get());
  g_signal_connect(agent, "candidate-gathering-done", G_CALLBACK(OnGatheringDone), stream.get());
  g_signal_connect(agent, "component-state-changed", G_CALLBACK(OnStateChanged), stream.get());
  g_signal_connect(agent, "reliable-transport-writable", G_CALLBACK(OnWritable), stream.get());
  stream->stream_id_ = nice_agent_add_stream(agent, 1);
  // libnice numbers streams from 1 and returns 0 on failure, so 0 also tells the destructor that
  // there is no stream to remove.
  if (stream->stream_id_ == 0) {
    return nullptr;
  }
  // libnice reads the component's sockets through this context, for the connectivity checks as
  // well as for data, so it is attached before gathering.
  nice_agent_attach_recv(agent, stream->stream_id_, kComponent, thread->context(),
                         reinterpret_cast<NiceAgentRecvFunc>(OnReceived), stream.get());
  gchar* ufrag = nullptr;
  gchar* password = nullptr;
  if (!nice_agent_get_local_credentials(agent, stream->stream_id_, &ufrag, &password)) {
    return nullptr;
  }
  // libnice hands out allocated copies, which are freed with g_free() once the strings hold their
  // own.
  stream->ufrag_ = ufrag;
  stream->password_ = password;
  g_free(ufrag);
  g_free(password);
  // Candidates may be reported from inside this call, so the callbacks must not count on the
  // caller having the returned pointer yet.
  if (!nice_agent_gather_candidates(agent, stream->stream_id_)) {
    return nullptr;
  }
  return stream;
}

NiceStream::~NiceStream() {
  if (agent_ == nullptr) {
    return;
  }
  // Disconnected first, so that removing the stream cannot signal an object that is being
  // destroyed.
  g_signal_handlers_disconnect_by_data(agent_, this);
  if (stream_id_ != 0) {
    // A null function detaches the receiver.
    nice_agent_attach_recv(agent_, stream_id_, kComponent, thread_->context(), nullptr, nullptr);
    nice_agent_remove_stream(agent_, stream_id_);
  }
  g_object_unref(agent_);
}

bool NiceStream::SetRemoteCredentials(const std::string& ufrag, const std::string& password) {
  return nice_agent_set_remote_credentials(agent_, stream_id_, ufrag.c_str(), password.c_str());
}

int NiceStream::AddRemoteCandidates(const std::vector<IceCandidate>& candidates) {
  GSList* list = nullptr;
  for (const auto& given : candidates) {
    auto type = TypeOf(given.type);
    // One unusable candidate is skipped without spoiling the rest: component 2, protocol "tcp",
    // port 0 or port 65536, for instance. The foundation must be shorter than the fixed array it
    // is copied to, leaving room for the terminator.
    if (!type || given.component != static_cast<int>(kComponent) || given.protocol != "udp" ||
        given.port <= 0 || given.port > 65535 || given.foundation.empty() ||
        given.foundation.size() >= NICE_CANDIDATE_MAX_FOUNDATION) {
      continue;
    }
    auto* candidate = nice_candidate_new(*type);
    candidate->component_id = kComponent;
    candidate->stream_id = stream_id_;
    candidate->transport = NICE_CANDIDATE_TRANSPORT_UDP;
    candidate->priority = given.priority;
    g_strlcpy(candidate->foundation, given.foundation.c_str(), NICE_CANDIDATE_MAX_FOUNDATION);
    if (!nice_address_set_from_string(&candidate->addr, given.ip.c_str())) {
      // Not in the list yet, so the cleanup below would not reach it.
      nice_candidate_free(candidate);
      continue;
    }
    // Comes after parsing the address, which fills in the whole address structure, port included.
    nice_address_set_port(&candidate->addr, static_cast<guint>(given.port));
    list = g_slist_append(list, candidate);
  }
  const int added =
      list != nullptr ? nice_agent_set_remote_candidates(agent_, stream_id_, kComponent, list) : 0;
  // libnice copies what it keeps, so the list and its candidates are freed here whether or not
  // they were taken.
  g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(nice_candidate_free));
  return added;
}

std::size_t NiceStream::Send(const char* data, std::size_t size) {
  if (!open_ || size == 0) {
    return 0;
  }
  const auto sent = nice_agent_send(agent_, stream_id_, kComponent, static_cast<guint>(size), data);
  // A negative result, as when the send buffer is full, becomes 0. The count may also be less than
  // `size`: the caller keeps the rest and sends it after the next writable callback.
  return sent > 0 ? static_cast<std::size_t>(sent) : 0;
}

void NiceStream::OnCandidate(NiceAgent*, void* candidate, void* self) {
  auto* stream = static_cast<NiceStream*>(self);
  const auto* nice = static_cast<NiceCandidate*>(candidate);
  if (nice->transport != NICE_CANDIDATE_TRANSPORT_UDP || !stream->callbacks_.candidate) {
    return;
  }
  char ip[NICE_ADDRESS_STRING_LEN];
  nice_address_to_string(&nice->addr, ip);
  // The protocol keeps its default "udp", which the transport check above makes right.
  IceCandidate out;
  out.foundation = nice->foundation;
  out.component = static_cast<int>(nice->component_id);
  out.ip = ip;
  out.port = static_cast<int>(nice_address_get_port(&nice->addr));
  out.priority = nice->priority;
  out.type = TypeName(nice->type);
  stream->callbacks_.candidate(out);
}

void NiceStream::OnGatheringDone(NiceAgent*, unsigned, void* self) {
  auto* stream = static_cast<NiceStream*>(self);
  if (stream->callbacks_.gathering_done) {
    stream->callbacks_.gathering_done();
  }
}

void NiceStream::OnStateChanged(NiceAgent*, unsigned, unsigned, unsigned state, void* self) {
  auto* stream = static_cast<NiceStream*>(self);
  // failed_ makes this report happen once. open_ is cleared before the callback, so a Send() from
  // inside it takes nothing. Other states are ignored, since being able to send is learned from
  // OnWritable().
  if (state == NICE_COMPONENT_STATE_FAILED && !stream->failed_) {
    stream->failed_ = true;
    stream->open_ = false;
    if (stream->callbacks_.failed) {
      stream->callbacks_.failed();
    }
  }
}

void NiceStream::OnWritable(NiceAgent*, unsigned, unsigned, void* self) {
  auto* stream = static_cast<NiceStream*>(self);
  // A late signal must not reopen a stream already reported as failed.
  if (stream->failed_) {
    return;
  }
  stream->open_ = true;
  if (stream->callbacks_.writable) {
    stream->callbacks_.writable();
  }
}

void NiceStream::OnReceived(NiceAgent*, unsigned, unsigned, unsigned size, char* data, void* self) {
  auto* stream = static_cast<NiceStream*>(self);
  if (stream->callbacks_.received) {
    // The buffer belongs to libnice and is good for this call only; the callback copies what it
    // wants to keep.
    stream->callbacks_.received(data, size);
  }
}

}  // namespace net
