/*
 * Takes the desktop prompter's name on a given bus, accepts its calls and lets the questions go
 * unanswered. The constructor connects, registers the object and requests the name on the calling
 * thread, then starts a thread whose loop dispatches the calls to OnCall, which counts the
 * questions. Everything runs on a main context of its own, so it works without a main loop in the
 * test. The destructor stops the loop and joins the thread before it releases what they use.
 */
#include "support/silent_prompter.h"

#include <gio/gio.h>

namespace testing_support {
namespace {

constexpr char kPrompterName[] = "org.gnome.keyring.SystemPrompter";
constexpr char kPrompterPath[] = "/org/gnome/keyring/Prompter";
constexpr char kPrompterXml[] =
    "<node><interface name='org.gnome.keyring.internal.Prompter'>"
    "<method name='BeginPrompting'><arg type='o' name='callback' direction='in'/></method>"
    "<method name='PerformPrompt'><arg type='o' name='callback' direction='in'/>"
    "<arg type='s' name='type' direction='in'/><arg type='a{sv}' name='properties' "
    "direction='in'/><arg type='s' name='exchange' direction='in'/></method>"
    "<method name='StopPrompting'><arg type='o' name='callback' direction='in'/></method>"
    "</interface></node>";

// Every call is acknowledged; the keyring then waits for the prompt's "ready" call back, which
// never comes.
void OnCall(GDBusConnection* /*connection*/, const gchar* /*sender*/, const gchar* /*path*/,
            const gchar* /*interface*/, const gchar* method, GVariant* /*parameters*/,
            GDBusMethodInvocation* invocation, gpointer prompter) {
  // Only the start of a prompt counts as a question; PerformPrompt belongs to one already counted.
  if (g_strcmp0(method, "BeginPrompting") == 0) {
    static_cast<SilentPrompter*>(prompter)->NoteQuestion();
  }
  // A null value is an empty reply, which fits because the declared methods have no output
  // arguments.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace

SilentPrompter::SilentPrompter(const std::string& address) : context_(g_main_context_new()) {
  loop_ = g_main_loop_new(context_, FALSE);
  g_main_context_push_thread_default(context_);  // the connection's calls arrive there
  connection_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kPrompterXml, nullptr);
  static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
  if (connection_ != nullptr && info != nullptr) {
    // The object is registered before the name is requested, so a caller that finds the name also
    // finds the object.
    const guint object = g_dbus_connection_register_object(
        connection_, kPrompterPath, info->interfaces[0], &vtable, this, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", kPrompterName, 4u /* DO_NOT_QUEUE */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    guint32 result = 0;
    if (reply != nullptr) {
      g_variant_get(reply, "(u)", &result);
      g_variant_unref(reply);
    }
    // If another client holds the name, the flag makes the bus refuse instead of queueing, the
    // result is not 1 and running_ is not set.
    running_ = object != 0 && result == 1;  // 1: the primary owner of the name
  }
  if (info != nullptr) {
    // The registration holds its own reference to the interface description.
    g_dbus_node_info_unref(info);
  }
  g_main_context_pop_thread_default(context_);
  // Started even when the connection or the name failed, so the destructor can quit and join in
  // either case.
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
}

SilentPrompter::~SilentPrompter() {
  // Quit from inside the loop: a quit that came before the loop ran would be forgotten.
  g_main_context_invoke(
      context_,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        // The quit is needed once, so its source is removed after running.
        return G_SOURCE_REMOVE;
      },
      loop_);
  // After the join no call can reach this object any more, so the connection, loop and context can
  // be released.
  thread_.join();
  // Null when the bus could not be reached.
  if (connection_ != nullptr) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

}  // namespace testing_support
