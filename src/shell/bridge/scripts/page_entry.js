// The bridge's entry point: runs in the page's world (top frame, document start) and defines
// __KELUNA_INVOKE__(name, args) → Promise, which sends a request through the document to the
// bridge's own script (bridge_world.js, which tells the forms of the events) and settles with
// its answer.
//
// Applied to two arrays of request names, from the shell's request table: the requests that
// add a listener (their "handler" function stays in the page) and those that remove one by its
// "id".
(addsListener, removesListener) => {
  "use strict";
  const doc = document;
  const addListener = EventTarget.prototype.addEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Custom = CustomEvent;
  const initCustom = CustomEvent.prototype.initCustomEvent;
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

  const pending = dictionary({});
  const handlers = dictionary({});
  let nextId = 1;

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

  addListener.call(doc, "keluna-bridge-answer", (event) => {
    const answer = readDetail(event);
    const call = answer === undefined ? undefined : pending[answer.id];
    if (call === undefined) {
      return;
    }
    delete pending[answer.id];
    if (answer.ok !== true) {
      call.reject(new ErrorType(String(answer.error)));
      return;
    }
    if (call.handler !== undefined) {
      handlers[answer.value] = call.handler;
    }
    if (call.releases !== undefined) {
      delete handlers[call.releases];
    }
    call.resolve(answer.value);
  });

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

  // One request event, dispatched again for every request: making an event for each (with its
  // wrapper in the bridge's world) cost about as much again as dispatching it. A fresh one
  // whenever that one is being dispatched: for a request made by a listener of the request
  // event, or while a page's script dispatches the event it kept.
  const requestEvent = new Custom("keluna-bridge-request");
  let dispatching = false;
  const send = (detail) => {
    if (!dispatching) {
      dispatching = true;
      try {
        initCustom.call(requestEvent, "keluna-bridge-request", false, false, detail);
        dispatch.call(doc, requestEvent);
        return;
      } catch {
        // Being dispatched by the page: nothing was sent.
      } finally {
        dispatching = false;
      }
    }
    dispatch.call(doc, new Custom("keluna-bridge-request", { detail }));
  };

  const invoke = (name, args) =>
    new PromiseType((resolve, reject) => {
      if (typeof name !== "string") {
        reject(new TypeErrorType("the request name must be a string"));
        return;
      }
      let sent = args === undefined || args === null ? undefined : args;
      if (sent !== undefined && (typeof sent !== "object" || isArray(sent))) {
        reject(new TypeErrorType(`request "${name}": the arguments must be an object`));
        return;
      }
      let handler;
      if (registers[name] === true) {
        handler = sent === undefined ? undefined : sent.handler;
        if (typeof handler !== "function") {
          reject(new TypeErrorType(`request "${name}" needs a handler function`));
          return;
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
          reject(new TypeErrorType(`request "${name}": the arguments are not JSON: ${error}`));
          return;
        }
      }
      const id = nextId++;
      pending[id] = {
        resolve,
        reject,
        handler,
        releases: releases[name] === true && sent !== undefined ? sent.id : undefined,
      };
      send(`${id}\n${text}\n${name}`);
    });

  Object.defineProperty(window, "__KELUNA_INVOKE__", {
    value: invoke,
    enumerable: false,
    writable: false,
    configurable: false,
  });
}
