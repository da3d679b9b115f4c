// The close request of a window manager.
#include "XClose.h"

#include <X11/Xlib.h>

#include <cstdlib>

void SendCloseRequest(const std::string& display, const std::string& id) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return;
  Window w = strtoul(id.c_str(), 0, 10);
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  // Format 32 marks the data as the long values in data.l.
  event.xclient.format = 32;
  event.xclient.data.l[0] = XInternAtom(d, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events it selected.
  XSendEvent(d, w, False, NoEventMask, &event);
  XFlush(d);
  XCloseDisplay(d);
}
