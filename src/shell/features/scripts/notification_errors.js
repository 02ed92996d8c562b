// What the page's notifications need of the shell beyond what the engine does:
//
// - Notifications that the desktop could not show: the page's Notification gets its "error"
//   event, as in a browser; the engine has no way of its own to say so. The script follows the
//   page's notifications from their construction, oldest first, at most `limit` of them, until
//   they close or fail. The shell tells of a failure with the event `eventName` on the
//   document, dispatched from a script world of its own that the page cannot reach; its detail
//   is a JSON string (a string crosses between worlds as it is) with the notification's title,
//   body and tag, and the failure goes to the oldest followed notification that has them.
// - Images: the desktop shows the application's icon, never the page's, so the "icon", "image"
//   and "badge" of a notification are left out before the engine sees them: it would fetch
//   them, from whatever site they name, for nothing.
// - A permission taken back: once the shell dispatches `deniedEventName` on the document, the
//   page reads "denied" and its requests answer "denied". The engine's web process keeps the
//   "granted" it was told when it started, and the shell shows none of the page's
//   notifications any more.
//
// It runs in the page's world (top frame, document start). The page sees nothing new but the
// events: a page that dispatches them itself can only fire "error" on its own notifications or
// turn its own notifications down. What this script uses is taken before any of the page's
// scripts runs.
(eventName, limit, deniedEventName) => {
  "use strict";
  const Original = window.Notification;
  if (typeof Original !== "function") {
    return;
  }
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const ErrorEvent = Event;
  const parse = JSON.parse;
  const construct = Reflect.construct;
  const get = Reflect.get;
  const create = Object.create;
  const resolve = Promise.resolve.bind(Promise);
  const later = setTimeout;
  const text = (value) => (typeof value === "string" ? value : "");
  const followed = [];
  const forget = (notification) => {
    const at = followed.findIndex((entry) => entry.notification === notification);
    if (at >= 0) {
      followed.splice(at, 1);
    }
  };
  // The options as the engine reads them (own and inherited members), less the images. The
  // copy has no prototype: nothing the page adds to Object.prototype is read from it.
  const withoutImages = (options) => {
    if (options === null || (typeof options !== "object" && typeof options !== "function")) {
      return options;
    }
    const copy = create(null);
    for (const key in options) {
      if (key !== "icon" && key !== "image" && key !== "badge") {
        copy[key] = options[key];
      }
    }
    return copy;
  };
  let denied = false;
  const requestDenied = (callback) => {
    if (typeof callback === "function") {
      later(() => callback("denied"), 0);
    }
    return resolve("denied");
  };

  window.Notification = new Proxy(Original, {
    construct(target, args, newTarget) {
      const given = [...args];
      if (given.length > 1) {
        given[1] = withoutImages(given[1]);
      }
      const notification = construct(target, given, newTarget);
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
    get(target, property, receiver) {
      if (denied && property === "permission") {
        return "denied";
      }
      if (denied && property === "requestPermission") {
        return requestDenied;
      }
      return get(target, property, receiver);
    },
  });

  listen.call(document, deniedEventName, () => {
    denied = true;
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
