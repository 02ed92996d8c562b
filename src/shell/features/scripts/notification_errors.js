// Notifications that the desktop could not show: the shell tells the page through `hook`, a
// function it defines here (page world, top frame, document start) and calls with the title,
// body and tag of the notification, and the page's Notification gets its "error" event, as in
// a browser. The engine has no way of its own to say so.
//
// The page's notifications are followed from their construction, oldest first, at most
// `limit` of them, until they close or fail; a failure goes to the oldest one with the same
// title, body and tag. The page may call the hook itself: it can only fire "error" on its own
// notifications. What the hook uses is taken here, before any of the page's scripts runs.
(hook, limit) => {
  "use strict";
  const Original = window.Notification;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const ErrorEvent = Event;
  const text = (value) => (typeof value === "string" ? value : "");
  const followed = [];
  const forget = (notification) => {
    const at = followed.findIndex((entry) => entry.notification === notification);
    if (at >= 0) {
      followed.splice(at, 1);
    }
  };

  // Defined in every page, so that no page defines it in the shell's stead.
  Object.defineProperty(window, hook, {
    value: (title, body, tag) => {
      const at = followed.findIndex(
        (entry) => entry.title === title && entry.body === body && entry.tag === tag);
      if (at < 0) {
        return;
      }
      const { notification } = followed.splice(at, 1)[0];
      dispatch.call(notification, new ErrorEvent("error"));
    },
  });
  if (typeof Original !== "function") {
    return;
  }

  window.Notification = new Proxy(Original, {
    construct(target, args, newTarget) {
      const notification = Reflect.construct(target, args, newTarget);
      followed.push({
        notification,
        title: text(notification.title),
        body: text(notification.body),
        tag: text(notification.tag),
      });
      if (followed.length > limit) {
        followed.shift();
      }
      listen.call(notification, "close", () => forget(notification));
      return notification;
    },
  });
}
