/*
 * Talks to an X server over an Xlib connection of its own: it makes windows, looks others up by
 * process and title, reads their geometry and stacking, and reads pixels off the root window. Open
 * makes the connection and the methods share it through impl_, which also remembers what to
 * destroy and what is already listened to. Questions about the window manager go through
 * LongProperty, which turns a missing or mistyped property into an empty list. Requests that
 * create a window, select events or send a message end in XSync, so the server has processed them
 * before the method returns.
 */
#include "x11_probe.h"

#include <QImage>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <set>
#include <vector>

namespace browser_test {

struct X11Probe::Impl {
  // Owned by the probe: opened in Open, closed in the destructor, and not null once an X11Probe
  // exists.
  Display* display = nullptr;
  // Windows made by CreateWindow, destroyed with the probe.
  std::vector<Window> own;
  // Windows whose structure events are already selected, so that WaitForPosition selects them once
  // for each window.
  std::set<Window> listened;
};

X11Probe::X11Probe(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Returns null when the display cannot be opened. Xlib keeps one error handler for the whole
// process, so this one also serves other Xlib connections there; Xlib's default handler would end
// the process on the first error.
std::unique_ptr<X11Probe> X11Probe::Open(const std::string& display) {
  // A window that went between a look-up and a question is an answer, not the end of the test.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  auto impl = std::make_unique<Impl>();
  impl->display = XOpenDisplay(display.c_str());
  if (impl->display == nullptr) {
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<X11Probe>(new X11Probe(std::move(impl)));
}

X11Probe::~X11Probe() {
  // The windows go first, because destroying them needs the connection that is closed below.
  for (Window w : impl_->own) {
    XDestroyWindow(impl_->display, w);
  }
  XCloseDisplay(impl_->display);
}

uint64_t X11Probe::CreateWindow(int x, int y, int width, int height) {
  Display* d = impl_->display;
  const Window w =
      XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, width, height, 0, 0, 0x3060A0);
  XMapWindow(d, w);
  // The round trip makes sure the server has handled both requests. A window manager may still be
  // dealing with the map request, so the window need not be viewable yet.
  XSync(d, False);
  impl_->own.push_back(w);
  return w;
}

// Looks at the direct children of the root, so a window that a window manager has put inside a
// frame is not reached. The first match ends the search.
std::optional<uint64_t> X11Probe::FindWindow(pid_t pid, const std::string& name) {
  Display* d = impl_->display;
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  Window root_return, parent;
  Window* children = nullptr;
  unsigned count = 0;
  std::optional<uint64_t> found;
  if (XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count) == 0) {
    return found;
  }
  for (unsigned i = 0; i < count && !found; ++i) {
    char* window_name = nullptr;
    if (XFetchName(d, children[i], &window_name) == 0 || window_name == nullptr) {
      continue;
    }
    XWindowAttributes attributes;
    // The order matters: the attributes are filled in only when XGetWindowAttributes succeeds, so
    // map_state must be read after it.
    const bool named = name == window_name &&
                       XGetWindowAttributes(d, children[i], &attributes) != 0 &&
                       attributes.map_state == IsViewable;
    XFree(window_name);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (named &&
        XGetWindowProperty(d, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr) {
      // Xlib hands over 32-bit property values as an array of C longs, even where a long has 64
      // bits, hence the cast through unsigned long.
      if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
        found = children[i];
      }
      XFree(data);
    }
  }
  if (children != nullptr) {
    XFree(children);
  }
  return found;
}

// A window that is gone gives the default state: not mapped, with zeros for the rest.
X11Probe::WindowState X11Probe::State(uint64_t window) {
  Display* d = impl_->display;
  WindowState state;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(d, window, &attributes) == 0) {
    return state;
  }
  state.mapped = attributes.map_state == IsViewable;
  state.width = attributes.width;
  state.height = attributes.height;
  Window child;
  // The attributes' own x and y are relative to the parent. Translating the window's corner to the
  // root gives the place on the screen, also for a window inside a frame.
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &state.x, &state.y, &child);
  Window transient = 0;
  if (XGetTransientForHint(d, window, &transient) != 0) {
    state.transient_for = transient;
  }
  return state;
}

bool X11Probe::WaitForPosition(uint64_t window, int x, int y, std::chrono::milliseconds deadline) {
  Display* d = impl_->display;
  // insert reports true only for a window not seen before, so later calls skip the selection.
  // Events that arrive between two calls stay queued and can satisfy the later one.
  if (impl_->listened.insert(window).second) {
    XSelectInput(d, window, StructureNotifyMask);
    XSync(d, False);
  }
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < give_up) {
    // Drains the whole queue before sleeping; events that do not match are dropped.
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == ConfigureNotify && event.xconfigure.window == window &&
          event.xconfigure.x == x && event.xconfigure.y == y) {
        return true;
      }
    }
    // Sleeps until the server sends something, but 5 ms at most, so the deadline is checked
    // regularly even when nothing arrives.
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    ::poll(&p, 1, 5);
  }
  return false;
}

// Only asks: the window stays until its client acts on the message.
void X11Probe::AskToClose(uint64_t window) {
  Display* d = impl_->display;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events that client selected.
  XSendEvent(d, window, False, NoEventMask, &event);
  XSync(d, False);
}

namespace {

// The 32-bit values of a property of `window` (windows, cardinals), or none.
std::vector<unsigned long> LongProperty(Display* d, Window window, const char* name, Atom kind) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  // Reads at most 4096 values. When the property has another type than `kind`, the server returns
  // no items and the result is empty.
  if (XGetWindowProperty(d, window, XInternAtom(d, name, False), 0, 4096, False, kind, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* longs = reinterpret_cast<unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  // Freed here rather than in the branch above, since data can be set while the format is not 32.
  if (data != nullptr) {
    XFree(data);
  }
  return values;
}

}  // namespace

std::vector<X11Probe::Client> X11Probe::ClientStacking() {
  Display* d = impl_->display;
  std::vector<Client> clients;
  for (unsigned long window :
       LongProperty(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) {
    Client client;
    client.window = window;
    const std::vector<unsigned long> pid = LongProperty(d, window, "_NET_WM_PID", XA_CARDINAL);
    // A window without the property is still listed, with process 0.
    client.pid = pid.empty() ? 0 : static_cast<pid_t>(pid.front());
    char* name = nullptr;
    if (XFetchName(d, window, &name) != 0 && name != nullptr) {
      client.name = name;
      XFree(name);
    }
    clients.push_back(std::move(client));
  }
  return clients;
}

std::string X11Probe::PopupAboveOwner(uint64_t owner, const std::string& popup) {
  const std::vector<Client> stacking = ClientStacking();
  const auto owner_at = std::find_if(stacking.begin(), stacking.end(),
                                     [&](const Client& c) { return c.window == owner; });
  const auto popup_at = std::find_if(stacking.begin(), stacking.end(),
                                     [&](const Client& c) { return c.name == popup; });
  if (owner_at == stacking.end() || popup_at == stacking.end()) {
    return "the window manager does not manage both windows";
  }
  // The list runs from bottom to top, so an earlier position means lower. With the owner at 0 and
  // the popup at 1 this test does not fire.
  if (popup_at < owner_at) {
    return "the popup lies below its owner";
  }
  if (State(popup_at->window).transient_for != owner) {
    return "the popup is not transient for its owner";
  }
  return {};
}

bool X11Probe::KeptAbove(uint64_t window) {
  Display* d = impl_->display;
  const std::vector<unsigned long> states = LongProperty(d, window, "_NET_WM_STATE", XA_ATOM);
  return std::find(states.begin(), states.end(), XInternAtom(d, "_NET_WM_STATE_ABOVE", False)) !=
         states.end();
}

bool X11Probe::WindowManagerRunning() {
  Display* d = impl_->display;
  return LongProperty(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).size() == 1;
}

// Gives 0 when the image cannot be read, for instance outside the screen, which looks the same as
// black.
uint32_t X11Probe::PixelAt(int x, int y) {
  Display* d = impl_->display;
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) {
    return 0;
  }
  const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

X11Probe::Area X11Probe::FindColour(const Area& within, uint32_t colour) {
  Display* d = impl_->display;
  XImage* image = XGetImage(d, DefaultRootWindow(d), within.x, within.y, within.width,
                            within.height, AllPlanes, ZPixmap);
  if (image == nullptr) {
    return {};
  }
  // The bounds start inside out, so the first match sets all four. With `within` at (10, 20) and
  // matches at x 2 to 4 in row 3, the result is {12, 23, 3, 1}.
  int left = within.width, top = within.height, right = -1, bottom = -1;
  for (int y = 0; y < within.height; ++y) {
    for (int x = 0; x < within.width; ++x) {
      if ((static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF) == colour) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  XDestroyImage(image);
  // right is still -1 only when no pixel matched.
  if (right < 0) {
    return {};
  }
  return {within.x + left, within.y + top, right - left + 1, bottom - top + 1};
}

void X11Probe::SavePng(const std::string& path) {
  Display* d = impl_->display;
  const int width = DisplayWidth(d, DefaultScreen(d));
  const int height = DisplayHeight(d, DefaultScreen(d));
  XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) {
    return;
  }
  QImage out(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The server's pixel need not carry an alpha value, so the top byte is set to opaque.
      out.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xFF000000u);
    }
  }
  XDestroyImage(image);
  // Qt takes the image format from the path's suffix.
  out.save(QString::fromStdString(path));
}

}  // namespace browser_test
