// Notifications that the desktop could not show: the page's Notification gets its "error"
// event, as in a browser; the engine has no way of its own to say so. This script runs in the
// page's world (top frame, document start) and follows the page's notifications from their
// construction, oldest first, at most `limit` of them, until they close or fail. The shell
// tells of a failure with the event `eventName` on the document, dispatched from a script world
// of its own that the page cannot reach; its detail is a JSON string (a string crosses between
// worlds as it is) with the notification's title, body and tag, and the failure goes to the
// oldest followed notification that has them.
//
// The page sees nothing new but the event: a page that dispatches it itself can only fire
// "error" on its own notifications. What this script uses is taken before any of the page's
// scripts runs.
(eventName, limit) => {
  "use strict";
  const Original = window.Notification;
  if (typeof Original !== "function") {
    return;
  }
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const ErrorEvent = Event;
  const parse = JSON.parse;
  const text = (value) => (typeof value === "string" ? value : "");
  const followed = [];
  const forget = (notification) => {
    const at = followed.findIndex((entry) => entry.notification === notification);
    if (at >= 0) {
      followed.splice(at, 1);
    }
  };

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

  listen.call(document, eventName, (event) => {
    let failed;
    try {
      failed = parse(event.detail);
    } catch {
      return;
    }
    if (failed === null || typeof failed !== "object") {
      return;
    }
    const at = followed.findIndex((entry) => entry.title === failed.title &&
                                             entry.body === failed.body && entry.tag === failed.tag);
    if (at < 0) {
      return;
    }
    const { notification } = followed.splice(at, 1)[0];
    dispatch.call(notification, new ErrorEvent("error"));
  });
}
