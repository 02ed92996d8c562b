// The bridge's entry point: runs in the page's world (top frame, document start) and defines
// __KELUNA_INVOKE__(name, args) → Promise, which posts the request to the shell with the
// document's token (bridge_world.js says where it comes from) and settles with the answer.
//
// A request goes as "<token>\n<arguments as JSON text, or nothing>\n<name>": JSON text holds
// no line feed, so the name cannot reach the lines before it. The shell reads and checks the
// rest, and judges the request on the address of the document that the bridge's script named
// with the token, never on what the page says. Its answer is the engine's promise itself,
// which settles with the answer's value or rejects with an Error of the shell's words.
//
// Applied to two arrays of request names, from the shell's request table: the requests that
// add a listener (their "handler" function stays in the page) and those that remove one by its
// "id".
(addsListener, removesListener) => {
  "use strict";
  const doc = document;
  const messageHandlers = globalThis.webkit && globalThis.webkit.messageHandlers;
  const channel = messageHandlers ? messageHandlers.kelunaBridge : undefined;
  const post = channel !== undefined ? channel.postMessage : undefined;
  const addListener = EventTarget.prototype.addEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Custom = CustomEvent;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const PromiseType = Promise;
  const ErrorType = Error;
  const TypeErrorType = TypeError;
  const assign = Object.assign;
  const isArray = Array.isArray;
  const dictionary = (entries) => assign(Object.create(null), entries);

  const nameSet = (names) => {
    const set = dictionary({});
    for (const name of names) {
      set[name] = true;
    }
    return set;
  };
  const registers = nameSet(addsListener);
  const releases = nameSet(removesListener);
  const handlers = dictionary({});

  // The document's token: the first the bridge's script hands over (whichever of the two
  // scripts runs first, the other's event brings it).
  let token = "";
  addListener.call(doc, "keluna-bridge-document", (event) => {
    if (token === "" && typeof event.detail === "string") {
      token = event.detail;
    }
  });
  dispatch.call(doc, new Custom("keluna-bridge-hello"));

  const readDetail = (event) => {
    if (typeof event.detail !== "string") {
      return undefined;
    }
    try {
      const value = parse(event.detail);
      return value !== null && typeof value === "object" ? value : undefined;
    } catch {
      return undefined;
    }
  };

  addListener.call(doc, "keluna-bridge-event", (event) => {
    const delivery = readDetail(event);
    const handler = delivery === undefined ? undefined : handlers[delivery.listener];
    if (typeof handler !== "function") {
      return;
    }
    try {
      handler({ event: delivery.event, id: delivery.listener, payload: delivery.payload });
    } catch (error) {
      queueMicrotask(() => {
        throw error;
      });
    }
  });

  const refuse = (error) => PromiseType.reject(error);

  const invoke = (name, args) => {
    if (typeof name !== "string") {
      return refuse(new TypeErrorType("the request name must be a string"));
    }
    let sent = args === undefined || args === null ? undefined : args;
    if (sent !== undefined && (typeof sent !== "object" || isArray(sent))) {
      return refuse(new TypeErrorType(`request "${name}": the arguments must be an object`));
    }
    let handler;
    if (registers[name] === true) {
      handler = sent === undefined ? undefined : sent.handler;
      if (typeof handler !== "function") {
        return refuse(new TypeErrorType(`request "${name}" needs a handler function`));
      }
      sent = assign({}, sent);
      delete sent.handler;
    }
    // No arguments go as no text at all, which the shell reads as {}.
    let text = "";
    if (sent !== undefined) {
      try {
        text = stringify(sent) ?? "";
      } catch (error) {
        return refuse(
          new TypeErrorType(`request "${name}": the arguments are not JSON: ${error}`));
      }
    }
    if (post === undefined) {
      return refuse(new ErrorType(`request "${name}": the shell's bridge is not here`));
    }
    const answer = post.call(channel, `${token}\n${text}\n${name}`);
    if (handler !== undefined) {
      return answer.then((id) => {
        handlers[id] = handler;
        return id;
      });
    }
    if (releases[name] === true && sent !== undefined) {
      const released = sent.id;
      return answer.then((value) => {
        delete handlers[released];
        return value;
      });
    }
    return answer;
  };

  Object.defineProperty(window, "__KELUNA_INVOKE__", {
    value: invoke,
    enumerable: false,
    writable: false,
    configurable: false,
  });
}
